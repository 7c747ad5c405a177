// The calls of the timeline's page in columns: each call a row of small numbers, the texts
// they stand for in tables of distinct values, so that a page of a million calls stays a
// few tens of megabytes and its script draws from typed arrays.
#pragma once

#include "timeline/TimelineRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rovik::timeline {

// The log of one session on the page, with the name it is shown by.
struct Session {
    const Log* log = nullptr;
    std::string name;
};

// A lane: the calls of one system in one process of one session, by start, at
// [first, first + count) of the columns.
struct PageLane {
    int session = 0;
    std::uint32_t process = 0;
    int system = 0;
    std::int64_t processStart = 0; // the start that the lane's process counts from
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t withText = 0;
    int rows = 0; // rows of calls that overlap (ArrangeLanes)
};

struct PageColumns {
    std::vector<std::string> operations;    // by name
    std::vector<std::string> colours;       // of each operation
    std::vector<int> families;              // of each operation
    std::vector<std::string> argumentLists; // "systemId=1, unit=3", distinct, as met
    std::vector<std::string> texts;         // as the records write them; 0 is "null"
    std::vector<std::string> answered;      // "module", "not loaded", "missing NAME"
    std::vector<std::string> stamps;        // the records' times
    std::vector<std::uint32_t> threads;
    std::vector<PageLane> lanes; // sessions in order, processes as ArrangeLanes has them

    // A row per call, the lanes one after the other.
    std::vector<std::uint64_t> start;    // microseconds since processStart
    std::vector<std::uint64_t> duration; // tenths of a microsecond, at most kLongestDuration
    std::vector<std::uint32_t> operation, row, answer, thread, arguments, text, stamp;
    std::vector<std::int64_t> result;
    std::vector<std::uint64_t> line; // in the session's log
};

// The longest duration a column holds, in tenths of a microsecond: 2^63, past which a
// duration (beyond any record's) is drawn as reaching the end of the view.
constexpr std::uint64_t kLongestDuration = std::uint64_t{1} << 63;

PageColumns MakeColumns(const std::vector<Session>& sessions);

// The columns and tables as the page's JSON object: the tables as arrays, each column as the
// base64 text of its numbers in LEB128 (signed ones zigzag encoded; the starts as the
// difference from the call before in the lane, the lines and stamps from the call before).
// Every "<" is written as \u003c, so that the text can stand inside a script element.
std::string ColumnsJson(const PageColumns& columns);

// The numbers of a column's text, as the page's script reads them back (for tests).
std::vector<std::uint64_t> DecodeColumn(const std::string& base64);

// One operation's durations in a log: calls, calls with an error text, median and 99th
// percentile (the nearest rank) in microseconds.
struct OperationFigures {
    std::string operation;
    std::size_t calls = 0;
    std::size_t withText = 0;
    double median = 0;
    double percentile99 = 0;
};

// Every operation of the log, by name.
std::vector<OperationFigures> FiguresOf(const Log& log);

} // namespace rovik::timeline
