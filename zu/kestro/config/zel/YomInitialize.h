// The loader of the storage service's modules, zelutils.out and zel.out.
//
// Loads both on first use, resolves their eight entry points by name in the system symbol
// table, initialises the service with a count of users (at most 1000000) and unloads the
// modules after the last finalisation. Any thread may call these; one mutex serialises them.
// No exception leaves them: failures are statuses.
#pragma once

#include "zel.h"

#include <cstddef>
#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

// The status of zelInitialize on the call that initialises, else 0.
std::int32_t YomInitialize();
// The status of zelFinalize on the call that finalises, 0 on other calls, 0x80004005 when the
// service is not initialised.
std::int32_t YomUninitialize();
// The configuration interface, or null; *status set when status is not null: 0x80004003 for a
// null request, 0x80004005 without the entry point or when the service answers success
// without an interface, else the service's own status.
IzelStorage* YomGetConfigurationEx(const void* request, std::int32_t* status);
// Releases memory that the service handed out; nothing when zelFree is not there.
void YomFree(void* memory);

void initYomInstallPath();
void loadYomLibraries();
void unloadYomLibraries();

// The path of a module in the install directory: the directory, a '/' unless it ends in one,
// then the name. False, with out emptied, when it does not fit in size bytes with its end.
bool JoinYomModulePath(char* out, std::size_t size, const char* directory, const char* name);

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
