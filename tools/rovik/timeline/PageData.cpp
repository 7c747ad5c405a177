// The page's columns: built from the lanes, written as LEB128 numbers in base64.
#include "timeline/PageData.h"

#include "common/JsonText.h"
#include "timeline/Families.h"
#include "timeline/TimelineWriters.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace rovik::timeline {

namespace {

// Distinct values, each given the number of its first appearance.
template <typename Value> class Table {
  public:
    // Values already in the vector keep their positions as numbers, so a caller can fix a number
    // by pushing a value before it makes the table. The vector is held by reference and must
    // outlive the table.
    explicit Table(std::vector<Value>& values) : values_(values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            index_.emplace(values[i], static_cast<std::uint32_t>(i));
    }
    // Offers the next free number and keeps it only if the value is new. From an empty table, "a",
    // "b", "a" give 0, 1, 0. The size is read before the push, so the number is the position where
    // the value lands.
    std::uint32_t Of(const Value& value) {
        const auto [found, added] =
            index_.emplace(value, static_cast<std::uint32_t>(values_.size()));
        if (added)
            values_.push_back(value);
        return found->second;
    }

  private:
    // Grows in step with index_: pushing to the vector elsewhere while the table is in use would
    // make later numbers wrong.
    std::vector<Value>& values_;
    std::unordered_map<Value, std::uint32_t> index_;
};

// Rounds to the nearest tenth, so 12.34 microseconds becomes 123.
std::uint64_t Tenths(double duration) {
    const double tenths = std::round(duration * 10);
    // Written as a negation so that it also catches NaN, which fails every comparison. Converting
    // NaN or a negative number to an unsigned integer would be undefined.
    if (!(tenths >= 0))
        return 0;
    // The limit is a power of two and so exact as a double. Anything from it upward, infinity
    // included, is capped before the conversion.
    return tenths < static_cast<double>(kLongestDuration) ? static_cast<std::uint64_t>(tenths)
                                                          : kLongestDuration;
}

// Interleaves negative and positive numbers so that small distances from zero stay small: 0, -1,
// 1, -2 become 0, 1, 2, 3. The left shift is done unsigned to avoid signed overflow; the right
// shift spreads the sign over all 64 bits.
std::uint64_t Zigzag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

// Writes seven bits per byte, the lowest first, with the top bit set while more follow: 300
// becomes the bytes 0xAC 0x02. Zero still takes one byte, so no row of a column disappears.
void PutNumber(std::string& bytes, std::uint64_t value) {
    while (value >= 0x80) {
        bytes += static_cast<char>((value & 0x7f) | 0x80);
        value >>= 7;
    }
    bytes += static_cast<char>(value);
}

// A character's position is its six-bit value; Base64 indexes the array and DecodeColumn searches
// it.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& bytes) {
    std::string out;
    // Four characters for every three bytes begun: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // The cast to unsigned char matters where char is signed: a byte from 0x80 up would otherwise
    // become negative and overwrite the higher bits of the word.
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned word = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += kBase64[word >> 18];
        out += kBase64[(word >> 12) & 63];
        out += kBase64[(word >> 6) & 63];
        out += kBase64[word & 63];
    }
    // One or two bytes are left over. One gives two characters and "==", two give three characters
    // and "="; the missing bits count as zero.
    if (i < bytes.size()) {
        const unsigned word = at(i) << 16 | (i + 1 < bytes.size() ? at(i + 1) << 8 : 0);
        out += kBase64[word >> 18];
        out += kBase64[(word >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(word >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A JSON string that may stand inside a script element.
std::string ScriptSafe(std::string_view text) {
    // In JSON a "<" can stand only inside a string, where its escape reads back as the same
    // character, so the replacement does not alter the value.
    std::string json = JsonString(text);
    std::string out;
    out.reserve(json.size());
    for (const char c : json) {
        if (c == '<')
            out += "\\u003c";
        else
            out += c;
    }
    return out;
}

// Writes the name without escaping, so it must be a plain literal. The comma between two members
// is the caller's to add, here as in Numbers and Column.
void Strings(std::string& out, const char* name, const std::vector<std::string>& values) {
    out += "\"";
    out += name;
    out += "\":[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        out += ScriptSafe(values[i]);
    }
    out += "]";
}

// "name":[n,n,...] of decimal numbers.
template <typename Number>
void Numbers(std::string& out, const char* name, const std::vector<Number>& values) {
    out += "\"";
    out += name;
    out += "\":[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        out += std::to_string(values[i]);
    }
    out += "]";
}

// The transform receives the row's index, not its value, so that it can look at the row before and
// return a difference.
template <typename Number, typename Transform>
void Column(std::string& out, const char* name, const std::vector<Number>& values,
            Transform transform) {
    std::string bytes;
    // Two bytes per number is just a starting size; the string grows when the numbers are larger.
    bytes.reserve(values.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i)
        PutNumber(bytes, transform(i));
    out += "\"";
    out += name;
    out += "\":\"" + Base64(bytes) + "\"";
}

// Expects the values in ascending order. With four values the median is rank ceil(2.0) = 2, the
// second value, and the 99th percentile rank ceil(3.96) = 4, the last. The result is a value that
// occurs, not an average of two.
double NearestRank(const std::vector<double>& sorted, double share) {
    if (sorted.empty())
        return 0;
    const auto rank =
        static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    // The rank counts from 1. Clamping keeps a rank of 0 from wrapping round in the subtraction
    // and a too large one from passing the end.
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

} // namespace

// Goes through the calls twice: first to collect the operation names of all sessions, so that they
// can be numbered in order of name, then to write a row per call. Both sessions share the
// operation numbers and the tables of values.
PageColumns MakeColumns(const std::vector<Session>& sessions) {
    PageColumns columns;
    std::map<std::string, std::uint32_t> operationIndex;
    for (const Session& session : sessions) {
        for (const Call& call : session.log->calls)
            operationIndex.emplace(call.exportName, 0);
    }
    // The numbers can be given only now that all names are known. Operations and families are
    // pushed together, so that one index fits both.
    for (auto& [operation, index] : operationIndex) {
        index = static_cast<std::uint32_t>(columns.operations.size());
        columns.operations.push_back(operation);
        columns.families.push_back(static_cast<int>(FamilyOf(operation)));
    }
    columns.colours = OperationColours(columns.operations);
    // Must come before the table of texts is made, which then takes it over as number 0. Pushed
    // afterwards, it would be unknown to the table and could be entered twice.
    columns.texts.push_back("null");
    Table<std::string> arguments(columns.argumentLists), texts(columns.texts),
        answered(columns.answered), stamps(columns.stamps);
    Table<std::uint32_t> threads(columns.threads);

    std::size_t total = 0;
    for (const Session& session : sessions)
        total += session.log->calls.size();
    // Two loops because the columns differ in type: these hold 64-bit numbers, the next ones
    // 32-bit numbers.
    for (auto* column : {&columns.start, &columns.duration, &columns.line})
        column->reserve(total);
    for (auto* column : {&columns.operation, &columns.row, &columns.answer, &columns.thread,
                         &columns.arguments, &columns.text, &columns.stamp})
        column->reserve(total);
    columns.result.reserve(total);

    std::string argumentList;
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        const Log& log = *sessions[s].log;
        for (const ProcessLanes& process : ArrangeLanes(log)) {
            for (const Lane& lane : process.lanes) {
                PageLane page;
                page.session = static_cast<int>(s);
                page.process = process.process;
                page.system = lane.system;
                page.processStart = process.start;
                // Taken before the lane's own rows are added, so it is the index of its first row;
                // the rows that follow are contiguous.
                page.first = columns.start.size();
                page.count = lane.calls.size();
                page.rows = lane.rowCount;
                for (std::size_t i = 0; i < lane.calls.size(); ++i) {
                    // The lane holds indexes into the log's calls, and lane.rows runs parallel to
                    // them. From here each column must get exactly one value per call, or the rows
                    // of the columns drift apart.
                    const Call& call = log.calls[lane.calls[i]];
                    // In unsigned arithmetic: the distance between any two starts fits 64
                    // bits without sign, not with one.
                    columns.start.push_back(static_cast<std::uint64_t>(call.at) -
                                            static_cast<std::uint64_t>(process.start));
                    columns.duration.push_back(Tenths(call.duration));
                    // The first pass has entered every name, so this finds the number and adds
                    // nothing.
                    columns.operation.push_back(operationIndex[call.exportName]);
                    columns.row.push_back(static_cast<std::uint32_t>(lane.rows[i]));
                    columns.answer.push_back(answered.Of(call.answered));
                    columns.thread.push_back(threads.Of(call.thread));
                    // The buffer is reused from call to call. A call without arguments leaves it
                    // empty, and the empty list gets a number like any other.
                    argumentList.clear();
                    for (const Argument& argument : call.arguments) {
                        if (!argumentList.empty())
                            argumentList += ", ";
                        argumentList += argument.name + "=" + argument.value;
                    }
                    columns.arguments.push_back(arguments.Of(argumentList));
                    columns.text.push_back(texts.Of(call.text));
                    columns.stamp.push_back(stamps.Of(call.stamp));
                    columns.result.push_back(call.result);
                    columns.line.push_back(call.line);
                    page.withText += call.withText ? 1 : 0;
                }
                // Added after the loop because the lane is copied and its count of calls with an
                // error text is complete only now.
                columns.lanes.push_back(page);
            }
        }
    }
    return columns;
}

// The tables come first and the columns in an object of their own, which lets "arguments" and
// "answered" name both a table and the column of numbers into it.
std::string ColumnsJson(const PageColumns& columns) {
    std::string out = "{";
    Strings(out, "operations", columns.operations);
    out += ",";
    Strings(out, "colours", columns.colours);
    out += ",";
    Numbers(out, "families", columns.families);
    out += ",\"familyNames\":[";
    for (int family = 0; family < kFamilies; ++family)
        out += (family > 0 ? "," : "") + ScriptSafe(FamilyName(static_cast<Family>(family)));
    out += "],";
    Strings(out, "arguments", columns.argumentLists);
    out += ",";
    Strings(out, "texts", columns.texts);
    out += ",";
    Strings(out, "answered", columns.answered);
    out += ",";
    Strings(out, "stamps", columns.stamps);
    out += ",";
    Numbers(out, "threads", columns.threads);
    out += ",\"lanes\":[";
    for (std::size_t i = 0; i < columns.lanes.size(); ++i) {
        const PageLane& lane = columns.lanes[i];
        out += std::string(i > 0 ? "," : "") + "{\"session\":" + std::to_string(lane.session) +
               ",\"process\":" + std::to_string(lane.process) +
               ",\"system\":" + std::to_string(lane.system) +
               ",\"processStart\":" + std::to_string(lane.processStart) +
               ",\"first\":" + std::to_string(lane.first) +
               ",\"count\":" + std::to_string(lane.count) +
               ",\"withText\":" + std::to_string(lane.withText) +
               ",\"rows\":" + std::to_string(lane.rows) + "}";
    }
    out += "],\"columns\":{";
    // The starts from the call before in the lane (by start: never less), the first of a
    // lane from its process's start.
    std::vector<bool> firstOfLane(columns.start.size(), false);
    for (const PageLane& lane : columns.lanes) {
        // An empty lane has no row of its own: its first would be the next lane's first row or lie
        // past the end.
        if (lane.count > 0)
            firstOfLane[lane.first] = true;
    }
    // Starts of 100, 130 and 130 are written as 100, 30 and 0. Starting afresh at each lane keeps
    // the difference from going below zero, so no zigzag is needed, and keeps row 0 from looking
    // at a row before it.
    Column(out, "start", columns.start, [&](std::size_t i) {
        return firstOfLane[i] ? columns.start[i] : columns.start[i] - columns.start[i - 1];
    });
    out += ",";
    Column(out, "duration", columns.duration, [&](std::size_t i) { return columns.duration[i]; });
    const auto plain = [&](const char* name, const std::vector<std::uint32_t>& values) {
        out += ",";
        Column(out, name, values, [&](std::size_t i) { return std::uint64_t{values[i]}; });
    };
    plain("operation", columns.operation);
    plain("row", columns.row);
    plain("answered", columns.answer);
    plain("thread", columns.thread);
    plain("arguments", columns.arguments);
    plain("text", columns.text);
    out += ",";
    // The number of a stamp can fall when a later row repeats an earlier time, so the difference
    // is signed: 5, 6, 2 gives 5, 1, -4, written as 10, 2, 7. It runs on across lanes.
    Column(out, "stamp", columns.stamp, [&](std::size_t i) {
        return Zigzag(static_cast<std::int64_t>(columns.stamp[i]) -
                      (i > 0 ? static_cast<std::int64_t>(columns.stamp[i - 1]) : 0));
    });
    out += ",";
    Column(out, "result", columns.result, [&](std::size_t i) { return Zigzag(columns.result[i]); });
    out += ",";
    // The line can fall, for instance where a new lane begins. The unsigned subtraction wraps and
    // the cast turns it back into a small negative number: 40 then 12 gives -28, written as 55.
    Column(out, "line", columns.line, [&](std::size_t i) {
        return Zigzag(
            static_cast<std::int64_t>(columns.line[i] - (i > 0 ? columns.line[i - 1] : 0)));
    });
    out += "}}";
    return out;
}

// Undoes Base64 and PutNumber but not the zigzag or the differences, so a caller gets the numbers
// as they were written.
std::vector<std::uint64_t> DecodeColumn(const std::string& base64) {
    std::string bytes;
    unsigned word = 0;
    int bits = 0;
    for (const char c : base64) {
        // Stops at the first character outside the alphabet, which is how the padding ends the
        // text.
        const char* at = std::char_traits<char>::find(kBase64, 64, c);
        if (at == nullptr)
            break;
        word = (word << 6) | static_cast<unsigned>(at - kBase64);
        bits += 6;
        // Fewer than 8 bits are waiting before each character adds 6, so one byte at most is
        // ready. Bits already used move up in the word and are masked off.
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((word >> bits) & 0xff);
        }
    }
    std::vector<std::uint64_t> numbers;
    std::uint64_t value = 0;
    int shift = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The lowest seven bits come first, so each further byte lands seven places higher. A
        // number from PutNumber has at most ten bytes, which makes the last shift 63.
        value |= std::uint64_t{byte & 0x7fu} << shift;
        shift += 7;
        // A clear top bit ends the number. Bytes cut off before such an end yield no number.
        if ((byte & 0x80) == 0) {
            numbers.push_back(value);
            value = 0;
            shift = 0;
        }
    }
    return numbers;
}

// Groups the calls by name in a sorted map, which gives the figures their order. An operation
// appears only once it has a call, so its list of durations is not empty.
std::vector<OperationFigures> FiguresOf(const Log& log) {
    std::map<std::string, std::vector<double>> durations;
    std::map<std::string, std::size_t> withText;
    for (const Call& call : log.calls) {
        durations[call.exportName].push_back(call.duration);
        withText[call.exportName] += call.withText ? 1 : 0;
    }
    std::vector<OperationFigures> figures;
    for (auto& [operation, values] : durations) {
        // NearestRank picks by position and depends on this order.
        std::sort(values.begin(), values.end());
        OperationFigures figure;
        figure.operation = operation;
        figure.calls = values.size();
        figure.withText = withText[operation];
        figure.median = NearestRank(values, 0.5);
        figure.percentile99 = NearestRank(values, 0.99);
        figures.push_back(figure);
    }
    return figures;
}

} // namespace rovik::timeline
