// Runs the client program wendoclient as a user does, through the shell (under the emulator on
// the cross build: WENDOCLIENT_COMMAND names it so), against the front end on the port given.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

// The program's output (both streams) and its exit status; -1 when it could not run or was killed.
inline int RunClientProgram(const std::string& command, const std::string& port, const std::string& args,
                            std::string& output) {
    const std::string line = "ZU_WENDO_PORT=" + port + " " + command + " " + args + " 2>&1";
    output.clear();
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport
