// Why a creation through RovikIF failed, in the words that check's verdict and run's message
// share.
#pragma once

#include <string>

namespace rovik {

// For a creation that RovikIF answered 1 with its message text: when the text says that
// RovikIF did not find CreateSystem in the module (its line "GetProcAddress() failed for
// CreateSystem."), "RovikIF did not find CreateSystem in it: " and why, which is the file
// reader's reason when it has one (fileReason) and the look-up's answer otherwise. Empty when
// the text says no such thing: RovikIF found CreateSystem, and the module's failed.
std::string CreateSystemNotFound(const std::string& errorText, const std::string& fileReason);

} // namespace rovik
