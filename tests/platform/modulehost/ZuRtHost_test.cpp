// zu-rt-host run as a user runs it: a child process (under the emulator on the cross build) whose
// console the test reads. Each case gives it an empty working folder and a temporary folder of its
// own, so that anything written outside the root it names shows up there.
#include "platform/modulehost/HostProcess.h"
#include "zuRtHost.h"
#include "zuRtHostBuild.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using hostprocess::HostProcess;
using hostprocess::InOrder;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file below a folder with its contents.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        files[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? ReadText(e.path()) : "<folder>";
    }
    return files;
}

// The lines of the output that begin with the prefix.
std::vector<std::string> LinesStarting(const std::string& output, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The root the host names in its first line.
std::string RootOf(const std::string& output) {
    const std::string key = "zu-rt-host: root ";
    const std::size_t at = output.find(key);
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t begin = at + key.size();
    return output.substr(begin, output.find(' ', begin) - begin);
}

class ZuRtHost : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path base = std::getenv("ZU_TEST_TMP");
        m_case = base / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_case);
        fs::create_directories(work());
        fs::create_directories(tmp());
        m_runtimeBefore = Snapshot(ZU_RT_HOST_RUNTIME);
    }
    void TearDown() override {
        // The checkout's runtime/ folder is only ever copied, and nothing lands in the working folder.
        EXPECT_EQ(m_runtimeBefore, Snapshot(ZU_RT_HOST_RUNTIME));
        EXPECT_TRUE(fs::is_empty(work()));
    }
    fs::path work() const { return m_case / "work"; }
    fs::path tmp() const { return m_case / "tmp"; }

    fs::path m_case;
    std::map<std::string, std::string> m_runtimeBefore;
};

const std::vector<std::string> k_ProbeVersions = {
    "zu-rt-host: version nZUVersion_CompanyName=Probe",
    "zu-rt-host: version nZUVersion_LegalNotice=None",
    "zu-rt-host: version nZUVersion_ProductName=PROBE",
    "zu-rt-host: version nZUVersion_OriginalFilename=probe.out",
    "zu-rt-host: version nZUVersion_FileDescription=Probe",
    "zu-rt-host: version nZUVersion_ProductVersion=0.0.0d0",
    "zu-rt-host: version nZUVersion_FileVersion=0.0.0d0",
    "zu-rt-host: version nZUVersion_InternalName=PROBE 0.0.0d0",
    "zu-rt-host: version nZUVersion_Comments=test module",
};

TEST_F(ZuRtHost, FreshRootThenTheSameRootAgain) {
    HostProcess first(work(), tmp(), {"--seconds", "1", "--module", ZU_PROBE_MODULE});
    ASSERT_EQ(0, first.finish()) << first.output;
    const std::string root = RootOf(first.output);
    ASSERT_FALSE(root.empty()) << first.output;

    std::vector<std::string> expected = {"zu-rt-host: root " + root + " (fresh",
                                         std::string("zu-rt-host: module ") + ZU_PROBE_MODULE,
                                         "probe: loaded, root " + root + "\n"};
    expected.insert(expected.end(), k_ProbeVersions.begin(), k_ProbeVersions.end());
    const std::vector<std::string> run = {"zu-rt-host: starting the module\n", "probe: started\n",
                                          "zu-rt-host: running, Ctrl-C stops\n"};
    expected.insert(expected.end(), run.begin(), run.end());
    expected.push_back("zu-rt-host: stopping after 1 s\n");
    expected.push_back("probe: stopped\n");
    expected.push_back("zu-rt-host: stopped; the clean-up took ");
    EXPECT_TRUE(InOrder(first.output, expected));
    EXPECT_EQ(13u + 2u, LinesStarting(first.output, "zu-rt-host: ").size()) << first.output;

    // The root is the one new thing in the temporary folder: the runtime folder's files, the INI
    // file showing every event and release assertion, and what the module wrote.
    ASSERT_EQ(fs::path(root).parent_path(), tmp());
    EXPECT_EQ(1, std::distance(fs::directory_iterator(tmp()), fs::directory_iterator()));
    std::map<std::string, std::string> inRoot = Snapshot(root);
    EXPECT_EQ("started\n", inRoot["probe.log"]);
    const std::string ini = inRoot["zu-rt.ini"];
    EXPECT_NE(std::string::npos, ini.find("\nShowEvents=2\n")) << ini;
    EXPECT_NE(std::string::npos, ini.find("\nShowReleaseAsserts=True\n")) << ini;
    // Only the two keys changed, the rest byte for byte.
    EXPECT_EQ(zurthost::SetIniValues(m_runtimeBefore["zu-rt.ini"], "ZFV",
                                     {{"ShowEvents", "2"}, {"ShowReleaseAsserts", "True"}}),
              ini);
    inRoot.erase("probe.log");
    inRoot.erase("zu-rt.ini");
    std::map<std::string, std::string> copied = m_runtimeBefore;
    copied.erase("zu-rt.ini");
    // And the modules the build keeps for every fresh root, each at its controller path.
    const zurthost::RootModule rootModules[] = {ZU_RT_HOST_ROOT_MODULES{"", ""}};
    for (const zurthost::RootModule& m : rootModules) {
        if (m.file.empty()) {
            continue;
        }
        fs::path at = fs::path(m.controllerPath).relative_path();
        copied[at.string()] = ReadText(m.file);
        for (at = at.parent_path(); !at.empty(); at = at.parent_path()) {
            copied[at.string()] = "<folder>";
        }
    }
    EXPECT_EQ(copied, inRoot);

    // Again on that root, used as it stands: what the first run saved is there, nothing is added.
    HostProcess second(work(), tmp(), {"--root", root, "--seconds", "0", "--module", ZU_PROBE_MODULE});
    ASSERT_EQ(0, second.finish()) << second.output;
    expected[0] = "zu-rt-host: root " + root + " (as it stands)\n";
    expected[expected.size() - 3] = "zu-rt-host: stopping after 0 s\n";
    EXPECT_TRUE(InOrder(second.output, expected));
    EXPECT_EQ("started\nstarted\n", ReadText(fs::path(root) / "probe.log"));
    EXPECT_EQ(ini, ReadText(fs::path(root) / "zu-rt.ini"));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(tmp()), fs::directory_iterator()));
}

TEST_F(ZuRtHost, RefusedRunsSayWhy) {
    const std::string notAModule = (tmp() / "text.out").string();
    std::ofstream(notAModule) << "not a module\n";
    const std::string missing = (tmp() / "missing.out").string();
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string reason;
    };
    const Case cases[] = {
        {{"--module", missing}, 1, "zu-rt-host: error: cannot load the module " + missing + ": No such file"},
        {{"--module", notAModule}, 1, "zu-rt-host: error: cannot load the module " + notAModule},
        {{"--module", ZU_NOINIT_MODULE},
         1,
         std::string("zu-rt-host: error: the module ") + ZU_NOINIT_MODULE +
             " has no kestrort_StartupLibraryInit"},
        {{"--root", missing, "--module", ZU_PROBE_MODULE},
         1,
         "error: the root " + missing + " is not a folder"},
        {{"--seconds", "-1", "--module", ZU_PROBE_MODULE}, 2, "error: --seconds takes a whole number"},
        {{"--seconds", "4294967296", "--module", ZU_PROBE_MODULE},
         2,
         "error: --seconds takes a whole number"},
        {{"--seconds"}, 2, "error: --seconds needs a value"},
        {{"--verbose"}, 2, "error: unknown argument \"--verbose\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        HostProcess host(work(), tmp(), c.args);
        EXPECT_EQ(c.exit, host.finish()) << host.output;
        EXPECT_NE(std::string::npos, host.output.find(c.reason)) << host.output;
        // Nothing was started, and no module wrote into any root.
        EXPECT_EQ(std::string::npos, host.output.find("starting the module")) << host.output;
        for (const auto& e : fs::directory_iterator(tmp())) {
            EXPECT_FALSE(fs::exists(e.path() / "probe.log")) << e.path();
        }
    }
}

TEST_F(ZuRtHost, StopSignalsEndTheRunCleanly) {
    const struct {
        int number;
        const char* name;
    } signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
    for (const auto& s : signals) {
        SCOPED_TRACE(s.name);
        HostProcess host(work(), tmp(), {"--module", ZU_PROBE_MODULE});
        ASSERT_TRUE(host.readUntil("zu-rt-host: running, Ctrl-C stops\n")) << host.output;
        host.signal(s.number);
        EXPECT_EQ(0, host.finish()) << host.output;
        EXPECT_TRUE(InOrder(host.output, {"zu-rt-host: running, Ctrl-C stops\n",
                                          std::string("zu-rt-host: stopping on ") + s.name + "\n",
                                          "probe: stopped\n", "zu-rt-host: stopped; the clean-up took "}));
    }
}

#ifdef ZU_RT_HOST_HAS_KESTRORT
// The engine itself, loaded from this build's kestrort.out on a fresh root and then on that root
// again: its version record and its own start and stop events between the host's lines; then
// stopped by SIGINT.
TEST_F(ZuRtHost, TheEngineStartsAndStops) {
    std::string root;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "fresh root" : "the same root");
        std::vector<std::string> args = {"--seconds", "1"};
        if (run == 1) {
            args.insert(args.end(), {"--root", root});
        }
        HostProcess host(work(), tmp(), args);
        ASSERT_EQ(0, host.finish()) << host.output;
        root = RootOf(host.output);
        const std::vector<std::string> versions = LinesStarting(host.output, "zu-rt-host: version ");
        const char* const keys[] = {"CompanyName=",
                                    "LegalNotice=",
                                    "ProductName=KESTRORT",
                                    "OriginalFilename=kestrort.out",
                                    "FileDescription=ZU Fervane",
                                    "ProductVersion=",
                                    "FileVersion=",
                                    "InternalName=KESTRORT ",
                                    "Comments="};
        ASSERT_EQ(9u, versions.size()) << host.output;
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(0u, versions[i].find(std::string("zu-rt-host: version nZUVersion_") + keys[i]))
                << versions[i];
        }
        EXPECT_TRUE(InOrder(host.output,
                            {"zu-rt-host: root ", "zu-rt-host: module ", "kestrort.out\n",
                             "zu-rt-host: version nZUVersion_Comments=", "zu-rt-host: starting the module\n",
                             "ZU Fervane started.", "zu-rt-host: stopping after 1 s\n", "ZU Fervane stopped.",
                             "zu-rt-host: stopped; the clean-up took "}));
        EXPECT_TRUE(InOrder(host.output, {"zu-rt-host: running, Ctrl-C stops\n", "zu-rt-host: stopping"}));
    }
    // Ctrl-C while the engine runs, on that root once more.
    HostProcess host(work(), tmp(), {"--root", root});
    ASSERT_TRUE(host.readUntil("ZU Fervane started.")) << host.output;
    host.signal(SIGINT);
    EXPECT_EQ(0, host.finish()) << host.output;
    EXPECT_TRUE(InOrder(host.output, {"ZU Fervane started.", "zu-rt-host: stopping on SIGINT\n",
                                      "ZU Fervane stopped.", "zu-rt-host: stopped; the clean-up took "}));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(tmp()), fs::directory_iterator()));
}
#endif

} // namespace
