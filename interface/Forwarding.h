// The one dispatch path shared by the forwarded exports: find the system's entry, answer
// for a system without a module, look the entry point up by name, call it.
#pragma once

#include "CallTrace.h"
#include "CompilerMacros.h"
#include "EntityRegistry.h"
#include "ErrorText.h"
#include "ExportBoundary.h"
#include "NotLoaded.h"

#include "OperationList.h"

#include <cstdint>

namespace rovikif {

using VEKO_KALM::platform::EntryPointName;

// The entry point as its published type, looked up afresh by name; null when the module
// lacks it.
template <typename EntryPoint>
EntryPoint Lookup(VEKO_KALM::uDll& entity, const EntryPointName& name) {
    return reinterpret_cast<EntryPoint>(entity.GetFunction(name));
}

// The same for an entry point tried first, whose absence another one makes good: its
// absence is recorded nowhere.
template <typename EntryPoint>
EntryPoint LookupPreferred(const VEKO_KALM::uDll& entity, const EntryPointName& name) {
    return reinterpret_cast<EntryPoint>(entity.FindFunction(name));
}

// Runs call(entity) for the module the guard holds, or answers with notLoaded for a system
// without one.
template <typename Result, typename Call>
Result DispatchUnguarded(const CallGuard& guard, NotLoaded<Result> notLoaded, char** errorText,
                         Call&& call) {
    VEKO_KALM::uDll* entity = guard.Entity();
    if (entity == nullptr) {
        if (notLoaded.handsOutErrorText)
            *errorText = ErrorText;
        return notLoaded.result;
    }
    return call(*entity);
}

// The export's whole body: the error text cleared, then the dispatch. The guard outlives the
// boundary's handler, so that an exception the module raised is handled while its module
// is still loaded.
template <typename Result, typename Call>
Result Dispatch(const char* exportName, SystemId systemId, NotLoaded<Result> notLoaded,
                char** errorText, Call&& call) {
    *errorText = nullptr;
    const CallGuard guard(systemId);
    return GuardExport(exportName, errorText, notLoaded.result, [&]() -> Result {
        return DispatchUnguarded(guard, notLoaded, errorText, call);
    });
}

// The call of the named entry point with the arguments given and the host's error text; a
// missing entry point gives 0 (false). The module's result is converted to the export's
// result type, so a 32-bit result widens with its sign.
template <typename EntryPoint, typename Result, typename... Args>
auto CallEntryPoint(const EntryPointName& entryPointName, char** errorText, Args... passedOn) {
    return [=, &entryPointName](VEKO_KALM::uDll& entity) -> Result {
        const EntryPoint entryPoint = Lookup<EntryPoint>(entity, entryPointName);
        if (entryPoint == nullptr)
            return Result{};
        return static_cast<Result>(entryPoint(passedOn..., errorText));
    };
}

// The same, for a traced call: how it was answered goes to the outcome.
template <typename EntryPoint, typename Result, typename... Args>
auto CallEntryPointTraced(const EntryPointName& entryPointName, char** errorText,
                          CallOutcome& outcome, Args... passedOn) {
    return [=, &entryPointName, &outcome](VEKO_KALM::uDll& entity) -> Result {
        const EntryPoint entryPoint = Lookup<EntryPoint>(entity, entryPointName);
        if (entryPoint == nullptr) {
            outcome = {Answered::kMissing, entryPointName.name};
            return Result{};
        }
        outcome.answered = Answered::kModule;
        return static_cast<Result>(entryPoint(passedOn..., errorText));
    };
}

// A forwarded call with the call trace on: the call, then its record. Out of line, so that the
// untraced path of every export stays as it was.
template <typename EntryPoint, typename Result, typename TraceArguments, typename... Args>
ROVIKIF_COLD Result ForwardTraced(const char* exportName, SystemId systemId,
                                  const EntryPointName& entryPointName, NotLoaded<Result> notLoaded,
                                  char** errorText, TraceArguments&& traceArguments,
                                  Args... passedOn) {
    TracedCall traced(exportName);
    CallOutcome outcome;
    const Result result = Dispatch(
        exportName, systemId, notLoaded, errorText,
        CallEntryPointTraced<EntryPoint, Result>(entryPointName, errorText, outcome, passedOn...));
    traceArguments(traced);
    traced.Finish(systemId, static_cast<long long>(result), outcome, *errorText);
    return result;
}

template <typename EntryPoint, typename Result, typename... Args>
Result Forward(const char* exportName, SystemId systemId, const EntryPointName& entryPointName,
               NotLoaded<Result> notLoaded, char** errorText, Args... passedOn) {
    return Dispatch(exportName, systemId, notLoaded, errorText,
                    CallEntryPoint<EntryPoint, Result>(entryPointName, errorText, passedOn...));
}

} // namespace rovikif

// The arguments of a traced call, by the names of its row; the trace never decides what a
// call answers, so a failure to write them is dropped.
#define ROVIKIF_TRACE_ONE_ARGUMENT(type, name) traced.Argument(#name, name)
#define ROVIKIF_TRACE_ARGUMENTS(Parameters)                                                        \
    try {                                                                                          \
        (ROVIKIF_PP_MAP(ROVIKIF_TRACE_ONE_ARGUMENT, ROVIKIF_PP_UNPAREN Parameters));               \
    } catch (...) {                                                                                \
    }
