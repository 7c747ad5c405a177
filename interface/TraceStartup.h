// Tracing set-up that precedes every system creation.
#pragma once

namespace rovikif {

// Never raises: whatever fails in the set-up is discarded.
void RunTraceStartup() noexcept;

} // namespace rovikif
