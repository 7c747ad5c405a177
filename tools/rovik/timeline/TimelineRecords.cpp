// Reads the call records and the call summaries of a RovikIF log, field by field, as the
// library writes them; a record that differs anywhere is malformed, with where and why.
#include "timeline/TimelineRecords.h"

#include "common/ShownText.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <system_error>

namespace rovik::timeline {

namespace {

constexpr std::string_view kCallRecord = "RovikIF: call ";
constexpr std::string_view kSummaryRecord = "RovikIF: calls of system ";
// What both kinds of record begin with. It has no space at its end, so a line that starts this way
// and fits neither kind is reported as malformed instead of being passed over.
constexpr std::string_view kRecordStart = "RovikIF: call";

// The longest time a record can give, either way: 2^53 microseconds (285 years), within
// which a double holds every whole microsecond, so that starts and ends add up exactly.
constexpr std::int64_t kLongestMicroseconds = std::int64_t{1} << 53;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Takes hexadecimal digits only, so callers check with IsHexDigit first. Setting bit 0x20 turns a
// capital into its small letter: 'B' (0x42) becomes 'b' (0x62), which gives 11.
int HexValue(char c) {
    return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}
bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || IsDigit(c);
}

// A failed read: the column (from 1) and what was expected there.
struct Failure {
    // Counted from the start of the line, prefix included, because the cursor holds the whole line
    // and merely starts after the prefix.
    std::size_t column;
    std::string expected;
};

// Reads a record from left to right; each Take either consumes what it names or throws a
// Failure at the current column.
class Cursor {
  public:
    // The cursor keeps a view, not a copy: the line's text must outlive it, and so must the views
    // that From and TakeWhile return.
    Cursor(std::string_view line, std::size_t offset) : line_(line), at_(offset) {}

    std::size_t Offset() const { return at_; }
    bool AtEnd() const { return at_ == line_.size(); }
    bool Next(std::string_view literal) const { return line_.substr(at_).rfind(literal, 0) == 0; }
    // What was consumed since an earlier Offset(). The offset must not lie past the current one,
    // or the length would wrap round.
    std::string_view From(std::size_t offset) const { return line_.substr(offset, at_ - offset); }

    [[noreturn]] void Fail(const std::string& expected) const {
        throw Failure{at_ + 1, AtEnd() ? expected + ", but the record ends" : expected};
    }

    void Take(std::string_view literal) {
        if (!TakeIf(literal))
            Fail("expected \"" + std::string(literal) + "\"");
    }

    // On a mismatch nothing is consumed, so callers can try one alternative after another from the
    // same place.
    bool TakeIf(std::string_view literal) {
        if (!Next(literal))
            return false;
        at_ += literal.size();
        return true;
    }

    // May consume nothing and return an empty view; where at least one character is needed, the
    // caller tests for that.
    template <typename Predicate> std::string_view TakeWhile(Predicate is) {
        const std::size_t start = at_;
        while (!AtEnd() && is(line_[at_]))
            ++at_;
        return From(start);
    }

    std::string TakeName(const char* what) {
        if (AtEnd() || !IsNameStart(line_[at_]))
            Fail(std::string("expected ") + what);
        return std::string(TakeWhile(IsNameChar));
    }

    // An integer in decimal, with a minus sign where T is signed, within T and, when given,
    // within lowest to highest.
    template <typename T>
    T TakeInteger(const char* what, T lowest = std::numeric_limits<T>::lowest(),
                  T highest = std::numeric_limits<T>::max()) {
        // Kept so that a failure can step back to it: the column then points at the number's first
        // character, not behind its digits, and Fail does not add that the record ends when the
        // bad number is the last thing in it.
        const std::size_t start = at_;
        if (std::numeric_limits<T>::is_signed)
            TakeIf("-");
        // Catches a lone "-" as well as a missing number. A "+" is not accepted.
        if (TakeWhile(IsDigit).empty()) {
            at_ = start;
            Fail(std::string("expected ") + what);
        }
        T value{};
        const std::string_view digits = From(start);
        // The view holds only digits and perhaps a minus sign, so from_chars can fail here only
        // because the number does not fit T: 4294967296 does for a 32-bit unsigned T, where the
        // largest is 4294967295.
        const bool read =
            std::from_chars(digits.data(), digits.data() + digits.size(), value).ec == std::errc();
        if (!read || value < lowest || value > highest) {
            at_ = start;
            const bool bounded = lowest != std::numeric_limits<T>::lowest() ||
                                 highest != std::numeric_limits<T>::max();
            Fail(std::string(what) + " " + Shown(digits) + " is out of range" +
                 (bounded ? " (" + std::to_string(lowest) + " to " + std::to_string(highest) + ")"
                          : std::string()));
        }
        return value;
    }

    // A number without sign: digits, and a fraction after a point; at most highest.
    double TakeDecimal(const char* what, double highest) {
        // Digits are needed on both sides of a point: ".5" and "12." are refused. An exponent is
        // not read: of "1e5" only the "1" is taken, and the caller's next Take fails at the "e".
        const std::size_t start = at_;
        if (TakeWhile(IsDigit).empty())
            Fail(std::string("expected ") + what);
        if (TakeIf(".") && TakeWhile(IsDigit).empty())
            Fail(std::string("expected the fraction of ") + what);
        double value = 0;
        const std::string_view digits = From(start);
        if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec !=
                std::errc() ||
            !(value <= highest)) {
            at_ = start;
            Fail(std::string(what) + " " + Shown(digits) + " is out of range (0 to " +
                 std::to_string(static_cast<long long>(highest)) + ")");
        }
        return value;
    }

    // A text in quotes, kept as written (quotes and escapes): \" and \\, and \xNN for every
    // other byte that is not printable.
    std::string TakeQuoted() {
        const std::size_t start = at_;
        Take("\"");
        // Escapes are consumed whole, so an escaped quote does not end the text: in "a\"b" the
        // second quote is passed over with its backslash and the third one closes. In "a\\" the
        // two backslashes go together and the quote after them closes.
        while (!TakeIf("\"")) {
            if (AtEnd())
                Fail("expected the closing quote of the text at column " +
                     std::to_string(start + 1));
            if (!TakeIf("\\")) {
                ++at_;
                continue;
            }
            if (TakeIf("\"") || TakeIf("\\"))
                continue;
            // The length is tested first, so that the two digits are not looked for past the end
            // of the line. The backslash is already consumed: at_ stands on the x, and x with its
            // two digits makes three.
            if (at_ + 3 <= line_.size() && line_[at_] == 'x' && IsHexDigit(line_[at_ + 1]) &&
                IsHexDigit(line_[at_ + 2])) {
                at_ += 3;
                continue;
            }
            Fail("expected \\\", \\\\ or \\xNN");
        }
        return std::string(From(start));
    }

  private:
    std::string_view line_;
    std::size_t at_;
};

// An argument's value: a text in quotes, or a word that ends at the next "," or ")" and is a
// number, true, false, null or a pointer in hexadecimal.
std::string TakeValue(Cursor& cursor) {
    if (cursor.Next("\""))
        return cursor.TakeQuoted();
    const std::size_t start = cursor.Offset();
    // A space ends the word too, so that a stray one shows up as an error at the separator that
    // should have followed.
    const std::string_view word =
        cursor.TakeWhile([](char c) { return c != ',' && c != ')' && c != ' '; });
    // Whether the characters after the first "from" all satisfy the test, with at least one of
    // them there: a bare "-", a bare "0x" and an empty word are refused.
    const auto all = [&](std::size_t from, bool (*is)(char)) {
        if (word.size() <= from)
            return false;
        for (std::size_t i = from; i < word.size(); ++i) {
            if (!is(word[i]))
                return false;
        }
        return true;
    };
    if (word == "null" || word == "true" || word == "false" ||
        all(word.rfind("-", 0) == 0 ? 1 : 0, IsDigit) ||
        (word.rfind("0x", 0) == 0 && all(2, IsHexDigit)))
        return std::string(word);
    // Thrown directly instead of through Fail, because the cursor has already passed the word and
    // the column should be that of its first character.
    throw Failure{start + 1, "expected a number, true, false, null, a pointer or a text, not \"" +
                                 Shown(word) + "\""};
}

// Reads a record such as: RovikIF: call Name(systemId=3) = 0; module; text null; process 12 thread
// 34; at 56 us; 7.5 us. The call is filled as the reading goes, so after a Failure it is only
// partly set and must not be used. The stamp, the record and the line number are left to ReadLine
// and ReadLog.
void ReadCall(Cursor& cursor, Call& call) {
    cursor.Take(kCallRecord);
    call.exportName = cursor.TakeName("the export's name");
    cursor.Take("(");
    // A flag of its own, since no value of call.system could stand for a missing argument: zero
    // and negative ids are read like others.
    bool haveSystem = false;
    std::set<std::string> names; // of the arguments so far: each is given once
    if (!cursor.TakeIf(")")) {
        do {
            Argument argument;
            // Remembered for the duplicate's message, as the cursor is past the name by the time
            // the set refuses it.
            const std::size_t nameStart = cursor.Offset();
            argument.name = cursor.TakeName("an argument's name");
            if (!names.insert(argument.name).second)
                throw Failure{nameStart + 1, Shown(argument.name) + " is given twice"};
            cursor.Take("=");
            const std::size_t valueStart = cursor.Offset();
            argument.value = TakeValue(cursor);
            if (argument.name == "systemId") {
                const std::string& value = argument.value;
                // The value has passed TakeValue but may still be no int. The end pointer is
                // compared as well, because from_chars stops quietly at the first character it
                // cannot use: of "0x10" it reads the 0 and stops at the x.
                const auto read =
                    std::from_chars(value.data(), value.data() + value.size(), call.system);
                if (read.ec != std::errc() || read.ptr != value.data() + value.size())
                    throw Failure{valueStart + 1,
                                  "expected the system id (an int), not " + Shown(value)};
                haveSystem = true;
            }
            call.arguments.push_back(std::move(argument));
        } while (cursor.TakeIf(", "));
        cursor.Take(")");
    }
    // The closing parenthesis was just consumed, so the offset from 0 behind it equals the column
    // from 1 of the parenthesis itself, and that is where the error points.
    if (!haveSystem)
        throw Failure{cursor.Offset(), "the call has no systemId argument"};
    cursor.Take(" = ");
    call.result = cursor.TakeInteger<long long>("the result");
    cursor.Take("; ");
    // Marks where the answer starts, so that it is stored as written, the word "missing" included:
    // "module", "not loaded" or "missing Name".
    const std::size_t answered = cursor.Offset();
    if (cursor.TakeIf("missing ")) {
        cursor.TakeWhile([](char c) { return IsNameChar(c) || c == '?'; });
        // A length equal to that of "missing " means that no character of a name followed.
        if (cursor.From(answered).size() == std::string_view("missing ").size())
            cursor.Fail("expected the missing entry point's name");
    } else if (!cursor.TakeIf("module") && !cursor.TakeIf("not loaded")) {
        cursor.Fail("expected module, not loaded or missing NAME");
    }
    call.answered = std::string(cursor.From(answered));
    cursor.Take("; text ");
    // The text is checked here but stored raw, quotes and escapes included; Unquoted gives its
    // bytes later.
    const std::size_t text = cursor.Offset();
    if (cursor.Next("\""))
        cursor.TakeQuoted();
    else if (!cursor.TakeIf("null") && !cursor.TakeIf("RovikIF message") &&
             !cursor.TakeIf("release text"))
        cursor.Fail("expected null, RovikIF message, release text or a text in quotes");
    call.text = std::string(cursor.From(text));
    // The quotes are still there at this point, so a text that consists of the word null is stored
    // as "null" in quotes and counts as a text, while the bare word does not.
    call.withText = call.text != "null";
    cursor.Take("; process ");
    call.process = cursor.TakeInteger<std::uint32_t>("the process id");
    cursor.Take(" thread ");
    call.thread = cursor.TakeInteger<std::uint32_t>("the thread id");
    cursor.Take("; at ");
    // A start may be negative; the duration below has no sign.
    call.at = cursor.TakeInteger<std::int64_t>("the start in microseconds", -kLongestMicroseconds,
                                               kLongestMicroseconds);
    cursor.Take(" us; ");
    call.duration = cursor.TakeDecimal("the duration in microseconds",
                                       static_cast<double>(kLongestMicroseconds));
    cursor.Take(" us");
}

// Reads a record such as: RovikIF: calls of system 3: Name: 2 calls, 1 with an error text, median
// 4.5 us, 99th percentile 9 us, max 9 us. It names no process; ReadLog works that out from the
// calls before it.
void ReadSummary(Cursor& cursor, Summary& summary) {
    cursor.Take(kSummaryRecord);
    summary.system = cursor.TakeInteger<int>("the system id");
    cursor.Take(": ");
    summary.exportName = cursor.TakeName("the export's name");
    cursor.Take(" ");
    summary.calls = cursor.TakeInteger<std::uint64_t>("the number of calls");
    // "1 call", "2 calls"; logs written before the singular say "1 calls".
    if (!cursor.TakeIf(" call, "))
        cursor.Take(" calls, ");
    summary.withText = cursor.TakeInteger<std::uint64_t>("the number of calls with a text");
    cursor.Take(" with an error text, median ");
    summary.median = cursor.TakeDecimal("the median", static_cast<double>(kLongestMicroseconds));
    cursor.Take(" us, 99th percentile ");
    summary.percentile99 =
        cursor.TakeDecimal("the 99th percentile", static_cast<double>(kLongestMicroseconds));
    cursor.Take(" us, max ");
    summary.max = cursor.TakeDecimal("the maximum", static_cast<double>(kLongestMicroseconds));
    cursor.Take(" us");
}

// The record prefix: five category columns of M, W, F, A, E or a space, a space, the time of
// day (HH:MM:SS:mmm), the date (MM/DD/YY) or both, and " | ". Its length, or 0.
std::size_t PrefixLength(std::string_view line, std::string_view& stamp) {
    // The category columns and the space after them take six characters. This also keeps the
    // substr(6) below within the line, as substr throws for a start past the end.
    if (line.size() < 6)
        return 0;
    // A letter may stand in whichever of the five columns; its place is not checked.
    for (std::size_t i = 0; i < 5; ++i) {
        if (std::string_view(" MWFAE").find(line[i]) == std::string_view::npos)
            return 0;
    }
    if (line[5] != ' ')
        return 0;
    // Each pattern's digits as 9, the rest literally.
    for (const std::string_view pattern : {"99/99/99 99:99:99:999", "99:99:99:999", "99/99/99"}) {
        // Near the end of a line substr gives fewer characters than asked for, so the size is
        // compared before the characters are.
        const std::string_view candidate = line.substr(6, pattern.size());
        bool matches = candidate.size() == pattern.size();
        for (std::size_t i = 0; matches && i < pattern.size(); ++i)
            matches = pattern[i] == '9' ? IsDigit(candidate[i]) : candidate[i] == pattern[i];
        // The separator settles which pattern fits: a date followed by a time does not pass as a
        // date alone. The length returned is 6 + 12 + 3 = 21 for a time, 17 for a date and 30 for
        // both. Only the shape is tested, not whether the digits make a real time or date.
        if (matches && line.substr(6 + pattern.size(), 3) == " | ") {
            stamp = candidate;
            return 6 + pattern.size() + 3;
        }
    }
    return 0;
}

} // namespace

// The kind returned tells which output holds something: call for kCall, summary for kSummary,
// reason for kMalformed. After kMalformed the call or summary may be half filled; each is reset
// before the next record is read into it.
LineKind ReadLine(std::string_view line, Call& call, Summary& summary, std::string& reason) {
    // Lines are split at the newline alone, so one that ends in CR LF still has its CR here, which
    // would otherwise be refused as a byte that is not printable.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string_view stamp;
    const std::size_t prefix = PrefixLength(line, stamp);
    // Checked before the bytes are, so that lines of other kinds may hold whatever they like
    // without being reported.
    if (prefix == 0 || line.substr(prefix).rfind(kRecordStart, 0) != 0)
        return LineKind::kOther;
    // The library escapes every byte of a text that is not printable ASCII.
    for (std::size_t i = prefix; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x20 || byte > 0x7e) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            reason = "column " + std::to_string(i + 1) + ": a byte that is not printable ASCII (" +
                     hex + ")";
            return LineKind::kMalformed;
        }
    }
    Cursor cursor(line, prefix);
    // The summary's start is the longer and more particular one. Whatever lacks it is read as a
    // call, whose first Take then reports a start that is neither.
    const bool isSummary = cursor.Next(kSummaryRecord);
    try {
        if (isSummary) {
            summary = Summary();
            ReadSummary(cursor, summary);
        } else {
            call = Call();
            ReadCall(cursor, call);
        }
        // Both readers stop behind their last " us"; anything after it makes the record malformed.
        if (!cursor.AtEnd())
            cursor.Fail("expected the end of the record");
    } catch (const Failure& failure) {
        reason = "column " + std::to_string(failure.column) + ": " + failure.expected;
        return LineKind::kMalformed;
    }
    if (isSummary) {
        summary.record = std::string(line.substr(prefix));
        return LineKind::kSummary;
    }
    // Set only now, since the call was reset before ReadCall filled it. The view points into the
    // line, so it is copied into a string.
    call.stamp = std::string(stamp);
    call.record = std::string(line.substr(prefix));
    return LineKind::kCall;
}

// The reverse of the escaping that TakeQuoted checks: "a\x0Ab" with its quotes gives a, a newline
// and b. A text without quotes round it, such as RovikIF message, comes back unchanged.
std::string Unquoted(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::string(text);
    text = text.substr(1, text.size() - 2);
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that is the last character has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
        } else if (text[i + 1] == 'x' && i + 3 < text.size() && IsHexDigit(text[i + 2]) &&
                   IsHexDigit(text[i + 3])) {
            // \x0A gives 0 * 16 + 10 = 10. Adding 3 here and 1 in the loop steps over the four
            // characters of the escape.
            bytes += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 3;
        } else {
            bytes += text[++i];
        }
    }
    return bytes;
}

// Calls, summaries and malformed records each keep the log's order. An empty text gives an empty
// log; a malformed record does not stop the reading.
Log ReadLog(std::string_view text) {
    Log log;
    // The process of each system's last ReleaseSystem record, and of its last call record.
    std::map<int, std::uint32_t> releasedBy;
    // Both maps hold what was seen up to the current line, so a summary is matched only with calls
    // that stand before it.
    std::map<int, std::uint32_t> calledBy;
    Call call;
    Summary summary;
    std::string reason;
    std::uint64_t number = 0;
    while (!text.empty()) {
        // Lines of other kinds are counted too, so the numbers are those an editor shows.
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline is still read, and a newline at the very end adds no empty
        // line after it.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        switch (ReadLine(line, call, summary, reason)) {
        case LineKind::kOther:
            break;
        case LineKind::kCall:
            call.line = number;
            calledBy[call.system] = call.process;
            if (call.exportName == "ReleaseSystem")
                releasedBy[call.system] = call.process;
            // Moved from only after its system and process were noted. The same variable serves
            // the next line, which works because ReadLine assigns a fresh Call before filling it.
            log.calls.push_back(std::move(call));
            break;
        case LineKind::kSummary: {
            summary.line = number;
            const auto released = releasedBy.find(summary.system);
            const auto called = calledBy.find(summary.system);
            if (released != releasedBy.end() || called != calledBy.end()) {
                summary.processKnown = true;
                // A release outranks a later call: if process 10 releases system 3 and process 20
                // then calls its own system 3, a summary of system 3 after that goes to process
                // 10. Without a release, the last caller is taken.
                summary.process = released != releasedBy.end() ? released->second : called->second;
            }
            log.summaries.push_back(std::move(summary));
            break;
        }
        case LineKind::kMalformed:
            log.malformed.push_back(Malformed{number, reason});
            break;
        }
    }
    return log;
}

} // namespace rovik::timeline
