// The page: its frame in HTML (title, facts, legend, lanes, the summaries and the comparison
// table), the calls as columns in a JSON script element, the script and style embedded from
// page.js and page.css.
#include "timeline/Page.h"

#include "TimelinePageText.h"
#include "timeline/Families.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace rovik::timeline {

namespace {

constexpr std::size_t kMalformedListed = 20; // lines of malformed records named in the note

// Serves both element text and attribute values in double quotes, since names from the log land in
// both places. It works character by character in a single pass, so the ampersand of an entity it
// has just written is not escaped again.
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Zero takes the plural form: 0 gives "0 calls", 1 gives "1 call", 2 gives "2 calls".
std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Taking the array by reference lets N be deduced, so the list of pieces needs no terminating null
// pointer. The pieces are joined with nothing between them and without escaping.
template <std::size_t N> void Append(std::string& out, const char* const (&pieces)[N]) {
    for (const char* piece : pieces)
        out += piece;
}

// A duration of the tables, in microseconds to a tenth.
std::string Microseconds(double value) {
    // snprintf cuts a text longer than 47 characters instead of writing past the buffer, so an
    // enormous value comes out shortened.
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Adds nothing for a log without malformed records. WritePage sets named when it compares two
// logs, so that the reader can tell whose lines the numbers refer to.
void MalformedNote(std::string& out, const Session& session, bool named) {
    const Log& log = *session.log;
    if (log.malformed.empty())
        return;
    out += "<p class=\"note\">" + (named ? Escaped(session.name) + ": " : std::string()) +
           Plural(log.malformed.size(), "malformed record", "malformed records") + " skipped (line";
    out += log.malformed.size() == 1 ? " " : "s ";
    for (std::size_t i = 0; i < log.malformed.size() && i < kMalformedListed; ++i)
        out += (i > 0 ? ", " : "") + std::to_string(log.malformed[i].line);
    // With 25 malformed records the loop above lists 20 line numbers and this adds " and 5 more";
    // with exactly 20 nothing is added.
    if (log.malformed.size() > kMalformedListed)
        out += " and " + std::to_string(log.malformed.size() - kMalformedListed) + " more";
    out += ").</p>\n";
}

// The figures come from the log's summaries, not from its call records, so a row can exist for an
// operation that has no column data. The canvas of a row is written empty; the row's data
// attributes say which log, process, system and operation it stands for.
void SummaryTable(std::string& out, const std::vector<Session>& sessions,
                  const PageColumns& columns) {
    bool any = false, severalProcesses = false;
    for (const Session& session : sessions)
        any = any || !session.log->summaries.empty();
    // Compares the lanes with the first one, which is read only inside the loop, so a page without
    // lanes is fine. The session counts too: process 12 in A and process 12 in B are different
    // processes and bring in the process column.
    for (const PageLane& lane : columns.lanes)
        severalProcesses = severalProcesses || lane.process != columns.lanes[0].process ||
                           lane.session != columns.lanes[0].session;
    out += "<h2>Calls of each system</h2>\n";
    // The heading is already written at this point, so the section stays on the page with an
    // explanation in place of a table.
    if (!any) {
        out += "<p class=\"facts\">The log holds no summaries: RovikIF writes a system's when "
               "the system is released.</p>\n";
        return;
    }
    out += "<p class=\"facts\">As RovikIF summed them up when each system was released "
           "(durations from its histograms, in microseconds); the durations column draws the "
           "calls' records, from the shortest to the longest on a logarithmic scale. A click "
           "on a heading sorts by its column.</p>\n";
    // Maps a name to its position in columns.operations, which is also its position in
    // columns.colours.
    std::map<std::string, std::size_t> colour;
    for (std::size_t i = 0; i < columns.operations.size(); ++i)
        colour[columns.operations[i]] = i;
    out += "<table class=\"summary sortable\">\n<thead><tr>";
    // The log and process columns are optional. The rows below repeat these two conditions in the
    // same order; if heading and row disagreed, the cells would stand under the wrong headings.
    if (sessions.size() > 1)
        out += "<th data-sort=\"text\">log</th>";
    if (severalProcesses)
        out += "<th data-sort=\"number\">process</th>";
    out += "<th data-sort=\"number\">system</th><th class=\"name\" "
           "data-sort=\"text\">operation</th><th data-sort=\"number\">calls</th><th "
           "data-sort=\"number\">with an error text</th><th data-sort=\"number\">median</th><th "
           "data-sort=\"number\">99th percentile</th><th data-sort=\"number\">max</th><th "
           "class=\"name\">durations</th></tr></thead>\n<tbody>\n";
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        for (const Summary& summary : sessions[s].log->summaries) {
            // The question mark for an unknown process goes into both the data attribute and the
            // visible cell, so the attribute is not always a number.
            const std::string process =
                summary.processKnown ? std::to_string(summary.process) : std::string("?");
            out += "<tr data-line=\"" + std::to_string(summary.line) + "\" data-session=\"" +
                   std::to_string(s) + "\" data-process=\"" + process + "\" data-system=\"" +
                   std::to_string(summary.system) + "\" data-op=\"" + Escaped(summary.exportName) +
                   "\">";
            if (sessions.size() > 1)
                out += "<td class=\"name\">" + std::string(s == 0 ? "A" : "B") + "</td>";
            if (severalProcesses)
                out += "<td>" + process + "</td>";
            // Uses find because a summarised operation may have no call record and so no colour.
            // Indexing the map would insert it with position 0 and show the first operation's
            // colour; instead the row goes without a colour key.
            const auto found = colour.find(summary.exportName);
            const std::string key =
                found == colour.end()
                    ? std::string()
                    : "<span class=\"key\" style=\"background:" + columns.colours[found->second] +
                          "\"></span>";
            // Only the cell for calls with an error text gets a class, and only when the count is
            // above zero, so that zeros stay plain.
            out += "<td>" + std::to_string(summary.system) + "</td><td class=\"name\">" + key +
                   Escaped(summary.exportName) + "</td><td>" + std::to_string(summary.calls) +
                   "</td><td" + (summary.withText > 0 ? " class=\"withText\"" : "") + ">" +
                   std::to_string(summary.withText) + "</td><td>" + FormatNumber(summary.median) +
                   "</td><td>" + FormatNumber(summary.percentile99) + "</td><td>" +
                   FormatNumber(summary.max) +
                   "</td><td class=\"histogram\"><canvas width=\"120\" height=\"18\"></canvas></td>"
                   "</tr>\n";
        }
    }
    out += "</tbody>\n</table>\n";
}

// Joins the figures of both logs by operation name, so an operation that occurs in just one of
// them still gets a row. The figures are computed from the call records, unlike those of
// SummaryTable.
void ComparisonTable(std::string& out, const Session& a, const Session& b,
                     const PageColumns& columns) {
    // The rows below keep pointers into these two vectors, so both must stay alive and unchanged
    // until the table is written.
    const std::vector<OperationFigures> inA = FiguresOf(*a.log), inB = FiguresOf(*b.log);
    std::map<std::string, std::pair<const OperationFigures*, const OperationFigures*>> rows;
    // Indexing the map creates a pair of null pointers for a new name. A side that is never filled
    // stays null and means that the operation is absent from that log.
    for (const OperationFigures& figures : inA)
        rows[figures.operation].first = &figures;
    for (const OperationFigures& figures : inB)
        rows[figures.operation].second = &figures;
    std::map<std::string, std::size_t> colour;
    for (std::size_t i = 0; i < columns.operations.size(); ++i)
        colour[columns.operations[i]] = i;
    out += "<h2>Each operation in A and in B</h2>\n<p class=\"facts\">A is " + Escaped(a.name) +
           ", B " + Escaped(b.name) +
           ": each operation's calls, and the median and 99th percentile of their durations "
           "(the nearest rank, in microseconds) from the records; the change is B's against "
           "A's.</p>\n";
    out += "<table class=\"compare sortable\">\n<thead><tr><th class=\"name\" "
           "data-sort=\"text\">operation</th><th data-sort=\"number\">calls in A</th><th "
           "data-sort=\"number\">calls in B</th><th data-sort=\"number\">median in A</th><th "
           "data-sort=\"number\">median in B</th><th data-sort=\"number\">change</th><th "
           "data-sort=\"number\">99th percentile in A</th><th data-sort=\"number\">99th "
           "percentile in B</th><th data-sort=\"number\">change</th></tr></thead>\n<tbody>\n";
    // The pointer to member lets one lambda serve both the median and the 99th percentile. An
    // absent operation gets a dash, not a duration of zero.
    const auto cell = [](const OperationFigures* figures, double OperationFigures::*field) {
        return "<td>" +
               (figures == nullptr ? std::string("&ndash;") : Microseconds(figures->*field)) +
               "</td>";
    };
    // Needs figures on both sides, otherwise it writes a dash. A median of 2.0 in A and 2.5 in B
    // gives the class "slower" and the text "+25 %"; equal values get no class.
    const auto change = [](const OperationFigures* x, const OperationFigures* y,
                           double OperationFigures::*field) {
        if (x == nullptr || y == nullptr)
            return std::string("<td>&ndash;</td>");
        const double from = x->*field, to = y->*field;
        const char* trend = to > from ? " class=\"slower\"" : to < from ? " class=\"faster\"" : "";
        return std::string("<td") + trend + ">" + Change(from, to) + "</td>";
    };
    // The map hands out its rows sorted by operation name, which is the order of the table as
    // first shown.
    for (const auto& [operation, pair] : rows) {
        const auto [x, y] = pair;
        // The colour lookup finds every name here: a row exists only for an operation with a call
        // in one of the logs, and the columns were made from the same logs. An operation missing
        // from one log shows 0 calls there, but dashes for its durations.
        out += "<tr data-op=\"" + Escaped(operation) +
               "\"><td class=\"name\"><span class=\"key\" "
               "style=\"background:" +
               columns.colours[colour[operation]] + "\"></span>" + Escaped(operation) +
               "</td><td>" + std::to_string(x ? x->calls : 0) + "</td><td>" +
               std::to_string(y ? y->calls : 0) + "</td>" + cell(x, &OperationFigures::median) +
               cell(y, &OperationFigures::median) + change(x, y, &OperationFigures::median) +
               cell(x, &OperationFigures::percentile99) + cell(y, &OperationFigures::percentile99) +
               change(x, y, &OperationFigures::percentile99) + "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
}

// Needs at least one session, since the first is read unchecked, and session logs that stay alive
// during the call. A second session switches on comparison: the A and B labels, the names in the
// notes and the comparison table. The text is built from top to bottom in one string.
std::string WritePage(const std::vector<Session>& sessions) {
    const PageColumns columns = MakeColumns(sessions);
    const bool compare = sessions.size() > 1;
    std::string title = "RovikIF calls: " + sessions[0].name;
    if (compare)
        title += " and " + sessions[1].name;

    // Counts the calls of each operation over both logs together; the legend shows these sums.
    std::vector<std::size_t> callsOf(columns.operations.size(), 0);
    for (const std::uint32_t operation : columns.operation)
        ++callsOf[operation];

    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<title>" + Escaped(title) + "</title>\n<style>";
    Append(out, page_text::kStyle);
    out += "</style>\n</head>\n<body>\n<h1>" + Escaped(title) + "</h1>\n";
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        const Log& log = *sessions[s].log;
        std::size_t lanes = 0, withText = 0;
        // Used as a set: its size is the number of distinct process numbers among this session's
        // lanes.
        std::map<std::uint32_t, bool> processes;
        for (const PageLane& lane : columns.lanes) {
            // The lanes of both sessions share one vector, so the other log's lanes are passed
            // over here.
            if (lane.session != static_cast<int>(s))
                continue;
            ++lanes;
            withText += lane.withText;
            processes[lane.process] = true;
        }
        // The number of systems is the number of lanes, so system 1 in two processes counts as two
        // systems.
        out += "<p class=\"facts\">" +
               (compare ? std::string(s == 0 ? "A, " : "B, ") + Escaped(sessions[s].name) + ": "
                        : std::string()) +
               Plural(log.calls.size(), "call", "calls") + " on " +
               Plural(lanes, "system", "systems") + " in " +
               Plural(processes.size(), "process", "processes") + ", " + std::to_string(withText) +
               " with an error text.</p>\n";
        MalformedNote(out, sessions[s], compare);
    }
    out += "<p class=\"facts\">A call is drawn where it started, counted from its process's "
           "first call record" +
           std::string(compare ? " (so both logs start together)" : "") +
           ", as wide as it lasted; where calls are narrower than a pixel, each pixel column "
           "shows how many it holds, in their operations' colours. The calls answered with an "
           "error text are ticked on the red strip under their lane. Wheel to zoom at the "
           "pointer, drag to pan, drag on the axis to choose a range; keys + - arrows and 0 "
           "to fit. Hover a call to see its record, click it to keep it with its "
           "neighbours.</p>\n";

    out += "<div class=\"toolbar\"><button data-key=\"+\">zoom in</button><button "
           "data-key=\"-\">zoom out</button><button data-key=\"0\">fit</button><label><input "
           "type=\"checkbox\" id=\"errors-only\"> only calls with an error text</label><span "
           "id=\"view\"></span></div>\n";
    out += "<div class=\"legend\">\n";
    // The loop number stands for the Family value, and columns.families holds the same numbers, so
    // the groups of the legend follow the order of the enum.
    for (int family = 0; family < kFamilies; ++family) {
        std::string members;
        for (std::size_t i = 0; i < columns.operations.size(); ++i) {
            if (columns.families[i] != family)
                continue;
            members += "<label class=\"op\" data-op=\"" + Escaped(columns.operations[i]) +
                       "\"><input type=\"checkbox\" checked><span class=\"key\" "
                       "style=\"background:" +
                       columns.colours[i] + "\"></span>" + Escaped(columns.operations[i]) + " (" +
                       std::to_string(callsOf[i]) + ")</label>\n";
        }
        // A family without an operation in the logs leaves members empty and gets no heading.
        if (!members.empty())
            out += "<div class=\"family\"><span class=\"family-name\">" +
                   std::string(FamilyName(static_cast<Family>(family))) + "</span>\n" + members +
                   "</div>\n";
    }
    out += "<div class=\"family\"><span class=\"key failure\"></span>answered with an error "
           "text<button id=\"all-ops\">all operations</button></div>\n</div>\n";

    out += "<div class=\"lanes\"><span class=\"family-name\">lanes</span>\n";
    for (const PageLane& lane : columns.lanes) {
        // Built from fixed words and numbers, which is why it goes into the page without Escaped.
        const std::string label =
            (compare ? std::string(lane.session == 0 ? "A " : "B ") : std::string()) + "process " +
            std::to_string(lane.process) + " system " + std::to_string(lane.system);
        out += "<div class=\"lane\" data-process=\"" + std::to_string(lane.process) +
               "\" data-system=\"" + std::to_string(lane.system) + "\" data-session=\"" +
               std::to_string(lane.session) + "\" data-calls=\"" + std::to_string(lane.count) +
               "\" data-with-text=\"" + std::to_string(lane.withText) +
               "\"><label><input type=\"checkbox\" checked>" + label + "</label></div>\n";
    }
    out += "</div>\n";
    out += "<div id=\"chart\"><canvas id=\"timeline\" tabindex=\"0\"></canvas></div>\n";
    out += "<pre id=\"detail\">Hover a call to see its record here.</pre>\n";
    out += "<div id=\"kept\"></div>\n";
    // The comparison comes before the summaries and relies on there being exactly a first and a
    // second session.
    if (compare)
        ComparisonTable(out, sessions[0], sessions[1], columns);
    SummaryTable(out, sessions, columns);
    out += "<div id=\"drawn\" hidden></div>\n";

    // The browser keeps an element of this type as data and does not run it. It stands before the
    // page's script, as do the canvas and the tables, so that they exist when the script runs.
    out += "<script type=\"application/json\" id=\"timeline-data\">{\"sessions\":[";
    for (std::size_t s = 0; s < sessions.size(); ++s)
        out += std::string(s > 0 ? "," : "") + "\"" + (s == 0 ? "A" : "B") + "\"";
    out += "],\"compare\":" + std::string(compare ? "true" : "false") + ",\"data\":";
    // Goes in without Escaped, because entities are not decoded inside a script element.
    // ColumnsJson writes its own "<" characters as JSON escapes, so a text from the log cannot end
    // the element early.
    out += ColumnsJson(columns);
    out += "}</script>\n<script>";
    Append(out, page_text::kScript);
    out += "</script>\n</body>\n</html>\n";
    return out;
}

} // namespace

// Equality is tested first, so that 0 against 0 gives "0 %" and not "new". The test for zero then
// keeps the division below from having a zero divisor.
std::string Change(double a, double b) {
    if (a == b)
        return "0 %";
    if (a == 0)
        return "new";
    char text[48];
    // The sign is printed for increases too: 8 to 9 gives "+12.5 %". A tiny change keeps its sign
    // after rounding, so 1000 to 1000.1 ends as "+0 %", distinct from the "0 %" of equal values.
    std::snprintf(text, sizeof text, "%+.1f %%", (b - a) / a * 100);
    std::string out = text;
    // Drops a tenth of zero: "-3.0 %" loses two characters and becomes "-3 %". Searching with the
    // space and percent sign ties the match to the end of the number, and "+12.5 %" has no match.
    const auto point = out.find(".0 %");
    if (point != std::string::npos)
        out.erase(point, 2);
    return out;
}

// The session borrows the log by pointer for the length of this call. With a single session the
// page has no A and B labels and no comparison table.
std::string WriteHtml(const Log& log, const std::string& name) {
    return WritePage({Session{&log, name}});
}

// The order matters: the first argument becomes A, the base against which the changes are
// reckoned. Copying a session copies its pointer and name, not the log.
std::string WriteCompareHtml(const Session& a, const Session& b) {
    return WritePage({a, b});
}

} // namespace rovik::timeline
