// The simulator's error texts. They are constants so that a text handed to the host stays
// readable after the call, whatever the host does next.
#pragma once

namespace rovik_sim::texts {

constexpr const char* kNoSystem = "simulator: no such system (it was never created, or released)";
constexpr const char* kOutOfMemory = "simulator: out of memory";
constexpr const char* kNullJob = "simulator: the job is a null pointer";
constexpr const char* kNullValue = "simulator: the value is a null pointer";
constexpr const char* kNullMacro = "simulator: the macro is a null pointer";
constexpr const char* kNullMask = "simulator: the mask is a null pointer";
constexpr const char* kJobNumber = "simulator: a job number must be positive";
constexpr const char* kUnknownKind = "simulator: unknown job kind (1 break, 2 watch, 3 count)";
constexpr const char* kBreakNeedsProgramComparator =
    "simulator: a break job needs a program-address comparator (0-1)";
constexpr const char* kWatchNeedsDataComparator =
    "simulator: a watch job needs a data comparator (2-3)";
constexpr const char* kComparatorRange = "simulator: comparator index out of range (0-3)";
constexpr const char* kCounterRange = "simulator: counter index out of range (0-2)";
constexpr const char* kTimerRange = "simulator: timer index out of range (0-1)";
constexpr const char* kUnitRange = "simulator: unit out of range (0-6)";
constexpr const char* kPinRange = "simulator: emulation pin out of range (0-1)";
constexpr const char* kPartRange = "simulator: part must be 0 (whole), 1 (low) or 2 (high)";
constexpr const char* kSelectorRange = "simulator: unknown state selector";
constexpr const char* kAccessRange =
    "simulator: a watch needs access 1 (read), 2 (write) or 3 (any)";
constexpr const char* kAccessKindRange = "simulator: an access is 1 (read) or 2 (write)";
constexpr const char* kCountZero = "simulator: a count job needs a count of at least 1";
constexpr const char* kComparatorInUse = "simulator: the comparator holds a job already";
constexpr const char* kCounterInUse = "simulator: the counter holds a job already";
constexpr const char* kNoFreeComparator = "simulator: no free comparator of that kind";
constexpr const char* kUnitFree = "simulator: the unit holds no job";
constexpr const char* kPinReserved = "simulator: the emulation pin is reserved already";
constexpr const char* kPinNotReserved = "simulator: the emulation pin is not reserved";
constexpr const char* kCountersWhileRunning =
    "simulator: counters cannot be read while the target runs";
constexpr const char* kAccessPending = "simulator: an access is pending already";

} // namespace rovik_sim::texts
