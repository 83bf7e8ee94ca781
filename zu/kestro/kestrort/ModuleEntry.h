// What the controller's module loader finds in the module by plain name: the start-up function,
// called once the module is loaded, the clean-up function, called before it is unloaded, and the
// version record. None of them lets an exception out.
#pragma once

extern "C" {
// Starts the message thread and returns as soon as it exists, before the engine is built. A
// thread that cannot be started is reported; the module then holds no thread.
void kestrort_StartupLibraryInit();
// Stops the message thread and returns once the engine is destroyed and the thread has ended.
// Does nothing when no thread was started.
void kestrort_StartupLibraryCleanup();
// The version record: nine "nZUVersion_<key>=<value>" texts and a null pointer, at one address.
char** nZUVersion_KESTRORT_getVersionStringArray();
}
