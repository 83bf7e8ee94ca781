// The main job end to end: zu-rt-host runs this build's kestrort.out on a fresh root of the default
// configuration, and the client program talks to it over a real loopback socket, both as a user
// runs them (under the emulator on the cross build). The engine listens on a free port (ZU_WENDO_PORT
// is 0 for this test), which its front end names on the console.
#include "platform/modulehost/HostProcess.h"
#include "support/ClientProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using hostprocess::HostProcess;
using hostprocess::InOrder;

int RunClient(const std::string& port, const std::string& args, std::string& output) {
    return testsupport::RunClientProgram(WENDOCLIENT_COMMAND, port, args, output);
}

// Runs the command until its output is the expected one, at most tries times a quarter second
// apart: what the engine does after it starts and after a write reaches it comes a little later.
int RunClientUntil(const std::string& port, const std::string& args, const std::string& expected, int tries,
                   std::string& output) {
    int status = RunClient(port, args, output);
    for (int round = 1; round < tries && output != expected; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        status = RunClient(port, args, output);
    }
    return status;
}

TEST(EngineSession, AClientBrowsesReadsAndWritesTheEngineOverLoopback) {
    const fs::path base = std::getenv("ZU_TEST_TMP");
    const fs::path work = base / "work";
    const fs::path tmp = base / "tmp";
    fs::remove_all(work);
    fs::remove_all(tmp);
    fs::create_directories(work);
    fs::create_directories(tmp);

    HostProcess host(work, tmp, {});
    std::string port;
    ASSERT_TRUE(host.readLine("wendo front end: listening on 127.0.0.1 port ", port)) << host.output;
    ASSERT_TRUE(host.readUntil("zu-rt-host: running, Ctrl-C stops\n")) << host.output;

    std::string output;
    // The processes register as the engine loads them after its start.
    EXPECT_EQ(0, RunClientUntil(port, "browse '\\\\127.0.0.1'", "System\nPlant\nUtility\n", 240, output));
    EXPECT_EQ("System\nPlant\nUtility\n", output);

    const struct {
        const char* args;
        int status;
        const char* output;
    } steps[] = {
        {"browse '\\\\127.0.0.1\\Plant'", 0, "LevelCopy\nMirror\nTank\n"},
        {"browse '\\\\127.0.0.1\\Plant\\Tank'", 0, "Label\nLevel\nPump\n"},
        // A memory tag before its first write holds no value; the write still reaches it.
        {"read '\\\\127.0.0.1\\Plant\\Tank\\Level'", 2, "wendoclient: no value (quality 0x40)\n"},
        {"write '\\\\127.0.0.1\\Plant\\Tank\\Level' 42.5", 0, ""},
        {"read '\\\\127.0.0.1\\Plant\\Tank\\Level'", 0, "42.5 0x0\n"},
        // The tag whose source is Level follows it.
        {"read '\\\\127.0.0.1\\Plant\\LevelCopy'", 0, "42.5 0x0\n"},
        {"write '\\\\127.0.0.1\\Plant\\Tank\\Label' 'tank one'", 0, ""},
        {"read '\\\\127.0.0.1\\Plant\\Tank\\Label'", 0, "tank one 0x0\n"},
        {"write '\\\\127.0.0.1\\Plant\\Tank\\Nothing' 1", 2, "wendoclient: no such variable\n"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.args);
        EXPECT_EQ(step.status, RunClientUntil(port, step.args, step.output, 20, output)) << output;
        EXPECT_EQ(step.output, output);
    }

    host.signal(SIGINT);
    EXPECT_EQ(0, host.finish()) << host.output;
    EXPECT_TRUE(
        InOrder(host.output, {"zu-rt-host: running, Ctrl-C stops\n", "zu-rt-host: stopping on SIGINT\n",
                              "ZU Fervane stopped.", "zu-rt-host: stopped; the clean-up took "}));
    EXPECT_TRUE(fs::is_empty(work));
}

} // namespace
