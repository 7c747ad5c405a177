// The operations of a session script: RovikIF's exports in the simulator's terms, the
// simulator's controls, and the session's own commands.
#include "OperationHelp.h"
#include "Script.h"
#include "Session.h"

#include "OperationList.h"

#include "rovikif/rovikif.h"
#include "rovikif/sim.h"

#include "platform/console.h"

#include <algorithm>
#include <string>

namespace rovik {

namespace {

using rovikif::Operation;

// The operations named as RovikIF's exports carry the export's name from the list.
constexpr const char* ExportName(Operation operation) {
    return rovikif::OperationName(operation);
}

// Short names that keep the rows of the table at the end readable.
constexpr ValueType kInt = ValueType::kInt;
constexpr ValueType kUnsigned = ValueType::kUnsigned;
constexpr ValueType kUnsignedLongLong = ValueType::kUnsignedLongLong;
constexpr ValueType kFlag = ValueType::kFlag;

// Each of these strings lists name=number pairs separated by blanks. Completion offers the names
// and the help text prints both parts, so a pair added here shows up in both places.
constexpr const char* kCounters = "cycles=0 instructions=1 accesses=2";
constexpr const char* kTimers = "run=0 system=1";
constexpr const char* kParts = "whole=0 low=1 high=2";
constexpr const char* kKinds = "break=1 watch=2 count=3";
constexpr const char* kAccesses = "read=1 write=2 any=3";
// Only -1 has a name; the comparators themselves are given as numbers. kUnits below works in the
// same way.
constexpr const char* kComparators = "any=-1";
constexpr const char* kUnits = "all=-1";
// hitsN is 16 + N, for the units 0 to 6 that DisableRovik and ReleaseRovik number: comparators
// 0-3, then counter jobs 4-6.
constexpr const char* kSelectors = "run-state=0 pc=1 programmed=2 enabled=3 pins=4 map-updates=5 "
                                   "hits0=16 hits1=17 hits2=18 hits3=19 hits4=20 hits5=21 hits6=22";

// The cast drops whatever does not fit an int, so use this for arguments the table declares kInt;
// the unsigned ones are cast where they are read. The name must be spelt as in the operation's
// row.
int Int(const Arguments& a, const char* name) {
    return static_cast<int>(a.Get(name));
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

// Any other value gives an empty string, so an answer that is not a run state is shown without a
// word for it.
std::string RunState(int state) {
    if (state == ROVIKSIM_STATE_HALTED)
        return "halted";
    if (state == ROVIKSIM_STATE_RUNNING)
        return "running";
    return std::string();
}

// ---- programming -------------------------------------------------------------------------

RovikSimJob JobOf(const Arguments& a) {
    // Starts from an all-zero struct, so a field not set below is zero.
    RovikSimJob job{};
    job.job = Int(a, "job");
    job.kind = Int(a, "kind");
    // The index means a counter for a count job and a comparator for the other kinds. With
    // kind=count counter=accesses it is 2; with kind=break and no comparator it is -1, from the
    // default "any". The argument that does not apply is ignored.
    job.index = job.kind == ROVIKSIM_JOB_COUNT ? Int(a, "counter") : Int(a, "comparator");
    job.address = static_cast<unsigned>(a.Get("address"));
    job.count = static_cast<unsigned>(a.Get("count"));
    return job;
}

// Handles "null" as the other operations with a nullHelp in the table do: the script's word
// replaces the pointer argument by a null one, so a session can show how the export answers it.
// The access is no field of the job and goes in separately.
void Program(Session& s, const Arguments& a) {
    RovikSimJob job = JobOf(a);
    // Stays -1 unless the call stores a unit, and the unit is then left out of the answer below.
    int unit = -1;
    // Starts as null because the operations here read a text that is still null after the call as
    // "no error text".
    char* text = nullptr;
    const int result =
        ProgramRovik(a.null ? nullptr : &job, s.Current(), Int(a, "access"), &unit, &text);
    s.Result(result, text, unit >= 0 ? "unit " + std::to_string(unit) : "");
}

// Takes the same arguments as Program, but this call has no unit to hand back, so only the result
// and the text are shown.
void ProgramDetect(Session& s, const Arguments& a) {
    RovikSimJob job = JobOf(a);
    char* text = nullptr;
    const long long result =
        ProgramRovikInDetectMode(a.null ? nullptr : &job, s.Current(), Int(a, "access"), &text);
    s.Result(result, text);
}

// Shares JobOf with Program and ProgramDetect, so one set of script arguments can be tried here
// first and then programmed.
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
    // The job number is shown only on a result of 0 without a text; otherwise job may still hold
    // its initial 0, which would read as an answer.
    s.Result(result, text, result == 0 && text == nullptr ? "job " + std::to_string(job) : "");
}

// Every function in the table has this signature, so one that takes no arguments leaves the
// parameter unnamed. With nothing to add to the return value, the third argument of Result is left
// out.
void EnableAll(Session& s, const Arguments&) {
    char* text = nullptr;
    const long long result = EnableAllRovik(s.Current(), &text);
    s.Result(result, text);
}

void DisableAll(Session& s, const Arguments&) {
    char* text = nullptr;
    const long long result = DisableAllRovik(s.Current(), &text);
    s.Result(result, text);
}

// unit=all arrives as -1, by kUnits. The flag is turned into a bool by comparing it with 0, as for
// the other yes or no arguments.
void Release(Session& s, const Arguments& a) {
    char* text = nullptr;
    const long long result =
        ReleaseRovik(s.Current(), Int(a, "unit"), a.Get("restart") != 0, &text);
    s.Result(result, text);
}

void PreRun(Session& s, const Arguments&) {
    char* text = nullptr;
    const long long result = RovikPreRun(s.Current(), &text);
    s.Result(result, text);
}

// The job is an output here: it starts zeroed and CreateMacro fills it from the kind and the
// value, which is an address or a count depending on the kind.
void Macro(Session& s, const Arguments& a) {
    RovikSimJob job{};
    const unsigned value = static_cast<unsigned>(a.Get("value"));
    char* text = nullptr;
    const int result = CreateMacro(s.Current(), a.null ? nullptr : &job, Int(a, "kind"),
                                   const_cast<unsigned*>(&value), &text);
    std::string extra;
    // With null there is no job to show, and after a failure the zeros would look like fields the
    // module had set, so both leave the fields out.
    if (result == 0 && text == nullptr && !a.null)
        extra = "job=" + std::to_string(job.job) + " kind=" + std::to_string(job.kind) +
                " index=" + std::to_string(job.index) + " address=" + Hex(job.address) +
                " count=" + std::to_string(job.count);
    s.Result(result, text, extra);
}

// The job only carries the address in; its other fields stay zero and the comparator is passed on
// its own. The mask and the masked address come back through two separate pointers.
void Mask(Session& s, const Arguments& a) {
    RovikSimJob job{};
    job.address = static_cast<unsigned>(a.Get("address"));
    unsigned mask = 0, masked = 0;
    char* text = nullptr;
    const int result = GetDPMask(s.Current(), &job, Int(a, "comparator"), a.null ? nullptr : &mask,
                                 &masked, &text);
    s.Result(result, text,
             result == 0 && text == nullptr ? "mask " + Hex(mask) + ", address " + Hex(masked)
                                            : "");
}

// ---- counters, timers, state ----------------------------------------------------------------

void ReadCounter(Session& s, const Arguments& a) {
    // The value comes back through the pointer while the return value tells success, so it is
    // printed only on a result of 0 with no text. ReadTimer follows the same pattern with a timer
    // in place of the counter.
    unsigned long long value = 0;
    char* text = nullptr;
    const int result = ReadCounterValue(s.Current(), Int(a, "counter"), Int(a, "part"),
                                        a.null ? nullptr : &value, &text);
    s.Result(result, text, result == 0 && text == nullptr ? "value " + std::to_string(value) : "");
}

void ReadTimer(Session& s, const Arguments& a) {
    unsigned long long value = 0;
    char* text = nullptr;
    const int result = ReadTimerValue(s.Current(), Int(a, "timer"), Int(a, "part"),
                                      a.null ? nullptr : &value, &text);
    s.Result(result, text, result == 0 && text == nullptr ? "value " + std::to_string(value) : "");
}

// The raw count goes in through a pointer, but the converted one is the return value. The variable
// is not read after the call.
void Convert(Session& s, const Arguments& a) {
    unsigned long long value = static_cast<unsigned long long>(a.Get("value"));
    char* text = nullptr;
    const long long result =
        ConvertCounterValue(s.Current(), Int(a, "counter"), a.null ? nullptr : &value, &text);
    s.Result(result, text);
}

void CounterIndex(Session& s, const Arguments& a) {
    char* text = nullptr;
    const int result = GetCounterRegIndex(s.Current(), Int(a, "counter"), &text);
    // Here 0 is a valid index, so the test is for a negative result and not for 0 as in the
    // operations above. TimerIndex does the same.
    s.Result(result, text, result >= 0 ? Hex(static_cast<unsigned>(result)) : "");
}

void TimerIndex(Session& s, const Arguments& a) {
    char* text = nullptr;
    const int result = GetTimerRegIndex(s.Current(), Int(a, "timer"), &text);
    s.Result(result, text, result >= 0 ? Hex(static_cast<unsigned>(result)) : "");
}

// Adds a readable form that depends on the selector: a word for the run state, hexadecimal for pc,
// programmed, enabled and pins, and nothing for map-updates and the hit counts, which read best as
// plain numbers. An error text suppresses it in each case.
void State(Session& s, const Arguments& a) {
    char* text = nullptr;
    const int selector = Int(a, "selector");
    const int result = GetCurrentState(s.Current(), selector, &text);
    std::string extra;
    if (text == nullptr && selector == ROVIKSIM_SELECT_RUN_STATE)
        extra = RunState(result);
    else if (text == nullptr && selector != ROVIKSIM_SELECT_MAP_UPDATES &&
             selector < ROVIKSIM_SELECT_HITS)
        extra = Hex(static_cast<unsigned>(result));
    s.Result(result, text, extra);
}

void StopJob(Session& s, const Arguments&) {
    char* text = nullptr;
    const long long result = GetStopCpuJobNumber(s.Current(), &text);
    s.Result(result, text);
}

// Answers with the same words as State does for run-state, through RunState.
void HaltRefresh(Session& s, const Arguments&) {
    char* text = nullptr;
    const int result = DSPHaltRefresh(s.Current(), &text);
    s.Result(result, text, RunState(result));
}

void Reset(Session& s, const Arguments&) {
    char* text = nullptr;
    const long long result = ResetSystem(s.Current(), &text);
    s.Result(result, text);
}

void UpdateMap(Session& s, const Arguments&) {
    char* text = nullptr;
    const long long result = UpdateOnMemoryMapChange(s.Current(), &text);
    s.Result(result, text);
}

// ---- abilities and pins ----------------------------------------------------------------------

void HasPrecise(Session& s, const Arguments& a) {
    // The yes or no exports share this form: the bool goes to Result as the number 0 or 1, with
    // "true" or "false" beside it as the readable part.
    char* text = nullptr;
    const bool answer = HasPreciseBP(s.Current(), a.Get("data") != 0, &text);
    s.Result(answer, text, Bool(answer));
}

void IsPrecise(Session& s, const Arguments& a) {
    char* text = nullptr;
    const bool answer = IsPreciseBP(s.Current(), Int(a, "comparator"), &text);
    s.Result(answer, text, Bool(answer));
}

void SizeRequired(Session& s, const Arguments&) {
    // Two answers in one: the return value says whether a size is needed and this variable
    // receives the size. It starts at 0, so a call that does not store one shows "size 0".
    int size = 0;
    char* text = nullptr;
    const int result = BreakpointSizeIsRequired(s.Current(), &size, &text);
    s.Result(result, text, "size " + std::to_string(size));
}

void WhileRunning(Session& s, const Arguments&) {
    char* text = nullptr;
    const bool answer = CanAccessWhileRunning(s.Current(), &text);
    s.Result(answer, text, Bool(answer));
}

void RegardlessOfExecution(Session& s, const Arguments&) {
    char* text = nullptr;
    const bool answer = CanAccessRegardlessOfExecution(s.Current(), &text);
    s.Result(answer, text, Bool(answer));
}

int pinOwner = 0; // the host value a reserved pin is held for

// The address of pinOwner is handed over as the owner. It has to be a variable that lives as long
// as the program, since the pin stays reserved after this function returns and a local's address
// would be dangling by then.
void ReservePin(Session& s, const Arguments& a) {
    char* text = nullptr;
    const long long result = ReserveEmuPin(s.Current(), Int(a, "pin"), &pinOwner, &text);
    s.Result(result, text);
}

// Needs only the pin's number; the owner given in ReservePin is not passed again.
void ReleasePin(Session& s, const Arguments& a) {
    char* text = nullptr;
    const long long result = ReleaseEmuPin(s.Current(), Int(a, "pin"), &text);
    s.Result(result, text);
}

// ---- systems ------------------------------------------------------------------------------------

int SystemArgument(Session& s, const Arguments& a) {
    // -1 is the number behind "current" in the table, which is also the default, so "current=-1"
    // there and this test must change together.
    const long long system = a.Get("system");
    return system == -1 ? s.Current() : static_cast<int>(system);
}

// The system is resolved before the session is called, so s.Create and s.Release receive an actual
// number instead of the -1 that stands for the current one.
void Create(Session& s, const Arguments& a) {
    s.Create(SystemArgument(s, a));
}

void ReleaseSystemOperation(Session& s, const Arguments& a) {
    s.Release(SystemArgument(s, a));
}

void UseSystem(Session& s, const Arguments& a) {
    s.SetCurrent(Int(a, "id"));
    // Reads the number back from the session, so the note tells what is in force and not merely
    // what was typed.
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
    // The simulator's controls are looked up by name through the session, unlike the exports
    // above, which are called directly. The name and the _fn type must belong to the same
    // function, as the cast checks nothing. On null the operation ends without a call; Halt,
    // Access and Clock do the same.
    auto run = reinterpret_cast<RovikSim_Run_fn>(s.Control("RovikSim_Run"));
    if (run == nullptr)
        return;
    const auto cycles = static_cast<unsigned long long>(a.Get("cycles"));
    unsigned long long done = 0;
    char* text = nullptr;
    int result = 0;
    // Runs at least once, so cycles=0 still reaches the simulator and gets its answer. For
    // cycles=600000 the slices are 262144, 262144 and 75712. The loop goes on only while the
    // target still runs, no text came back, cycles remain and no stop was requested.
    do {
        const unsigned long long slice = std::min(cycles - done, kRunSlice);
        // Cleared for each slice, so the text passed to Result is the one from the last call.
        text = nullptr;
        result = run(s.Current(), slice, &text);
        // Counts the cycles asked for, which can exceed those run when a job halts the target
        // within the slice. The count is printed only when the target is still running.
        done += slice;
    } while (result == ROVIKSIM_STATE_RUNNING && text == nullptr && done < cycles &&
             !VEKO_KALM::platform::StopRequested());
    // Still running, without an error and with cycles left: of the loop's conditions only the stop
    // request can have ended it. A run that used up its cycles shows plain "running" instead.
    if (result == ROVIKSIM_STATE_RUNNING && text == nullptr && done < cycles)
        s.Result(result, text, "running, interrupted after " + std::to_string(done) + " cycles");
    else
        s.Result(result, text, RunState(result));
}

// The state comes from the call's own answer, so a halt that does not leave the target halted is
// not shown as "halted".
void Halt(Session& s, const Arguments&) {
    auto halt = reinterpret_cast<RovikSim_Halt_fn>(s.Control("RovikSim_Halt"));
    if (halt == nullptr)
        return;
    char* text = nullptr;
    const int result = halt(s.Current(), &text);
    s.Result(result, text, RunState(result));
}

void Access(Session& s, const Arguments& a) {
    auto access = reinterpret_cast<RovikSim_Access_fn>(s.Control("RovikSim_Access"));
    if (access == nullptr)
        return;
    char* text = nullptr;
    // The access kind here is limited by its row to the names read and write; "any" belongs to the
    // watch jobs' list only.
    const long long result = access(s.Current(), static_cast<unsigned>(a.Get("address")),
                                    Int(a, "access"), static_cast<unsigned>(a.Get("after")), &text);
    s.Result(result, text);
}

void Clock(Session& s, const Arguments&) {
    auto clock = reinterpret_cast<RovikSim_Clock_fn>(s.Control("RovikSim_Clock"));
    if (clock == nullptr)
        return;
    unsigned long long cycles = 0;
    char* text = nullptr;
    const int result = clock(s.Current(), &cycles, &text);
    // As with the counters, the cycles are shown only when the call answered 0.
    s.Result(result, text, result == 0 ? "cycles " + std::to_string(cycles) : "");
}

void Help(Session& s, const Arguments& a) {
    // The leading line break puts the text, which has several lines, below whatever Note writes
    // before it. A topic set by ParseHelpTopic selects one operation; without one the full list is
    // printed.
    s.Note("\n" + (a.topic != nullptr ? OperationHelpText(*a.topic) : HelpText()));
}

void Quit(Session& s, const Arguments&) {
    // Only sets the flag; nothing is released or closed here.
    s.quitRequested = true;
}

// Shared by the three programming operations. JobOf reads these by name, except access, which
// their functions read themselves. Each row holds the name, the default as a user would type it
// (null when required), the named values, the type and the help. Operations() copies this vector
// when first called, so that call must not come from another file's static initialiser, which
// could run before this one.
const std::vector<ArgumentSpec> kJobArguments = {
    {"job", nullptr, nullptr, kInt, "the host's job number (positive)"},
    {"kind", nullptr, kKinds, kInt, nullptr},
    {"comparator", "any", kComparators, kInt, "break: 0-1, watch: 2-3"},
    {"counter", "cycles", kCounters, kInt, "count: the counter that counts"},
    {"address", "0", nullptr, kUnsigned, "break, watch: the address matched"},
    {"count", "1", nullptr, kUnsigned, "count: events until the match"},
    {"access", "any", kAccesses, kInt, "watch: the accesses matched"},
};

} // namespace

// Built on the first call and then constant, so a pointer to an entry, such as a help topic, stays
// valid. A row holds the name, the arguments, what null replaces, the help and the function to
// run. The argument names must match those the function passes to Get, and a function that tests
// a.null needs a nullHelp in its row, because the help text and the errors use it to tell whether
// null is accepted.
const std::vector<OperationSpec>& Operations() {
    static const std::vector<OperationSpec> operations = {
        {ExportName(Operation::CreateSystem),
         {{"system", "current", "current=-1", kInt, nullptr}},
         nullptr,
         "Creates a system from the module (--module) and makes it the current one.",
         Create},
        {ExportName(Operation::ReleaseSystem),
         {{"system", "current", "current=-1", kInt, nullptr}},
         nullptr,
         "Releases a system.",
         ReleaseSystemOperation},
        {"system",
         {{"id", nullptr, nullptr, kInt, nullptr}},
         nullptr,
         "Makes another system the current one (operations below work on it).",
         UseSystem},
        {ExportName(Operation::ProgramRovik), kJobArguments, "the job",
         "Programs a job that halts the target when it matches; answers the unit it took.",
         Program},
        {ExportName(Operation::ProgramRovikInDetectMode), kJobArguments, "the job",
         "Programs a job whose matches are only counted (GetCurrentState selector=hitsN).",
         ProgramDetect},
        {ExportName(Operation::ProgramRovikInTestMode), kJobArguments, "the job",
         "Answers what ProgramRovik would, programming nothing.", ProgramTest},
        {ExportName(Operation::DisableRovik),
         {{"unit", nullptr, nullptr, kInt, "comparators 0-3, counter jobs 4-6"},
          {"free", "no", nullptr, kFlag, "also free the unit"}},
         nullptr,
         "Disables one unit; answers its job number.",
         Disable},
        {ExportName(Operation::EnableAllRovik),
         {},
         nullptr,
         "Enables every unit that holds a job.",
         EnableAll},
        {ExportName(Operation::DisableAllRovik), {}, nullptr, "Disables every unit.", DisableAll},
        {ExportName(Operation::ReleaseRovik),
         {{"unit", nullptr, kUnits, kInt, "comparators 0-3, counter jobs 4-6"},
          {"restart", "no", nullptr, kFlag, "also clear the stop job for a new run"}},
         nullptr,
         "Frees a unit, or every unit.",
         Release},
        {ExportName(Operation::RovikPreRun),
         {},
         nullptr,
         "Clears the stop job and the run timer before a run.",
         PreRun},
        {ExportName(Operation::CreateMacro),
         {{"kind", nullptr, kKinds, kInt, nullptr},
          {"value", "0", nullptr, kUnsigned, "the address, or the count"}},
         "the macro",
         "Builds a job of that kind (no system needed).",
         Macro},
        {ExportName(Operation::GetDPMask),
         {{"comparator", nullptr, nullptr, kInt, nullptr},
          {"address", "0", nullptr, kUnsigned, "an address to put under the mask"}},
         "the mask",
         "The address mask of a comparator.",
         Mask},
        {ExportName(Operation::ReadCounterValue),
         {{"counter", nullptr, kCounters, kInt, nullptr}, {"part", "whole", kParts, kInt, nullptr}},
         "the value",
         "Reads an event counter (the target must be halted).",
         ReadCounter},
        {ExportName(Operation::ReadTimerValue),
         {{"timer", nullptr, kTimers, kInt, nullptr}, {"part", "whole", kParts, kInt, nullptr}},
         "the value",
         "Reads a timer.",
         ReadTimer},
        {ExportName(Operation::ConvertCounterValue),
         {{"counter", nullptr, kCounters, kInt, nullptr},
          {"value", nullptr, nullptr, kUnsignedLongLong, "a raw count"}},
         "the value",
         "A count in its counter's unit: nanoseconds for cycles.",
         Convert},
        {ExportName(Operation::GetCounterRegIndex),
         {{"counter", nullptr, kCounters, kInt, nullptr}},
         nullptr,
         "The register index of a counter.",
         CounterIndex},
        {ExportName(Operation::GetTimerRegIndex),
         {{"timer", nullptr, kTimers, kInt, nullptr}},
         nullptr,
         "The register index of a timer.",
         TimerIndex},
        {ExportName(Operation::GetCurrentState),
         {{"selector", nullptr, kSelectors, kInt, nullptr}},
         nullptr,
         "A value of the unit's state.",
         State},
        {ExportName(Operation::GetStopCpuJobNumber),
         {},
         nullptr,
         "The job that stopped the target (0: none).",
         StopJob},
        {ExportName(Operation::DSPHaltRefresh), {}, nullptr, "The run state.", HaltRefresh},
        {ExportName(Operation::ResetSystem),
         {},
         nullptr,
         "Resets the target; jobs and pins stay.",
         Reset},
        {ExportName(Operation::UpdateOnMemoryMapChange),
         {},
         nullptr,
         "Tells the module the memory map changed.",
         UpdateMap},
        {ExportName(Operation::HasPreciseBP),
         {{"data", "no", nullptr, kFlag, "ask about the data comparators"}},
         nullptr,
         "Whether the comparators stop the target precisely.",
         HasPrecise},
        {ExportName(Operation::IsPreciseBP),
         {{"comparator", nullptr, nullptr, kInt, nullptr}},
         nullptr,
         "Whether a comparator stops the target precisely.",
         IsPrecise},
        {ExportName(Operation::BreakpointSizeIsRequired),
         {},
         nullptr,
         "Whether a breakpoint needs a size, and the size.",
         SizeRequired},
        {ExportName(Operation::CanAccessWhileRunning),
         {},
         nullptr,
         "Whether the unit can be reached while running.",
         WhileRunning},
        {ExportName(Operation::CanAccessRegardlessOfExecution),
         {},
         nullptr,
         "Whether the whole unit can be reached whatever the target does.",
         RegardlessOfExecution},
        {ExportName(Operation::ReserveEmuPin),
         {{"pin", nullptr, nullptr, kInt, "0-1"}},
         nullptr,
         "Reserves an emulation pin.",
         ReservePin},
        {ExportName(Operation::ReleaseEmuPin),
         {{"pin", nullptr, nullptr, kInt, "0-1"}},
         nullptr,
         "Releases an emulation pin.",
         ReleasePin},
        {"run",
         {{"cycles", nullptr, nullptr, kUnsignedLongLong, nullptr}},
         nullptr,
         "Simulator: runs the target for at most that many cycles, or until a job halts it.",
         Run},
        {"halt", {}, nullptr, "Simulator: halts a running target.", Halt},
        {"access",
         {{"address", nullptr, nullptr, kUnsigned, nullptr},
          {"access", nullptr, "read=1 write=2", kInt, nullptr},
          {"after", "0", nullptr, kUnsigned, "cycles of running before the access"}},
         nullptr,
         "Simulator: makes the target access an address while it runs.",
         Access},
        {"clock", {}, nullptr, "Simulator: cycles run since the system was created.", Clock},
        {"help", {}, nullptr, "Lists the operations.", Help},
        {"quit", {}, nullptr, "Ends the session; every system created is released.", Quit},
    };
    return operations;
}

} // namespace rovik
