// The creation that failed because RovikIF did not find CreateSystem.
#include "host/CreationFailure.h"

#include "common/AnswerText.h"

namespace rovik {

namespace {

// The line RovikIF adds to its message text when its look-up by name finds no CreateSystem
// in a loaded module (interface/ErrorText.cpp): the only sign of it that the host gets.
constexpr char kNoCreateSystemLine[] = "GetProcAddress() failed for CreateSystem.";

} // namespace

std::string CreateSystemNotFound(const std::string& errorText, const std::string& fileReason) {
    if (errorText.find(kNoCreateSystemLine) == std::string::npos)
        return "";
    const std::string why = fileReason.empty()
                                ? "its look-up by name answered " + Quoted(kNoCreateSystemLine)
                                : fileReason;
    return "RovikIF did not find CreateSystem in it: " + why;
}

} // namespace rovik
