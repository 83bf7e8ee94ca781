// The controller's file system on a development host.
//
// Absolute controller paths ("/zu-rt.ini", "/c/zu-rt/system/...") are mapped under a
// root folder: $ZU_RT_ROOT when set, else the project's default folder. Only the
// narrow path handed to a system call is mapped; paths the system builds, returns or
// stores stay controller paths. On the controller itself this is the identity.
// Safe to call from static initialisers: it keeps no state of its own.
#pragma once

#include <string>

// The host path that stands for a controller path; relative paths are unchanged.
std::string zuRtHostPath(const char* controllerPath);

// The root folder in use (without a trailing slash).
std::string zuRtRoot();
