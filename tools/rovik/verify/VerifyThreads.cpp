// The threads stage of a verify child: --threads threads call the operations that only ask
// on systems of their own and on one they share, for --seconds, while another thread creates
// and releases systems of its own; every answer is compared with the same call's answer
// made alone. Each thread keeps its last calls where a watchdog reads them: a call that has
// not returned within the hang limit is reported with every thread's last calls and the
// seed, and the child ends there. The last calls are also sent to the parent every so often,
// so that a crash is reported with them.
#include "common/AnswerText.h"
#include "verify/VerifyChild.h"
#include "verify/VerifyProtocol.h"

#include "rovikif/rovikif.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace rovik {
namespace verify {

namespace {

// The shared system, the workers' own and the churn's have separate ids: worker t owns 100 + t and
// the churn uses 200 to 203, so they stay apart for up to 100 workers.
constexpr int kShared = 99;
constexpr int kOwnFrom = 100;
constexpr int kChurnFrom = 200;
constexpr int kChurnSystems = 4;
constexpr int kLastCalls = 4;
// Negative, so that neither can be taken for an index into calls_, which a slot stores in the same
// field.
constexpr int kCreateCall = -1;
constexpr int kReleaseCall = -2;

using Clock = std::chrono::steady_clock;

struct Answer {
    long long result = 0;
    // Empty for a null text, so an answer without a text differs from one with an empty text.
    std::optional<std::string> text;
    bool operator==(const Answer& other) const {
        return result == other.result && text == other.text;
    }
};

// Copies the characters, since the pointer may not hold the same text after a later call.
Answer Keep(long long result, const char* text) {
    return {result, text != nullptr ? std::optional<std::string>(text) : std::nullopt};
}

std::string Words(const Answer& answer) {
    return std::to_string(answer.result) +
           (answer.text ? ", error " + Quoted(answer.text->c_str()) : std::string());
}

// A thread's last calls, written by the thread and read by the watchdog.
struct Slot {
    // A ring: call number n, counted from 0, is stored at n % kLastCalls and overwrites the one
    // made four calls earlier.
    std::atomic<int> call[kLastCalls];
    std::atomic<int> system[kLastCalls];
    std::atomic<unsigned> made{0};
    std::atomic<long long> startedAt{-1}; // nanoseconds since the stage began; -1 between calls
    std::atomic<bool> done{false};
    Slot() {
        // A default-constructed atomic holds no defined value before C++20, so each entry is set
        // here.
        for (int i = 0; i < kLastCalls; ++i) {
            call[i] = 0;
            system[i] = 0;
        }
    }
};

// Run fills slots_ and alone_ before it starts the threads; from then on alone_ and calls_ are
// only read, which is why they need no lock. Slots are shared through atomics, and the differences
// through lock_.
class ThreadsRun {
  public:
    ThreadsRun(ChildContext& context, std::vector<Call> calls)
        : context_(context), calls_(std::move(calls)), began_(Clock::now()) {}

    std::string CallText(int call, int system) const {
        if (call == kCreateCall)
            return "CreateSystem (system " + std::to_string(system) + ")";
        if (call == kReleaseCall)
            return "ReleaseSystem (system " + std::to_string(system) + ")";
        return ScriptLine(calls_[static_cast<std::size_t>(call)]) + " on system " +
               std::to_string(system);
    }

    // Every thread's last calls, newest last, a line each.
    std::string LastCalls() const {
        std::string text;
        for (std::size_t t = 0; t < slots_.size(); ++t) {
            const Slot& slot = *slots_[t];
            const unsigned made = slot.made.load();
            text +=
                "thread " + std::to_string(t) + (t + 1 == slots_.size() ? " (churn)" : "") + ":";
            // With 6 calls made, first is 2 and the loop visits calls 2 to 5, at the ring's places
            // 2, 3, 0 and 1, which is oldest to newest.
            const unsigned first = made > kLastCalls ? made - kLastCalls : 0;
            if (made == 0)
                text += " no call yet";
            for (unsigned i = first; i < made; ++i) {
                const unsigned at = i % kLastCalls;
                text += (i == first ? " " : "; ") +
                        CallText(slot.call[at].load(), slot.system[at].load());
            }
            if (slot.startedAt.load() >= 0 && made > 0)
                text += " (not returned)";
            text += "\n";
        }
        return text;
    }

    // Counted from the construction on a steady clock, so it is not negative and -1 stays free to
    // mean that no call is running.
    long long Now() const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - began_).count();
    }

    // Called only by the thread that owns the slot. The count is raised last, so a reader that
    // sees the new count finds the call and its system already stored.
    void Begin(Slot& slot, int call, int system) {
        const unsigned at = slot.made.load() % kLastCalls;
        slot.call[at] = call;
        slot.system[at] = system;
        slot.startedAt = Now();
        slot.made.fetch_add(1);
    }

    void Differs(const std::string& call, const std::string& seen) {
        std::lock_guard<std::mutex> hold(lock_);
        // Keeps the first 8 different calls. For a call already recorded emplace answers false, so
        // its first answer stays and the last calls are not collected again.
        if (differences_.size() < 8 && differences_.emplace(call, seen).second)
            differencesLastCalls_.emplace(call, LastCalls());
    }

    void Run();

  private:
    void Worker(std::size_t index, std::uint64_t seed);
    void Churn();

    ChildContext& context_;
    std::vector<Call> calls_;
    Clock::time_point began_;
    std::vector<std::unique_ptr<Slot>> slots_;
    // The answers alone: by system, then by call.
    std::map<int, std::vector<Answer>> alone_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::map<std::string, std::string> differences_;
    std::map<std::string, std::string> differencesLastCalls_;
    std::uint64_t seed_ = 0;
};

void ThreadsRun::Worker(std::size_t index, std::uint64_t seed) {
    Slot& slot = *slots_[index];
    // Each worker gets a sequence of its own, which the same seed repeats; how the threads
    // interleave is not repeated by it.
    std::mt19937_64 random(seed + index);
    const int own = kOwnFrom + static_cast<int>(index);
    // Needs at least one call, since size() - 1 would wrap around on an empty list; ThreadsStage
    // returns before that.
    std::uniform_int_distribution<std::size_t> pick(0, calls_.size() - 1);
    while (!stop_.load()) {
        const std::size_t c = pick(random);
        // The lowest bit of a random number sends about half of the calls to the shared system.
        const int system = (random() & 1) != 0 ? own : kShared;
        const Call& call = calls_[c];
        Begin(slot, static_cast<int>(c), system);
        char* text = nullptr;
        const long long result = call.operation->call(system, call.value, call.flag, &text);
        // The text is copied before the slot is marked idle, so a reading that hangs is also seen
        // by the watchdog.
        const Answer answer = Keep(result, text);
        slot.startedAt = -1;
        // The answers alone were stored in the order of calls_, so the same index finds the
        // matching one. at() only looks up and never inserts, which matters with several threads
        // reading the map.
        const Answer& expected = alone_.at(system)[c];
        if (!(answer == expected))
            Differs(ScriptLine(call) + " on system " + std::to_string(system),
                    "answered " + Words(answer) + " while the threads ran, " + Words(expected) +
                        " alone");
    }
    slot.done = true;
}

void ThreadsRun::Churn() {
    Slot& slot = *slots_.back();
    const std::string& module = context_.Options().module;
    for (int round = 0; !stop_.load(); ++round) {
        // The ids go 200, 201, 202, 203 and then 200 again, so each is created anew after its
        // release.
        const int system = kChurnFrom + round % kChurnSystems;
        Begin(slot, kCreateCall, system);
        char* text = nullptr;
        const int created = CreateSystemFromPath(system, module.c_str(), nullptr, nullptr, &text);
        slot.startedAt = -1;
        if (created != 0 || text != nullptr) {
            Differs("CreateSystem (system " + std::to_string(system) + ")",
                    "answered " + AnswerWords(created, text, context_.MessageText()) +
                        " while the threads ran");
            // Nothing was created, so there is nothing to release; the next round tries the next
            // id.
            continue;
        }
        Begin(slot, kReleaseCall, system);
        text = nullptr;
        const int released = ReleaseSystem(system, &text);
        slot.startedAt = -1;
        if (released != system)
            Differs("ReleaseSystem (system " + std::to_string(system) + ")",
                    "answered " + AnswerWords(released, text, context_.MessageText()) +
                        " while the threads ran");
    }
    slot.done = true;
}

void ThreadsRun::Run() {
    const VerifyOptions& options = context_.Options();
    seed_ = options.seedGiven ? options.seed : std::random_device{}();
    // Sent before anything else, so that the seed is known even if the child crashes.
    SendLine({"seed", std::to_string(seed_)});
    const int threads = options.threads;
    std::vector<int> systems{kShared};
    for (int t = 0; t < threads; ++t)
        systems.push_back(kOwnFrom + t);
    for (const int system : systems) {
        char* text = nullptr;
        context_.AnnounceSetUp("CreateSystem (system " + std::to_string(system) + ")", "");
        const int created =
            CreateSystemFromPath(system, options.module.c_str(), nullptr, nullptr, &text);
        if (created != 0 || text != nullptr) {
            context_.Finding("creation-fails", "",
                             "CreateSystem (system " + std::to_string(system) + ")",
                             "answered " + AnswerWords(created, text, context_.MessageText()), "");
            // Systems created before this one are not released, as the process ends after the
            // stage.
            return;
        }
    }
    // The answers alone, one call at a time.
    for (const int system : systems) {
        // Recorded for each system separately, because an answer may depend on the system it is
        // asked of.
        std::vector<Answer>& answers = alone_[system];
        for (const Call& call : calls_) {
            context_.AnnounceSetUp(
                ScriptLine(call) + " on system " + std::to_string(system) + ", alone", "");
            char* text = nullptr;
            const long long result = call.operation->call(system, call.value, call.flag, &text);
            answers.push_back(Keep(result, text));
        }
    }
    // One slot more than there are workers: the last is the churn's. All are made before the first
    // thread starts, since growing the vector later would move what the threads read.
    for (int t = 0; t <= threads; ++t)
        slots_.push_back(std::make_unique<Slot>());
    // From here on many calls run at once, so a crash is announced under this common name and
    // explained by the last lines.
    SendLine({"call", "-1", "the threads' calls", ""});
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([this, t] { Worker(static_cast<std::size_t>(t), seed_); });
    running.emplace_back([this] { Churn(); });

    const long long hangLimit = static_cast<long long>(options.hangLimit * 1e9);
    const long long end = static_cast<long long>(options.seconds * 1e9);
    long long lastReport = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Taken before the start times are read: a call that begins in between gives a negative
        // difference and is not mistaken for a hang.
        const long long now = Now();
        for (std::size_t t = 0; t < slots_.size(); ++t) {
            const long long started = slots_[t]->startedAt.load();
            if (started >= 0 && now - started > hangLimit) {
                const Slot& slot = *slots_[t];
                // The place of the newest call: with 6 made, (6 + 4 - 1) % 4 is 1, where Begin
                // stored the sixth.
                const unsigned at = (slot.made.load() + kLastCalls - 1) % kLastCalls;
                SendLine({"finding", "hang",
                          "thread " + std::to_string(t) + ": " +
                              CallText(slot.call[at].load(), slot.system[at].load()),
                          "the call has not returned after " + std::to_string(options.hangLimit) +
                              " s; no stack is taken of it (the platform layer gives none)",
                          "", LastCalls(), std::to_string(seed_)});
                SendLine({"end"});
                std::fflush(stdout);
                // A thread that hangs cannot be joined, so the process is ended here instead of
                // returning to VerifyStage.
                std::_Exit(0);
            }
        }
        if (now - lastReport > 200'000'000) {
            SendLine({"last", LastCalls()});
            lastReport = now;
        }
        // The loop goes on after the stop until each slot is done, so a call that hangs at the
        // very end is still caught. Only then are the joins below sure not to block on a call.
        if (now > end)
            stop_ = true;
        bool allDone = stop_.load();
        for (const auto& slot : slots_)
            allDone = allDone && slot->done.load();
        if (allDone)
            break;
    }
    for (std::thread& thread : running)
        thread.join();
    // The threads have been joined, so the maps are read without the lock.
    for (const auto& [call, seen] : differences_)
        SendLine({"finding", "differs", call, seen, "", differencesLastCalls_[call],
                  std::to_string(seed_)});
    for (const int system : systems) {
        char* text = nullptr;
        context_.AnnounceSetUp("ReleaseSystem (system " + std::to_string(system) + ")", "");
        ReleaseSystem(system, &text);
    }
}

} // namespace

void ThreadsStage(ChildContext& context) {
    std::vector<Call> calls;
    for (const VerifiedOperation* operation : context.Operations(false)) {
        // Operations lets acting ones through with --acts or on the simulator, so they have to be
        // sorted out again here.
        if (operation->acts)
            continue;
        for (const Call& call : CallsOf(*operation)) {
            if (!context.Avoided(call))
                calls.push_back(call);
        }
    }
    if (calls.empty()) {
        SendLine({"note", "the module exports no operation that only asks: the threads only "
                          "create and release systems"});
    }
    SendLine({"note", "the threads call the operations that only ask; those that act are left "
                      "out, since their effects would change the answers compared"});
    if (calls.empty())
        return;
    ThreadsRun run(context, std::move(calls));
    run.Run();
}

} // namespace verify
} // namespace rovik
