// The operations of a session script: RovikIF's exports in the simulator's terms, the
// simulator's controls, and the session's own commands.
#include "common/AnswerText.h"
#include "script/OperationHelp.h"
#include "script/Script.h"
#include "script/SimulatorNames.h"
#include "script/TableNames.h"
#include "session/Session.h"

#include "OperationList.h"

#include "rovikif/rovikif.h"
#include "rovikif/sim.h"

#include "platform/console.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace rovik {

namespace {

using rovikif::Operation;

// The operations named as RovikIF's exports carry the export's name from the list.
constexpr const char* ExportName(Operation operation) {
    // Rows keep this pointer without copying the text, so the name must last as long as the table.
    return rovikif::OperationName(operation);
}

// Short names for the argument types, so that the table's rows stay readable.
constexpr ValueType kInt = ValueType::kInt;
constexpr ValueType kUnsigned = ValueType::kUnsigned;
constexpr ValueType kUnsignedLongLong = ValueType::kUnsignedLongLong;
constexpr ValueType kFlag = ValueType::kFlag;

// The system argument's word for the current system.
constexpr long long kCurrentSystem = -1;

// The names of the simulator's values, for the arguments and the jobs listing.
const SimulatorNames& kNames = SimulatorValueNames();

// Narrows an argument to the int that the exports take. The name has to be one that the handler's
// row in Operations() lists, so a handler that reads a new argument needs it added to its row too.
int Int(const Arguments& a, const char* name) {
    return static_cast<int>(a.Get(name));
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

// Empty for a value that is neither state, such as an error result, which is how StateOf tells
// that there is no state to show.
std::string RunState(int state) {
    if (state == ROVIKSIM_STATE_HALTED)
        return "halted";
    if (state == ROVIKSIM_STATE_RUNNING)
        return "running";
    return std::string();
}

// The fields of a result line, each kept for expect as it is shown: "value 20", "job=1",
// the run state.
std::string Named(Session& s, const char* field, long long value, const std::string& shown) {
    return std::string(field) + " " + s.Field(field, value, shown);
}

// For fields shown in plain decimal. The other form is for values shown differently from the
// number kept, such as an address in hex.
std::string Named(Session& s, const char* field, long long value) {
    return Named(s, field, value, std::to_string(value));
}

// Used where several fields stand on one line, as in Macro's answer, and the '=' keeps each name
// with its value.
std::string Keyed(Session& s, const char* field, long long value, const std::string& shown) {
    return std::string(field) + "=" + s.Field(field, value, shown);
}

// Has the signature of OnSystem's `extra`, so it serves there as well as in the handlers. A result
// that is no run state is not passed to the session, so no state is kept for an expect line.
std::string StateOf(Session& s, long long result) {
    const std::string state = RunState(static_cast<int>(result));
    return state.empty() ? state : s.State(state);
}

// What an answer adds to its result line: nothing, the run state, or the truth of a
// yes-or-no question.
std::string Nothing(Session&, long long) {
    // The default `extra` of OnSystem, for exports whose number says everything.
    return std::string();
}

std::string Truth(Session&, long long result) {
    return Bool(result != 0);
}

// Both signs are needed: a result of 0 that comes with an error text is a failure as well. It
// guards the updates of the job book, which should change only when the module did. It does not
// suit exports that answer an index or a count, where a number above 0 is a good answer.
bool Succeeded(long long result, const char* text) {
    return result == 0 && text == nullptr;
}

// What the session keeps of a call that succeeded: nothing, or the units' enables.
void KeepNothing(Session&) {}

// The jobs listing takes its "enabled" column from the job book, not from the module, so the book
// has to be told.
void KeepEnabledAll(Session& s) {
    s.Jobs().EnabledAll(s.Current());
}

void KeepDisabledAll(Session& s) {
    s.Jobs().DisabledAll(s.Current());
}

// The operations that take the current system alone: the export called, its answer printed.
template <auto call, std::string (*extra)(Session&, long long) = Nothing,
          void (*keep)(Session&) = KeepNothing>
void OnSystem(Session& s, const Arguments&) {
    // Starts as null because a null text afterwards is read as "no error".
    char* text = nullptr;
    // The export is a template argument of any function type that fits this call, so those
    // answering int or bool share this handler; their answer widens to long long.
    const long long result = call(s.Current(), &text);
    if (Succeeded(result, text))
        keep(s);
    // `extra` runs before Result is entered, so a field it keeps is already with the session when
    // the result line is made.
    s.Result(result, text, extra(s, result));
}

// ---- programming -------------------------------------------------------------------------

RovikSimJob JobOf(const Arguments& a) {
    // Cleared first, so that a member not set below is zero when the module sees it. The watch
    // access is not part of the structure; the handlers pass it beside the job.
    RovikSimJob job{};
    job.job = Int(a, "job");
    job.kind = Int(a, "kind");
    // One member serves two arguments: a count job takes the counter's number, the other kinds
    // take the comparator's. For kind=count the comparator argument is not read, and for break or
    // watch the counter is not.
    job.index = job.kind == ROVIKSIM_JOB_COUNT ? Int(a, "counter") : Int(a, "comparator");
    job.address = static_cast<unsigned>(a.Get("address"));
    job.count = static_cast<unsigned>(a.Get("count"));
    return job;
}

void Program(Session& s, const Arguments& a) {
    RovikSimJob job = JobOf(a);
    // Below any real unit, because unit 0 is valid: if the call leaves it alone, no unit is
    // printed and nothing is recorded.
    int unit = -1;
    char* text = nullptr;
    const int result =
        ProgramRovik(a.null ? nullptr : &job, s.Current(), Int(a, "access"), &unit, &text);
    // With "null" the module got no job, so the one built above must not enter the book, whatever
    // the call answered. The final true marks a job that halts, which ListJobs shows as "halt".
    if (Succeeded(result, text) && !a.null && unit >= 0)
        s.Jobs().Programmed(s.Current(), unit, job, Int(a, "access"), true);
    s.Result(result, text, unit >= 0 ? Named(s, "unit", unit) : "");
}

void ProgramDetect(Session& s, const Arguments& a) {
    RovikSimJob job = JobOf(a);
    // The call answers no unit: the one the simulator will choose, seen before the call.
    const int unit = s.Jobs().UnitFor(s.Current(), job);
    char* text = nullptr;
    const int result =
        ProgramRovikInDetectMode(a.null ? nullptr : &job, s.Current(), Int(a, "access"), &text);
    // Recorded under the unit predicted above; a negative prediction leaves the book as it is. The
    // final false makes ListJobs show the mode as "detect".
    if (Succeeded(result, text) && !a.null && unit >= 0)
        s.Jobs().Programmed(s.Current(), unit, job, Int(a, "access"), false);
    s.Result(result, text);
}

// Takes the same arguments as Program but leaves the job book alone, since a test programs
// nothing.
void ProgramTest(Session& s, const Arguments& a) {
    RovikSimJob job = JobOf(a);
    char* text = nullptr;
    const long long result =
        ProgramRovikInTestMode(a.null ? nullptr : &job, s.Current(), Int(a, "access"), &text);
    s.Result(result, text);
}

void Disable(Session& s, const Arguments& a) {
    int job = 0;
    char* text = nullptr;
    const int result = DisableRovik(s.Current(), &job, Int(a, "unit"), a.Get("free") != 0, &text);
    // The book gets the same "free" answer as the module, so both agree on whether the unit still
    // holds its job or is merely disabled.
    if (Succeeded(result, text))
        s.Jobs().Disabled(s.Current(), Int(a, "unit"), a.Get("free") != 0);
    // The job number is shown on success alone; after a failure the 0 it started with could be
    // taken for an answer.
    s.Result(result, text, result == 0 && text == nullptr ? Named(s, "job", job) : "");
}

void Release(Session& s, const Arguments& a) {
    char* text = nullptr;
    const int result = ReleaseRovik(s.Current(), Int(a, "unit"), a.Get("restart") != 0, &text);
    // The unit goes to the book just as it went to the module, including the number that names
    // every unit. The restart flag concerns the stop job and is not passed to the book.
    if (Succeeded(result, text))
        s.Jobs().Released(s.Current(), Int(a, "unit"));
    s.Result(result, text);
}

void Macro(Session& s, const Arguments& a) {
    RovikSimJob job{};
    // CreateMacro takes this by a pointer that is not const, hence the cast below. The object
    // itself is const, so the call may read through the pointer but must not write. The number is
    // an address or a count, depending on the kind.
    const unsigned value = static_cast<unsigned>(a.Get("value"));
    char* text = nullptr;
    const int result = CreateMacro(s.Current(), a.null ? nullptr : &job, Int(a, "kind"),
                                   const_cast<unsigned*>(&value), &text);
    std::string extra;
    // With "null" the module had no structure to fill, and the fields of the cleared one here
    // would mean nothing.
    if (result == 0 && text == nullptr && !a.null)
        extra = Keyed(s, "job", job.job, std::to_string(job.job)) + " " +
                Keyed(s, "kind", job.kind, std::to_string(job.kind)) + " " +
                Keyed(s, "index", job.index, std::to_string(job.index)) + " " +
                Keyed(s, "address", job.address, Hex(job.address)) + " " +
                Keyed(s, "count", job.count, std::to_string(job.count));
    s.Result(result, text, extra);
}

void Mask(Session& s, const Arguments& a) {
    // The address is the one member this operation sets; the comparator is passed separately.
    // "null" replaces the pointer for the mask, not this job.
    RovikSimJob job{};
    job.address = static_cast<unsigned>(a.Get("address"));
    unsigned mask = 0, masked = 0;
    char* text = nullptr;
    const int result = GetDPMask(s.Current(), &job, Int(a, "comparator"), a.null ? nullptr : &mask,
                                 &masked, &text);
    // Both numbers are kept as numbers for expect and shown in hex: first the mask, then the
    // address with the mask applied.
    s.Result(result, text,
             result == 0 && text == nullptr ? Named(s, "mask", mask, Hex(mask)) + ", " +
                                                  Named(s, "address", masked, Hex(masked))
                                            : "");
}

// ---- counters, timers, state ----------------------------------------------------------------

void ReadCounter(Session& s, const Arguments& a) {
    unsigned long long value = 0;
    char* text = nullptr;
    const int result = ReadCounterValue(s.Current(), Int(a, "counter"), Int(a, "part"),
                                        a.null ? nullptr : &value, &text);
    // The shown text is made from the unsigned value, so a count of 2^63 or more prints in full
    // although the number passed beside it is signed. ReadTimer does the same.
    s.Result(result, text,
             result == 0 && text == nullptr
                 ? Named(s, "value", static_cast<long long>(value), std::to_string(value))
                 : "");
}

// The counterpart of ReadCounter for timers, with the same choice of part and the same field name,
// so an expect line checks "value" after either.
void ReadTimer(Session& s, const Arguments& a) {
    unsigned long long value = 0;
    char* text = nullptr;
    const int result = ReadTimerValue(s.Current(), Int(a, "timer"), Int(a, "part"),
                                      a.null ? nullptr : &value, &text);
    s.Result(result, text,
             result == 0 && text == nullptr
                 ? Named(s, "value", static_cast<long long>(value), std::to_string(value))
                 : "");
}

void Convert(Session& s, const Arguments& a) {
    // Handed over by pointer so that "null" can take its place. The answer is the return value;
    // what the call leaves in this variable is not read.
    unsigned long long value = static_cast<unsigned long long>(a.Get("value"));
    char* text = nullptr;
    const long long result =
        ConvertCounterValue(s.Current(), Int(a, "counter"), a.null ? nullptr : &value, &text);
    s.Result(result, text);
}

void CounterIndex(Session& s, const Arguments& a) {
    char* text = nullptr;
    const int result = GetCounterRegIndex(s.Current(), Int(a, "counter"), &text);
    // Index 0 is a valid answer, so the test is for a negative result and not Succeeded. The hex
    // form stands beside the decimal result and is not a field of its own.
    s.Result(result, text, result >= 0 ? Hex(static_cast<unsigned>(result)) : "");
}

void TimerIndex(Session& s, const Arguments& a) {
    char* text = nullptr;
    const int result = GetTimerRegIndex(s.Current(), Int(a, "timer"), &text);
    // As for counters: a negative result is an error and gets no hex form.
    s.Result(result, text, result >= 0 ? Hex(static_cast<unsigned>(result)) : "");
}

// The selector decides how the number is shown. The run state becomes a word and is kept as the
// field "state"; other selectors below the hits are repeated in hex; map updates and hits are
// counts, for which the decimal result is enough. With an error text nothing is added.
void State(Session& s, const Arguments& a) {
    char* text = nullptr;
    const int selector = Int(a, "selector");
    const int result = GetCurrentState(s.Current(), selector, &text);
    std::string extra;
    if (text == nullptr && selector == ROVIKSIM_SELECT_RUN_STATE)
        extra = StateOf(s, result);
    else if (text == nullptr && selector != ROVIKSIM_SELECT_MAP_UPDATES &&
             selector < ROVIKSIM_SELECT_HITS)
        extra = Hex(static_cast<unsigned>(result));
    s.Result(result, text, extra);
}

// ---- abilities and pins ----------------------------------------------------------------------

void HasPrecise(Session& s, const Arguments& a) {
    char* text = nullptr;
    const bool answer = HasPreciseBP(s.Current(), a.Get("data") != 0, &text);
    // The truth goes in twice: as the number 0 or 1 for the result, and as a word for the reader.
    s.Result(answer, text, Bool(answer));
}

void IsPrecise(Session& s, const Arguments& a) {
    char* text = nullptr;
    const bool answer = IsPreciseBP(s.Current(), Int(a, "comparator"), &text);
    s.Result(answer, text, Bool(answer));
}

void SizeRequired(Session& s, const Arguments&) {
    // Printed whatever the answer is, so it starts at 0 and shows 0 when the call sets no size.
    int size = 0;
    char* text = nullptr;
    const int result = BreakpointSizeIsRequired(s.Current(), &size, &text);
    s.Result(result, text, Named(s, "size", size));
}

void ReservePin(Session& s, const Arguments& a) {
    char* text = nullptr;
    // The pin is reserved in the name of the session's own owner value. ReleasePin passes the pin
    // alone.
    const long long result =
        ReserveEmuPin(s.Current(), Int(a, "pin"), s.EmulationPinOwner(), &text);
    s.Result(result, text);
}

void ReleasePin(Session& s, const Arguments& a) {
    char* text = nullptr;
    const long long result = ReleaseEmuPin(s.Current(), Int(a, "pin"), &text);
    s.Result(result, text);
}

// ---- systems ------------------------------------------------------------------------------------

int SystemArgument(Session& s, const Arguments& a) {
    // The word "current", also the default, arrives as -1 and becomes the session's current
    // system. With system 2 current, leaving the argument out gives 2, while system=0 gives 0.
    const long long system = a.Get("system");
    return system == kCurrentSystem ? s.Current() : static_cast<int>(system);
}

// A module that an override chose is named, as the session's first is.
void Create(Session& s, const Arguments& a) {
    const int system = SystemArgument(s, a);
    // The session makes the call, since it keeps track of the systems and their modules. After a
    // false return there is no new system whose module could be named.
    if (!s.Create(system))
        return;
    const Session::Module* module = s.ModuleOf(system);
    if (module != nullptr && module->chosenBy != ROVIKIF_MODULE_OF_HOST)
        s.Note("module " + s.ModuleText(system));
}

void ReleaseSystemOperation(Session& s, const Arguments& a) {
    // Goes through the session as Create does, not straight to the export, so the session's own
    // record of its systems stays right.
    s.Release(SystemArgument(s, a));
}

void UseSystem(Session& s, const Arguments& a) {
    // Handlers ask for s.Current() when they run, so the operations on the following lines work on
    // this system. The note reads the number back from the session.
    s.SetCurrent(Int(a, "id"));
    s.Note("current system " + std::to_string(s.Current()));
}

// ---- the simulator's controls -------------------------------------------------------------

// The cycles of one call to the simulator's run. The simulator holds its lock for a whole
// call, so the run goes in slices of at most this many cycles, and an interrupt or a
// request to end is looked for between them: a few milliseconds natively, a fraction of a
// second under valgrind. A slice that continues a running target keeps its state, timers
// included, so the slices give the answers of one long run.
constexpr unsigned long long kRunSlice = 1ull << 18;

void Run(Session& s, const Arguments& a) {
    // The control is looked up by name and comes back untyped, so the type in the cast must match
    // the function of that name. Null means there is no such control to call, and the handler ends
    // without a result line of its own. Halt, Access and Clock follow the same pattern.
    auto run = reinterpret_cast<RovikSim_Run_fn>(s.Control("run", "RovikSim_Run"));
    if (run == nullptr)
        return;
    const auto cycles = static_cast<unsigned long long>(a.Get("cycles"));
    unsigned long long done = 0;
    char* text = nullptr;
    int result = 0;
    // The test comes last so that cycles=0 still makes one call, with an empty slice, and answers
    // the state.
    do {
        // Cannot wrap, since `done` never passes `cycles`. For cycles=600000 the slices are
        // 262144, 262144 and 75712.
        const unsigned long long slice = std::min(cycles - done, kRunSlice);
        text = nullptr;
        result = run(s.Current(), slice, &text);
        // Counts the cycles asked for, not those run. If a job halts the target within a slice
        // this is too high, but the number is printed only while the target is still running, when
        // the two agree.
        done += slice;
    } while (result == ROVIKSIM_STATE_RUNNING && text == nullptr && done < cycles &&
             !VEKO_KALM::platform::StopRequested());
    // A target still running, with no error and cycles left over, means that the loop ended
    // because a stop was requested. The line then says how far the run came. A run that used all
    // its cycles is reported as plain "running".
    if (result == ROVIKSIM_STATE_RUNNING && text == nullptr && done < cycles)
        s.Result(result, text,
                 StateOf(s, result) + ", interrupted after " + std::to_string(done) + " cycles");
    else
        s.Result(result, text, StateOf(s, result));
}

void Halt(Session& s, const Arguments&) {
    auto halt = reinterpret_cast<RovikSim_Halt_fn>(s.Control("halt", "RovikSim_Halt"));
    if (halt == nullptr)
        return;
    char* text = nullptr;
    // The answer is the run state after the call, shown as a word and kept for expect just as
    // Run's is.
    const int result = halt(s.Current(), &text);
    s.Result(result, text, StateOf(s, result));
}

void Access(Session& s, const Arguments& a) {
    auto access = reinterpret_cast<RovikSim_Access_fn>(s.Control("access", "RovikSim_Access"));
    if (access == nullptr)
        return;
    char* text = nullptr;
    // "after" is a number of cycles to run before the access, so this call may move the target on
    // in time and is not a mere query.
    const long long result = access(s.Current(), static_cast<unsigned>(a.Get("address")),
                                    Int(a, "access"), static_cast<unsigned>(a.Get("after")), &text);
    s.Result(result, text);
}

void Clock(Session& s, const Arguments&) {
    auto clock = reinterpret_cast<RovikSim_Clock_fn>(s.Control("clock", "RovikSim_Clock"));
    if (clock == nullptr)
        return;
    unsigned long long cycles = 0;
    char* text = nullptr;
    const int result = clock(s.Current(), &cycles, &text);
    // The count is shown from the unsigned number, as in ReadCounter, and appears only when the
    // call answered 0.
    s.Result(result, text,
             result == 0
                 ? Named(s, "cycles", static_cast<long long>(cycles), std::to_string(cycles))
                 : "");
}

// ---- the jobs listing -----------------------------------------------------------------

// The hits of a unit's job, read from the module: "-" when it answers none.
std::string Hits(Session& s, int unit) {
    // The selectors for hits follow one another by unit, so unit 2 is read with
    // ROVIKSIM_SELECT_HITS + 2. A job that has not matched yet shows "0", which differs from the
    // "-" of a failed read.
    char* text = nullptr;
    const int hits = GetCurrentState(s.Current(), ROVIKSIM_SELECT_HITS + unit, &text);
    return hits >= 0 && text == nullptr ? std::to_string(hits) : "-";
}

void ListJobs(Session& s, const Arguments&) {
    // The rows come from the session's book, because it keeps what was programmed, including mode
    // and access. The hits alone are asked of the module, one call a row.
    const JobBook::Units& units = s.Jobs().Of(s.Current());
    if (units.empty()) {
        s.Note("no jobs on system " + std::to_string(s.Current()));
        return;
    }
    // Shared by the heading and the rows so that they line up. The widths are minimums: a longer
    // entry shifts the rest of its row instead of being cut. The last column starts after 83
    // characters when all entries fit.
    const char* const kColumns = "%-5s %-5s %-6s %-7s %-21s %-24s %-8s %s";
    // snprintf stops at 159 characters and the closing zero, so an overlong row is shortened and
    // does not overrun the array.
    char line[160];
    std::snprintf(line, sizeof(line), kColumns, "unit", "job", "kind", "mode", "on", "match",
                  "enabled", "hits");
    s.Note(line);
    for (const auto& [unit, kept] : units) {
        const RovikSimJob& job = kept.job;
        const bool counts = job.kind == ROVIKSIM_JOB_COUNT;
        // A comparator is shown by its unit, not by the job's index, because the index may still
        // be the "any" the script asked for. Comparators are units 0 to 3, so the unit's number is
        // the comparator's too. A counter job sits on a unit of another number, so there the index
        // names the counter.
        const std::string on = counts ? "counter " + NameOfValue(kNames.counters, job.index)
                                      : "comparator " + std::to_string(unit);
        std::string match =
            counts ? "count " + std::to_string(job.count) : "address " + Hex(job.address);
        // The access is kept beside the job and not in it, and it has a meaning for watch jobs
        // alone.
        if (job.kind == ROVIKSIM_JOB_WATCH)
            match += " " + NameOfValue(kNames.watchAccesses, kept.access);
        // The strings made for the c_str() arguments live until the end of this statement, which
        // is long enough for snprintf to copy them into the line.
        std::snprintf(line, sizeof(line), kColumns, std::to_string(unit).c_str(),
                      std::to_string(job.job).c_str(), NameOfValue(kNames.kinds, job.kind).c_str(),
                      kept.halts ? "halt" : "detect", on.c_str(), match.c_str(),
                      kept.enabled ? "yes" : "no", Hits(s, unit).c_str());
        s.Note(line);
    }
}

void Help(Session& s, const Arguments& a) {
    // The newline lets the text, which has several lines with indents of their own, begin on a
    // fresh line. An empty topic gives the overview.
    s.Note("\n" + HelpText(a.topic));
}

void Quit(Session& s, const Arguments&) {
    // Raises a flag and returns; no system is released here.
    s.quitRequested = true;
}

// ---- the table ---------------------------------------------------------------------------

// An argument, said by name: Argument("unit").Names(kNames.units).Help("...") is a required int
// that also takes the names; Default makes it optional.
class Argument {
  public:
    // The braces fill ArgumentSpec by position, so they must follow the order of its members. The
    // second, null, is the default value, and null there means that the argument is required.
    explicit Argument(const char* name, ValueType type = kInt)
        : spec_{name, nullptr, {}, type, nullptr} {}
    // Stores the pointer, so the text must be a literal or live as long. It is written as a script
    // would write it, "any" or "0", and that is how help shows it.
    Argument Default(const char* value) const { return With(&ArgumentSpec::defaultValue, value); }
    // Copies the names into the argument. A second call replaces the first list instead of adding
    // to it.
    Argument Names(const std::vector<NamedValue>& names) const {
        Argument changed = *this;
        changed.spec_.names = names;
        return changed;
    }
    Argument Help(const char* help) const { return With(&ArgumentSpec::help, help); }
    // Lets finished arguments stand directly in a braced list of ArgumentSpec.
    operator ArgumentSpec() const { return spec_; }

  private:
    // Sets one text member, chosen by a pointer to member, in a copy. Because each setter returns
    // a new object, calls can be chained on a temporary and a shared argument is not changed by
    // accident.
    Argument With(const char* ArgumentSpec::*field, const char* value) const {
        Argument changed = *this;
        changed.spec_.*field = value;
        return changed;
    }
    ArgumentSpec spec_;
};

// A yes/no argument, "no" unless given.
Argument Flag(const char* name) {
    // The default makes a flag optional, and the handlers read it as a number: not 0 means yes.
    return Argument(name, kFlag).Default("no");
}

// A row of the table: Row(name, handler, help), then what it takes.
class Row {
  public:
    // Filled by position, in the order of OperationSpec's members. The list of printed fields
    // starts as "result text", what an ordinary answer has; Prints adds to it and PrintsNoResult
    // empties it.
    Row(const char* name, void (*run)(Session&, const Arguments&), const char* help)
        : spec_{name, {}, nullptr, help, run, "result text"} {}
    Row Takes(std::vector<ArgumentSpec> arguments) const {
        Row changed = *this;
        changed.spec_.arguments = std::move(arguments);
        return changed;
    }
    // "null" in place of the structure the operation hands the module, which is `what`.
    Row OrNull(const char* what) const {
        Row changed = *this;
        changed.spec_.nullHelp = what;
        return changed;
    }
    // The fields its result line shows beside the result and the error text.
    Row Prints(const char* fields) const {
        Row changed = *this;
        // The blank keeps the names apart: Prints("unit") gives "result text unit". The names must
        // be those the handler hands to Named, Keyed or StateOf, since help offers them for expect
        // lines.
        changed.spec_.prints += std::string(" ") + fields;
        return changed;
    }
    Row PrintsNoResult() const {
        Row changed = *this;
        // Clears the whole list, so it also drops fields added by an earlier Prints and has to
        // come before one. It is for operations that answer with notes or with nothing.
        changed.spec_.prints.clear();
        return changed;
    }
    // The heading "help" lists it under, and what with when its help is longer.
    Row In(const char* group) const {
        Row changed = *this;
        changed.spec_.group = group;
        return changed;
    }
    // A row without a summary shows its full help in the overview, so a summary is needed only
    // where that help is too long for one line.
    Row Summary(const char* summary) const {
        Row changed = *this;
        changed.spec_.summary = summary;
        return changed;
    }
    operator OperationSpec() const { return spec_; }

  private:
    OperationSpec spec_;
};

// The rows of the operations named as RovikIF's exports.
Row Export(Operation operation, void (*run)(Session&, const Arguments&), const char* help) {
    return Row(ExportName(operation), run, help);
}

// Shared by the three programming operations and read by JobOf and their handlers. The defaults
// let a line name just what its kind uses: a break needs job, kind and normally address. This list
// copies names out of kNames, so it has to stay below that reference in the file.
const std::vector<ArgumentSpec> kJobArguments = {
    Argument("job").Help("the host's job number (positive)"),
    Argument("kind").Names(kNames.kinds),
    Argument("comparator").Default("any").Names(kNames.comparators).Help("break: 0-1, watch: 2-3"),
    Argument("counter")
        .Default("cycles")
        .Names(kNames.counters)
        .Help("count: the counter that counts"),
    Argument("address", kUnsigned).Default("0").Help("break, watch: the address matched"),
    Argument("count", kUnsigned).Default("1").Help("count: events until the match"),
    Argument("access")
        .Default("any")
        .Names(kNames.watchAccesses)
        .Help("watch: the accesses matched"),
};

// The name "current" is both the default and a word that a script may write; SystemArgument turns
// its number into a real system.
const std::vector<ArgumentSpec> kSystemArgument = {
    Argument("system").Default("current").Names({{"current", kCurrentSystem}})};
const char* const kUnitHelp = "comparators 0-3, counter jobs 4-6";
const char* const kPinHelp = "0-1";

} // namespace

// The order of the rows matters to help: a group appears where its first row stands, and the
// operations within it keep their order here. A row's argument names must match those its handler
// reads, and its Prints those its handler keeps.
const std::vector<OperationSpec>& Operations() {
    // Built on the first call and then kept, so pointers and views into the rows stay valid. The
    // rows copy kJobArguments and kSystemArgument, which must be initialised by then; the first
    // call therefore must not come from another file's static initialiser.
    static const std::vector<OperationSpec> operations = {
        Export(Operation::CreateSystem, Create,
               "Creates a system from the module (--module) and makes it the current one.")
            .Takes(kSystemArgument)
            .In(kSystemsGroup)
            .Summary("Creates a system and makes it the current one."),
        Export(Operation::ReleaseSystem, ReleaseSystemOperation, "Releases a system.")
            .Takes(kSystemArgument)
            .In(kSystemsGroup),
        Row("system", UseSystem,
            "Makes another system the current one (operations below work on it).")
            .Takes({Argument("id")})
            .PrintsNoResult()
            .In(kSystemsGroup)
            .Summary("Makes another system the current one."),
        Export(Operation::ProgramRovik, Program,
               "Programs a job that halts the target when it matches; answers the unit it took.")
            .Takes(kJobArguments)
            .OrNull("the job")
            .Prints("unit")
            .In(kJobsGroup)
            .Summary("Programs a job that halts the target."),
        Export(Operation::ProgramRovikInDetectMode, ProgramDetect,
               "Programs a job whose matches are only counted (GetCurrentState selector=hitsN).")
            .Takes(kJobArguments)
            .OrNull("the job")
            .In(kJobsGroup)
            .Summary("Programs a job whose matches are counted."),
        Export(Operation::ProgramRovikInTestMode, ProgramTest,
               "Answers what ProgramRovik would, programming nothing.")
            .Takes(kJobArguments)
            .OrNull("the job")
            .In(kJobsGroup)
            .Summary("Tries a job without programming it."),
        Export(Operation::DisableRovik, Disable, "Disables one unit; answers its job number.")
            .Takes({Argument("unit").Help(kUnitHelp), Flag("free").Help("also free the unit")})
            .Prints("job")
            .In(kJobsGroup),
        Export(Operation::EnableAllRovik, OnSystem<EnableAllRovik, Nothing, KeepEnabledAll>,
               "Enables every unit that holds a job.")
            .In(kJobsGroup),
        Export(Operation::DisableAllRovik, OnSystem<DisableAllRovik, Nothing, KeepDisabledAll>,
               "Disables every unit.")
            .In(kJobsGroup),
        Export(Operation::ReleaseRovik, Release, "Frees a unit, or every unit.")
            .Takes({Argument("unit").Names(kNames.units).Help(kUnitHelp),
                    Flag("restart").Help("also clear the stop job for a new run")})
            .In(kJobsGroup),
        Export(Operation::RovikPreRun, OnSystem<RovikPreRun>,
               "Clears the stop job, and on a halted target the run timer, before a run.")
            .In(kJobsGroup)
            .Summary("Clears the stop job before a run."),
        Export(Operation::CreateMacro, Macro, "Builds a job of that kind (no system needed).")
            .Takes({Argument("kind").Names(kNames.kinds),
                    Argument("value", kUnsigned).Default("0").Help("the address, or the count")})
            .OrNull("the macro")
            .Prints("job kind index address count")
            .In(kJobsGroup),
        Export(Operation::GetDPMask, Mask, "The address mask of a comparator.")
            .Takes({Argument("comparator"), Argument("address", kUnsigned)
                                                .Default("0")
                                                .Help("an address to put under the mask")})
            .OrNull("the mask")
            .Prints("mask address")
            .In(kJobsGroup),
        Export(Operation::ReadCounterValue, ReadCounter,
               "Reads an event counter (the target must be halted).")
            .Takes({Argument("counter").Names(kNames.counters),
                    Argument("part").Default("whole").Names(kNames.parts)})
            .OrNull("the value")
            .Prints("value")
            .In(kCountersGroup)
            .Summary("Reads an event counter (on a halted target)."),
        Export(Operation::ReadTimerValue, ReadTimer, "Reads a timer.")
            .Takes({Argument("timer").Names(kNames.timers),
                    Argument("part").Default("whole").Names(kNames.parts)})
            .OrNull("the value")
            .Prints("value")
            .In(kCountersGroup),
        Export(Operation::ConvertCounterValue, Convert,
               "A count in its counter's unit: nanoseconds for cycles.")
            .Takes({Argument("counter").Names(kNames.counters),
                    Argument("value", kUnsignedLongLong).Help("a raw count")})
            .OrNull("the value")
            .In(kCountersGroup)
            .Summary("A count in its counter's unit (nanoseconds)."),
        Export(Operation::GetCounterRegIndex, CounterIndex, "The register index of a counter.")
            .Takes({Argument("counter").Names(kNames.counters)})
            .In(kCountersGroup),
        Export(Operation::GetTimerRegIndex, TimerIndex, "The register index of a timer.")
            .Takes({Argument("timer").Names(kNames.timers)})
            .In(kCountersGroup),
        Export(Operation::GetCurrentState, State, "A value of the unit's state.")
            .Takes({Argument("selector").Names(kNames.selectors)})
            .Prints("state")
            .In(kStateGroup),
        Export(Operation::GetStopCpuJobNumber, OnSystem<GetStopCpuJobNumber>,
               "The job that stopped the target (0: none).")
            .In(kStateGroup),
        Export(Operation::DSPHaltRefresh, OnSystem<DSPHaltRefresh, StateOf>, "The run state.")
            .Prints("state")
            .In(kStateGroup),
        Export(Operation::ResetSystem, OnSystem<ResetSystem>,
               "Resets the target; jobs and pins stay.")
            .In(kStateGroup),
        Export(Operation::UpdateOnMemoryMapChange, OnSystem<UpdateOnMemoryMapChange>,
               "Tells the module the memory map changed.")
            .In(kStateGroup),
        Export(Operation::HasPreciseBP, HasPrecise,
               "Whether the comparators stop the target precisely.")
            .Takes({Flag("data").Help("ask about the data comparators")})
            .In(kAbilitiesGroup)
            .Summary("Whether the comparators stop precisely."),
        Export(Operation::IsPreciseBP, IsPrecise,
               "Whether a comparator stops the target precisely.")
            .Takes({Argument("comparator")})
            .In(kAbilitiesGroup)
            .Summary("Whether a comparator stops precisely."),
        Export(Operation::BreakpointSizeIsRequired, SizeRequired,
               "Whether a breakpoint needs a size, and the size.")
            .Prints("size")
            .In(kAbilitiesGroup)
            .Summary("Whether a breakpoint needs a size, and which."),
        Export(Operation::CanAccessWhileRunning, OnSystem<CanAccessWhileRunning, Truth>,
               "Whether the unit can be reached while running.")
            .In(kAbilitiesGroup),
        Export(Operation::CanAccessRegardlessOfExecution,
               OnSystem<CanAccessRegardlessOfExecution, Truth>,
               "Whether the whole unit can be reached whatever the target does.")
            .In(kAbilitiesGroup)
            .Summary("Whether the whole unit can always be reached."),
        Export(Operation::ReserveEmuPin, ReservePin, "Reserves an emulation pin.")
            .Takes({Argument("pin").Help(kPinHelp)})
            .In(kAbilitiesGroup),
        Export(Operation::ReleaseEmuPin, ReleasePin, "Releases an emulation pin.")
            .Takes({Argument("pin").Help(kPinHelp)})
            .In(kAbilitiesGroup),
        Row("run", Run,
            "Simulator: runs the target for at most that many cycles, or until a job halts it.")
            .Takes({Argument("cycles", kUnsignedLongLong)})
            .Prints("state")
            .In(kSimulatorGroup)
            .Summary("Runs the target, until a job halts it."),
        Row("halt", Halt, "Simulator: halts a running target.")
            .Prints("state")
            .In(kSimulatorGroup)
            .Summary("Halts a running target."),
        Row("access", Access, "Simulator: makes the target access an address while it runs.")
            .Takes({Argument("address", kUnsigned), Argument("access").Names(kNames.accesses),
                    Argument("after", kUnsigned)
                        .Default("0")
                        .Help("cycles of running before the access")})
            .In(kSimulatorGroup)
            .Summary("Makes the target access an address."),
        Row("clock", Clock, "Simulator: cycles run since the system was created.")
            .Prints("cycles")
            .In(kSimulatorGroup)
            .Summary("Cycles run since the system was created."),
        Row("jobs", ListJobs,
            "Lists the jobs programmed on the current system's units, with their hits.")
            .PrintsNoResult()
            .In(kSessionGroup)
            .Summary("Lists the jobs on the current system's units."),
        Row("help", Help, "Lists the operations.")
            .PrintsNoResult()
            .In(kSessionGroup)
            .Summary("Lists these; \"help NAME\" tells one."),
        Row("quit", Quit, "Ends the session; every system created is released.")
            .PrintsNoResult()
            .In(kSessionGroup)
            .Summary("Ends the session, releasing every system."),
    };
    return operations;
}

} // namespace rovik
