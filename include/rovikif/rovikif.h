// The C interface of RovikIF for debugger hosts.
//
// A host names each target system by an integer id, creates it with CreateSystem from the
// path of the system's entity module, and then calls the operations below; RovikIF passes
// each one to the module's entry point of the same purpose. Every function takes, as its
// last argument, the host's error-text out-parameter: null on return, the address of
// RovikIF's own message text (valid until the next CreateSystem), or a text the entity
// module stored.
//
// The functions are not thread-safe: call them from one thread at a time.
#ifndef ROVIKIF_H
#define ROVIKIF_H

#include "rovikif/rovikif_export.h"

#include <string>

extern "C" {

// Loads the entity module at modulePath for the system and calls its CreateSystem with the
// id and the two host values. Returns 1 when the module cannot be loaded or has no
// CreateSystem (error text: RovikIF's message), otherwise the module's result; when the
// module reports an error text, the module is unloaded again and the host sees RovikIF's
// message instead.
ROVIKIF_API int CreateSystem(int systemId, const std::string& modulePath, void* hostData1,
                             void* hostData2, char** errorText);

// Calls the module's ReleaseSystem, unloads the module and forgets the system. Returns 1
// when no module is loaded for the system (error text: RovikIF's message), 0 when the
// module has no ReleaseSystem (the system stays created), the module's result when it is
// negative, and otherwise the system id. A text the module reports is copied into RovikIF's
// message text before the module is unloaded.
ROVIKIF_API int ReleaseSystem(int systemId, char** errorText);

} // extern "C"

#endif // ROVIKIF_H
