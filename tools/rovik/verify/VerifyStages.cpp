// The stages of a verify child that run on one thread: the lifecycle, the scalar operations
// and the error texts. Each call is announced to the parent before it is made, so that a
// crash or a hang is named by its call; each finding is sent with a script that rovik run
// replays.
#include "common/AnswerText.h"
#include "verify/VerifyChild.h"
#include "verify/VerifyProtocol.h"

#include "platform/module_exports.h"
#include "platform/process_usage.h"
#include "rovikif/rovikif.h"
#include "uDll.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

namespace platform = VEKO_KALM::platform;

namespace rovik {
namespace verify {

namespace {

constexpr int kCreated = 1;  // the system the stages call on
constexpr int kReleased = 2; // created and released before the calls
constexpr int kAnother = 3;  // another created system, for the error texts
// The id that the lifecycle stage releases without having created it. Open uses it too, for the
// call that fetches RovikIF's message text.
constexpr int kNeverMade = 4242;
// The most bytes of an error text that are read in search of its NUL. A text that has none by then
// is reported instead of being read further.
constexpr std::size_t kTextLimit = 64 * 1024;
// The cycles whose growth counts: from the 100th on, sampled every tenth.
constexpr int kGrowthFrom = 100;
constexpr int kSampleEvery = 10;
// A slope has to be above its limit to become a finding; one equal to it is only noted.
constexpr double kHeapSlopeLimit = 256;   // bytes per cycle
constexpr double kCountSlopeLimit = 0.01; // descriptors or threads per cycle: one per 100

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.1f", value);
    return text;
}

} // namespace

// Tells RovikIF's own message from a module's text by comparing addresses, not characters. A null
// text gives the number alone, so a plain success reads "0"; the message text gives "1 with
// RovikIF's message text"; another pointer is quoted after the number.
std::string AnswerWords(long long result, const char* text, const char* messageText) {
    std::string words = std::to_string(result);
    if (text == nullptr)
        return words;
    if (text == messageText)
        return words + " with RovikIF's message text";
    return words + ", error " + Quoted(text);
}

// Sets up what the other methods read: exports_ for Exports and Operations, handle_ for
// EntryPoint, then simulator_ and messageText_. A false answer has already sent its finding, so
// VerifyStage runs no stage and only ends the child.
bool ChildContext::Open() {
    const std::string loaderName = VEKO_KALM::uDll::LoaderName(options_.module.c_str());
    std::string file;
    if (!platform::FindModuleFile(loaderName.c_str(), file)) {
        Finding("module.missing", "", "", "no module file at " + file, "");
        return false;
    }
    const platform::ModuleFileExports read = platform::ReadModuleFileExports(file.c_str());
    // The names come from the file, not from the loaded module, and are kept before loading. The
    // simulator test below and the choice of operations both search this list.
    exports_ = read.names;
    handle_ = platform::LoadModuleAsTheLibraryDoes(loaderName.c_str(), file);
    if (handle_ == nullptr) {
        Finding("module.not-loaded", "", "", file + " does not load", "");
        return false;
    }
    // One export tells the simulator from other modules. When it is there, Operations also lets
    // through the operations that act on the target and those marked simulatorOnly.
    simulator_ = Exports("RovikSim_Run");
    char* text = nullptr;
    // The pointer this call leaves in text is the yardstick for later answers: AnswerWords and
    // ScalarStage compare addresses with it. It therefore has to be fetched before a stage makes
    // its calls.
    CreateSystemFromPath(kNeverMade, "", nullptr, nullptr, &text);
    messageText_ = text;
    return true;
}

// Matches the whole script line exactly, so an entry must be spelled as ScriptLine writes it, such
// as "GetCounterRegIndex counter=65535". The stages ask this before Announce, so an avoided call
// takes no index.
bool ChildContext::Avoided(const Call& call) const {
    return std::find(options_.avoid.begin(), options_.avoid.end(), ScriptLine(call)) !=
           options_.avoid.end();
}

bool ChildContext::Exports(const char* name) const {
    return std::find(exports_.begin(), exports_.end(), name) != exports_.end();
}

void* ChildContext::EntryPoint(const char* name) const {
    return platform::FindEntryPoint(handle_, name);
}

// Chooses the operations a stage may call. The pointers lead into the list that VerifiedOperations
// returns, so that list must stay unchanged while a stage runs. Only the scalar stage passes
// report as true, which keeps the other stages from repeating the skipped lines.
std::vector<const VerifiedOperation*> ChildContext::Operations(bool report) const {
    std::vector<const VerifiedOperation*> chosen;
    for (const VerifiedOperation& operation : VerifiedOperations()) {
        // The fallback counts as well, so a chosen operation may lack its first entry point.
        const bool exported = Exports(operation.entryPoint) ||
                              (operation.fallback != nullptr && Exports(operation.fallback));
        std::string skipped;
        // The first reason that applies is the one reported: a missing export comes before the
        // pointer contract, and that before --acts.
        if (!exported)
            skipped = "the module does not export it";
        else if (operation.simulatorOnly && !simulator_)
            skipped = "takes a pointer whose contract only the simulator's header gives";
        else if (operation.acts && !options_.acts && !simulator_)
            skipped = "acts on the target (--acts calls it)";
        if (skipped.empty())
            chosen.push_back(&operation);
        else if (report)
            SendLine({"skipped", std::string(operation.name) + ": " + skipped});
    }
    if (report) {
        for (const SkippedOperation& operation : SkippedPointerOperations()) {
            // A pointer operation that the module lacks is not mentioned, since nothing was left
            // out for it.
            if (Exports(operation.name))
                SendLine({"skipped", std::string(operation.name) + ": " + operation.why +
                                         ", whose contract verify does not know"});
        }
    }
    return chosen;
}

// Tells the caller whether to make the call; on false it must be left out. With resumeAfter at 5,
// the calls up to index 5 are passed over, the description of call 5 is remembered, and call 6 is
// sent to the parent unless it has that same description.
bool ChildContext::Announce(const std::string& description, const std::string& script) {
    // The index is used up even when the call is passed over; otherwise the count would not get
    // beyond resumeAfter.
    const long index = callIndex_++;
    if (index == options_.resumeAfter)
        failedCall_ = description;
    // The call that failed is passed over wherever it comes again (the timed repeats).
    if (index <= options_.resumeAfter || description == failedCall_)
        return false;
    SendLine({"call", std::to_string(index), description, script});
    return true;
}

// For calls a stage cannot do without, such as creating its systems. They carry -1, take no index
// and are not passed over on resuming, yet a crash in one is still named by its line.
void ChildContext::AnnounceSetUp(const std::string& description, const std::string& script) {
    SendLine({"call", "-1", description, script});
}

void ChildContext::Finding(const std::string& name, const std::string& key, const std::string& call,
                           const std::string& seen, const std::string& script) {
    // Only the first finding for a name and key is sent. With the operation's name as the key, an
    // operation that fails for several values is reported once, with the first of them; an empty
    // key allows one finding of that name in the whole child.
    if (!found_.insert(name + "\n" + key).second)
        return;
    SendLine({"finding", name, call, seen, script});
}

namespace {

// Creates a system; true when it was (0 without an error text), with a finding otherwise.
bool CreateForStage(ChildContext& context, int system) {
    const std::string description = "CreateSystem (system " + std::to_string(system) + ")";
    const std::string script = "CreateSystem system=" + std::to_string(system);
    char* text = nullptr;
    context.AnnounceSetUp(description, script);
    const int result =
        CreateSystemFromPath(system, context.Options().module.c_str(), nullptr, nullptr, &text);
    // Both conditions count: a 0 that comes with an error text is a failed creation too.
    if (result == 0 && text == nullptr)
        return true;
    context.Finding("creation-fails", "", description,
                    "answered " + AnswerWords(result, text, context.MessageText()) +
                        ": RovikIF answers 1 with its message text for a module that cannot be "
                        "loaded, lacks CreateSystem, raises in it or reports an error text",
                    "");
    return false;
}

// The answer is not looked at, since this only tidies up or prepares a released system;
// LifecycleStage is where the answer of a release is judged.
void Release(ChildContext& context, int system) {
    char* text = nullptr;
    context.AnnounceSetUp("ReleaseSystem (system " + std::to_string(system) + ")",
                          "ReleaseSystem system=" + std::to_string(system));
    ReleaseSystem(system, &text);
}

// The threads running now that were not among `before`.
std::vector<std::uint32_t> NewThreads(const std::vector<std::uint32_t>& before) {
    std::vector<std::uint32_t> added;
    for (const std::uint32_t id : platform::ProcessThreadIds()) {
        if (std::find(before.begin(), before.end(), id) == before.end())
            added.push_back(id);
    }
    return added;
}

// The slope of y over x by least squares.
double Slope(const std::vector<double>& x, const std::vector<double>& y) {
    // For x 100, 110 and y 1000, 3560: n is 2, sx 210, sy 4560, sxx 22100 and sxy 491600. Then d
    // is 44200 - 44100 = 100 and the slope (983200 - 957600) / 100 = 256.
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    // d is 0 when there are fewer than two different x values, where no slope exists; 0 is
    // answered instead of dividing by it.
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

// Creates and releases system 1 over and over, samples the process's usage along the way and fits
// a line through each series. It expects system 1 to be released when it starts, as LifecycleStage
// leaves it.
void Cycles(ChildContext& context) {
    const int cycles = context.Options().cycles;
    std::vector<double> at, heap, descriptors, threads;
    bool heapKnown = true, descriptorsKnown = true, threadsKnown = true;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        char* text = nullptr;
        const std::string number = std::to_string(cycle);
        if (context.Announce("CreateSystem (system 1), cycle " + number, "")) {
            const int created = CreateSystemFromPath(kCreated, context.Options().module.c_str(),
                                                     nullptr, nullptr, &text);
            if (created != 0 || text != nullptr) {
                context.Finding(
                    "cycle-creation-fails", "", "CreateSystem (system 1), cycle " + number,
                    "answered " + AnswerWords(created, text, context.MessageText()), "");
                // One failed creation ends the measurement, because growth over cycles that
                // created nothing would say nothing about the module.
                return;
            }
        }
        if (context.Announce("ReleaseSystem (system 1), cycle " + number, ""))
            ReleaseSystem(kCreated, &text);
        // With 125 cycles the samples are taken at 100, 110 and 120. Each is taken after the
        // release, so that the usage of a living system 1 is not counted as growth.
        if (cycle >= kGrowthFrom && (cycle - kGrowthFrom) % kSampleEvery == 0) {
            const platform::ProcessUsage usage = platform::CurrentProcessUsage();
            at.push_back(cycle);
            heap.push_back(static_cast<double>(usage.heapBytes));
            descriptors.push_back(static_cast<double>(usage.descriptors));
            threads.push_back(static_cast<double>(usage.threads));
            // One sample without a value makes its whole series unknown, so a placeholder value
            // never enters the slope. Negative counts of descriptors or threads mean unknown.
            heapKnown = heapKnown && usage.heapKnown;
            descriptorsKnown = descriptorsKnown && usage.descriptors >= 0;
            threadsKnown = threadsKnown && usage.threads >= 0;
        }
    }
    // A single sample would give the slope 0 and look like no growth. The second one comes at
    // cycle 110, which is the number the note asks for.
    if (at.size() < 2) {
        SendLine({"note", "the growth over cycles needs at least " +
                              std::to_string(kGrowthFrom + kSampleEvery) + " cycles"});
        return;
    }
    const std::string span =
        "over cycles " + std::to_string(kGrowthFrom) + " to " + std::to_string(cycles);
    // The scripts take system 1 as created already, which is why this one starts with a release.
    const std::string script = "# the growth shows over many creations and releases of system "
                               "1, as verify made them:\nReleaseSystem\nCreateSystem\n"
                               "ReleaseSystem\nCreateSystem";
    struct Measure {
        const char* name;
        const char* what;
        bool known;
        // Refers to the vectors above, which have to outlive the table.
        const std::vector<double>& values;
        double limit;
    };
    const Measure measures[] = {
        {"heap-growth", "heap bytes", heapKnown, heap, kHeapSlopeLimit},
        {"descriptor-growth", "open descriptors", descriptorsKnown, descriptors, kCountSlopeLimit},
        {"thread-growth", "threads", threadsKnown, threads, kCountSlopeLimit},
    };
    for (const Measure& measure : measures) {
        if (!measure.known) {
            SendLine({"note", std::string(measure.what) + ": not measured on this platform"});
            continue;
        }
        const double slope = Slope(at, measure.values);
        const std::string seen = std::string(measure.what) + " grew by " + Number(slope) +
                                 " per create/release cycle " + span + " (from " +
                                 Number(measure.values.front()) + " to " +
                                 Number(measure.values.back()) + ")";
        // A module that leaves one descriptor behind in each cycle has a slope of 1, far above
        // 0.01. Shrinking gives a negative slope and is only noted.
        if (slope > measure.limit)
            context.Finding(measure.name, "",
                            "CreateSystem and ReleaseSystem, " + std::to_string(cycles) + " cycles",
                            seen, script);
        else
            SendLine({"note", seen});
    }
}

void LifecycleStage(ChildContext& context) {
    // Taken before the creation: a thread counts as the module's when it is missing from this
    // list, so a later snapshot would hide the threads that CreateSystem starts.
    const std::vector<std::uint32_t> before = platform::ProcessThreadIds();
    if (!CreateForStage(context, kCreated))
        return;
    char* text = nullptr;
    if (context.Announce("CreateSystem (system 1) again, while it is created",
                         "CreateSystem system=1")) {
        const int again = CreateSystemFromPath(kCreated, context.Options().module.c_str(), nullptr,
                                               nullptr, &text);
        // The second creation is only noted, whatever it answers; it is a finding only if it
        // brings the child down.
        SendLine({"note", "a second CreateSystem of system 1 answered " +
                              AnswerWords(again, text, context.MessageText())});
    }
    if (context.Announce("ReleaseSystem (system 1)", "ReleaseSystem")) {
        // Cleared because the second creation may have left its text here, which would otherwise
        // be reported as the release's.
        text = nullptr;
        const int released = ReleaseSystem(kCreated, &text);
        // ReleaseSystem answers the id it released, not 0, when it succeeds.
        if (released != kCreated)
            context.Finding("release-fails", "", "ReleaseSystem (system 1)",
                            "answered " + AnswerWords(released, text, context.MessageText()) +
                                ", not the system's id 1",
                            "ReleaseSystem");
    }
    // Threads that a module stops in its ReleaseSystem may take a moment to end.
    std::vector<std::uint32_t> left = NewThreads(before);
    // At most 100 waits of 20 ms, which is the 2 s named in the finding; the wait ends as soon as
    // no new thread is left.
    for (int wait = 0; wait < 100 && !left.empty(); ++wait) {
        // The parent hears from the child while it waits, which is no hang.
        SendLine({"waiting"});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = NewThreads(before);
    }
    if (!left.empty()) {
        std::string ids;
        for (const std::uint32_t id : left)
            ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        context.Finding("thread-left-running", "", "ReleaseSystem (system 1)",
                        std::to_string(left.size()) +
                            " thread(s) started while the system was created still run 2 s after "
                            "its ReleaseSystem (ids " +
                            ids +
                            "); once RovikIF unloads the module, such a thread runs in code that "
                            "is no longer mapped and takes the host down",
                        "# RovikIF unloads the module at the release; the thread runs on\n"
                        "ReleaseSystem\nGetStopCpuJobNumber\nGetStopCpuJobNumber");
    }
    // Calls on systems that no longer exist or never did. Their answers are noted without a
    // verdict; what matters is that the child survives them. The lambdas capture nothing, so they
    // convert to plain function pointers.
    const struct {
        const char* description;
        const char* script;
        int (*call)(char**);
    } afterwards[] = {
        {"ReleaseSystem (system 1) twice", "ReleaseSystem\nReleaseSystem",
         [](char** t) { return ReleaseSystem(kCreated, t); }},
        {"GetCurrentState selector=0 after the release",
         "ReleaseSystem\nGetCurrentState selector=0",
         [](char** t) { return GetCurrentState(kCreated, 0, t); }},
        {"ReleaseSystem of system 4242, never created", "ReleaseSystem system=4242",
         [](char** t) { return ReleaseSystem(kNeverMade, t); }},
    };
    for (const auto& step : afterwards) {
        if (!context.Announce(step.description, step.script))
            continue;
        text = nullptr;
        const int answer = step.call(&text);
        SendLine({"note", std::string(step.description) + " answered " +
                              AnswerWords(answer, text, context.MessageText())});
    }
    Cycles(context);
}

struct Timing {
    std::vector<double> microseconds;
};

// Calls each chosen operation with each of its values, first through the entry point directly,
// then through RovikIF on a living and on a released system. The direct call comes first because
// its result decides whether the same values may go through RovikIF at all.
void ScalarStage(ChildContext& context) {
    // Asked before the systems are created, so the skipped operations are reported even if a
    // creation fails.
    const std::vector<const VerifiedOperation*> operations = context.Operations(true);
    if (!CreateForStage(context, kCreated) || !CreateForStage(context, kReleased))
        return;
    // System 2 is created and then released, so the calls on it meet an id that once existed,
    // unlike 4242.
    Release(context, kReleased);
    constexpr int kTimedRepeats = 10;
    for (const VerifiedOperation* operation : operations) {
        Timing timing;
        // Null for an operation without a direct call. The direct step is then left out, and no
        // index is taken for it, since the null test stands before Announce.
        void* const entryPoint =
            operation->direct != nullptr ? context.EntryPoint(operation->entryPoint) : nullptr;
        for (const Call& call : CallsOf(*operation)) {
            if (context.Avoided(call))
                continue;
            const std::string line = ScriptLine(call);
            bool badBool = false;
            if (entryPoint != nullptr &&
                context.Announce(line + " (the entry point " + operation->entryPoint +
                                     " called directly, system 1)",
                                 line)) {
                char* text = nullptr;
                // RovikIF is not between the child and the module here, so an exception would
                // otherwise leave the stage and end the child.
                try {
                    const unsigned byte =
                        operation->direct(entryPoint, kCreated, call.value, call.flag, &text);
                    // The answer is read as a number because a bool holding, say, 2 has no defined
                    // meaning; as a byte it can be compared and reported.
                    if (byte > 1) {
                        badBool = true;
                        context.Finding("bool-answer", operation->name, line,
                                        std::string("the entry point ") + operation->entryPoint +
                                            " answered the byte " + std::to_string(byte) +
                                            ", neither false (0) nor true (1)",
                                        line + "\nexpect result=" + std::to_string(byte));
                    }
                } catch (...) {
                    // Uses the same name and key as the check after the call through RovikIF
                    // below, so an operation that raises on both ways is reported once, by this
                    // finding.
                    context.Finding("exception", operation->name, line,
                                    std::string("the entry point ") + operation->entryPoint +
                                        " raised a C++ exception",
                                    line + "\nexpect text~could not be properly initialized");
                }
            }
            // A bool of another value than 0 or 1 is not passed through RovikIF's code, where it
            // has no defined meaning.
            if (badBool)
                continue;
            for (const int system : {kCreated, kReleased}) {
                const bool created = system == kCreated;
                // The script for system 2 has to create and release it first, since scripts start
                // with system 1 only.
                const std::string script =
                    created ? line : "CreateSystem system=2\nReleaseSystem system=2\n" + line;
                const std::string where =
                    created ? " (system 1, created)" : " (system 2, released)";
                // On the living system the call is made 11 times to get timings; on the released
                // one a single call is enough, as it is not timed.
                const int repeats = created ? 1 + kTimedRepeats : 1;
                for (int repeat = 0; repeat < repeats; ++repeat) {
                    if (!context.Announce(line + where, script))
                        continue;
                    char* text = nullptr;
                    // The clock covers the call alone; announcing it writes and flushes a line,
                    // which would distort times of a few microseconds.
                    const auto start = std::chrono::steady_clock::now();
                    const long long result = operation->call(system, call.value, call.flag, &text);
                    const auto took = std::chrono::steady_clock::now() - start;
                    if (created)
                        timing.microseconds.push_back(
                            std::chrono::duration<double, std::micro>(took).count());
                    // On the released system the message text is not held against the module, so
                    // only the created one is checked.
                    if (created && text != nullptr && text == context.MessageText())
                        context.Finding(
                            "exception", operation->name, line + where,
                            "answered " + std::to_string(result) +
                                " with RovikIF's message text on a created system: the module "
                                "raised a C++ exception, which RovikIF keeps from the host",
                            line + "\nexpect text~could not be properly initialized");
                }
            }
        }
        // Empty when each call was avoided or passed over; t.size() - 1 would then wrap around.
        if (!timing.microseconds.empty()) {
            std::vector<double>& t = timing.microseconds;
            std::sort(t.begin(), t.end());
            const auto at = [&](double share) {
                // With 11 sorted times, the share 0.5 gives index 5, the middle one, and 0.99
                // gives 10.89, cut to 10, the last. The minimum keeps the index inside even for a
                // share of 1.
                return t[std::min(t.size() - 1, static_cast<std::size_t>(share * t.size()))];
            };
            SendLine({"time", operation->name, std::to_string(t.size()), Number(at(0.5)),
                      Number(at(0.99)), Number(t.back())});
        }
    }
    Release(context, kCreated);
}

// The text's length, when a NUL ends it within the limit; the limit otherwise.
std::size_t BoundedLength(const char* text) {
    // The limit is tested before the byte is read, so at most 64 KiB are touched. The text must
    // not be null.
    std::size_t length = 0;
    while (length < kTextLimit && text[length] != '\0')
        ++length;
    return length;
}

// Checks that an error text ends and that it keeps its content while other calls are made. The
// text of a call on system 1 is copied, the same call is made on system 3 and then from another
// thread, and the memory first handed out is compared with the copy after each.
void TextsStage(ChildContext& context) {
    const std::vector<const VerifiedOperation*> operations = context.Operations(false);
    if (!CreateForStage(context, kCreated) || !CreateForStage(context, kAnother))
        return;
    int checked = 0;
    for (const VerifiedOperation* operation : operations) {
        for (const Call& call : CallsOf(*operation)) {
            if (context.Avoided(call))
                continue;
            const std::string line = ScriptLine(call);
            if (!context.Announce(line + " (system 1)", line))
                continue;
            char* text = nullptr;
            operation->call(kCreated, call.value, call.flag, &text);
            if (!context.ModuleText(text))
                continue;
            // Reading is announced as a call of its own: a bad pointer crashes here and not in the
            // operation, and the parent can then name the right step.
            if (!context.Announce("reading the error text of " + line + " (system 1)", line))
                continue;
            ++checked;
            const std::size_t length = BoundedLength(text);
            // Reaching the limit means that no NUL stands in the first 65536 bytes, so the longest
            // text accepted has 65535 characters.
            if (length == kTextLimit) {
                context.Finding("text-unended", operation->name, line,
                                "the error text does not end within 64 KiB", line);
                continue;
            }
            // A copy, because text points to memory that the following calls may overwrite.
            const std::string kept(text, length);
            const auto unchanged = [&] {
                // The length is compared first, so memcmp runs only when both sides hold that many
                // bytes.
                return BoundedLength(text) == kept.size() &&
                       std::memcmp(text, kept.data(), kept.size()) == 0;
            };
            const std::string changedScript = "# the text of the first call, read again after "
                                              "the second, is not the one it handed out\n" +
                                              line + "\nCreateSystem system=3\n" + line;
            if (context.Announce(line + " (system 3, after the same call on system 1)",
                                 changedScript)) {
                char* other = nullptr;
                operation->call(kAnother, call.value, call.flag, &other);
                if (!unchanged()) {
                    context.Finding("text-changed", operation->name, line + " (system 1)",
                                    "its error text " + Quoted(kept.c_str()) + " read " +
                                        Quoted(std::string(text, BoundedLength(text)).c_str()) +
                                        " after the same call on system 3, before any other call "
                                        "on system 1",
                                    changedScript);
                    // The text no longer matches the copy, so the thread check would only report
                    // the same change again.
                    continue;
                }
            }
            if (context.Announce(line + " (system 1, from another thread)", line)) {
                // Joined at once, so the two threads' calls do not overlap: this tests whose
                // memory holds the text, not a race. The join also keeps the captured references
                // valid.
                std::thread([&] {
                    char* other = nullptr;
                    operation->call(kCreated, call.value, call.flag, &other);
                }).join();
                if (!unchanged())
                    context.Finding("text-changed-by-thread", operation->name, line + " (system 1)",
                                    "its error text " + Quoted(kept.c_str()) +
                                        " changed when another thread made the same call on "
                                        "system 1",
                                    line);
            }
        }
    }
    SendLine({"note", std::to_string(checked) + " error texts of the module read and kept"});
    Release(context, kCreated);
    Release(context, kAnother);
}

} // namespace

} // namespace verify

// Runs the one stage that the options name and ends the process, so it does not return to its
// caller. Another stage name runs nothing and just sends the end line.
int VerifyStage(const VerifyOptions& options) {
    verify::ChildContext context(options);
    if (context.Open()) {
        if (options.stage == "lifecycle")
            verify::LifecycleStage(context);
        else if (options.stage == "scalar")
            verify::ScalarStage(context);
        else if (options.stage == "texts")
            verify::TextsStage(context);
        else if (options.stage == "threads")
            verify::ThreadsStage(context);
    }
    verify::SendLine({"end"});
    // The module may hold threads that run on (a finding already): the process ends here
    // without running the destructors of statics that they might use.
    std::fflush(stdout);
    // The exit code is 0 whatever was found; the parent learns of findings from the lines.
    std::_Exit(0);
}

} // namespace rovik
