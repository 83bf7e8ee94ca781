// Runs the protocol client program (the command the test is built with, WENDOCLIENT_COMMAND,
// under the emulator on the cross build) against a port of this machine: its output, both
// streams, and its exit status (-1 when it did not exit).
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace testsupport {

inline int RunClientProgram(std::uint16_t port, const std::string& args, std::string& output) {
    const std::string command =
        "ZU_WENDO_PORT=" + std::to_string(port) + " " + WENDOCLIENT_COMMAND + " " + args + " 2>&1";
    output.clear();
    FILE* pipe = ::popen(command.c_str(), "r");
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
