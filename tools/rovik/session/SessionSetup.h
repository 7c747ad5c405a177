// How every session of rovik begins and ends: the system created, the log file reported; the
// reason it stopped said and every system released.
#pragma once

namespace rovik {

struct Options;
class Session;

// The opening of every session: the module named, the system created, the log file
// reported. False (with a message) when the system cannot be created.
bool OpenSession(const Options& options, Session& session);
// The ending of every session: says so when an interrupt or a request to end stopped it
// (the exit status becomes 130, or 128 + the signal's number), and releases every system.
// Answers the exit status.
int EndSession(Session& session, int status);

} // namespace rovik
