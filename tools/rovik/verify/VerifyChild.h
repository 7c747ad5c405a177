// What every stage of a verify child shares: the module loaded by verify itself (so that its
// code stays mapped however RovikIF loads and unloads it), what it exports, RovikIF's own
// message text, and the numbering of the calls that the parent names a crash or a hang by.
#pragma once

#include "verify/Verify.h"
#include "verify/VerifyOperations.h"

#include "platform/modules.h"

#include <set>
#include <string>
#include <vector>

namespace rovik {
namespace verify {

class ChildContext {
  public:
    explicit ChildContext(const VerifyOptions& options) : options_(options) {}
    // Reads the module's exports and loads it; false (and a finding sent) when it cannot.
    bool Open();

    const VerifyOptions& Options() const { return options_; }
    bool IsSimulator() const { return simulator_; }
    bool Exports(const char* name) const;
    void* EntryPoint(const char* name) const;
    // RovikIF's message text, as its failed creations hand it out.
    const char* MessageText() const { return messageText_; }
    // Whether the call crashed or hung an earlier stage (it is not made again).
    bool Avoided(const Call& call) const;
    // A text the module handed back, not one of RovikIF's own.
    bool ModuleText(const char* text) const { return text != nullptr && text != messageText_; }

    // The operations the stage calls, in order; with `report`, a "skipped" line for each
    // left out and why.
    std::vector<const VerifiedOperation*> Operations(bool report) const;

    // Announces the next call to the parent: false when it is one to pass over (a resumed
    // child), which is then not made. A stage's set-up (its systems' creations and releases)
    // is made by every child of the stage and is never passed over.
    bool Announce(const std::string& description, const std::string& script);
    void AnnounceSetUp(const std::string& description, const std::string& script);
    // A finding, sent once per name and key (an operation, or "").
    void Finding(const std::string& name, const std::string& key, const std::string& call,
                 const std::string& seen, const std::string& script);

  private:
    const VerifyOptions& options_;
    VEKO_KALM::platform::ModuleHandle handle_ = nullptr;
    std::vector<std::string> exports_;
    bool simulator_ = false;
    const char* messageText_ = nullptr;
    long callIndex_ = 0;
    std::string failedCall_; // the call a resumed child goes on after, made no more
    std::set<std::string> found_;
};

// The threads stage.
void ThreadsStage(ChildContext& context);

// "R" or "R, error "text"" for a report.
std::string AnswerWords(long long result, const char* text, const char* messageText);

} // namespace verify
} // namespace rovik
