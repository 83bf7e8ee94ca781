/*
 * Tests the runtime's socket front end over loopback TCP, with an external client program for
 * whole commands and a raw socket for single frames. A request goes in at the bound port, passes
 * through the runtime and ends in the fake process and fake environment, whose records the tests
 * then check. The fakes are registered before the socket layer starts and withdrawn after it has
 * stopped. The environment's records are filled by runtime threads, so these tests read them under
 * its mutex.
 */
#include "WendoFrame.h"
#include "platform/protocolruntime/RuntimeFakes.h"
#include "support/ClientProgram.h"
#include "wendoRuntimeTest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

using runtimefakes::Environment;
using runtimefakes::Process;

namespace {

// Runs the client program against our port; its output and exit status.
int RunClient(const std::string& args, std::string& output) {
    return testsupport::RunClientProgram(WENDOCLIENT_COMMAND, std::to_string(wendotest::boundPort()), args,
                                         output);
}

// The writes the environment received, once one has come (at most 10 s).
std::vector<VarData> AwaitWrites(Environment& environment) {
    // The write is recorded by another thread, so the list is polled: 100 rounds of 100 ms give
    // the 10 s. The lock is let go before each sleep because requestDataChange needs it to record
    // the write.
    for (int round = 0; round < 100; ++round) {
        {
            std::lock_guard<std::mutex> hold(environment.lock);
            if (!environment.writes.empty()) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Locked again because the loop's guard ended with its block. After a timeout the copy is
    // empty, which fails the caller's size assertion.
    std::lock_guard<std::mutex> hold(environment.lock);
    return environment.writes;
}

// A raw connection to the front end on 127.0.0.1.
class Peer {
public:
    // A failed connect does not throw; it leaves connected false, so a test asserts that flag
    // before it relies on the connection. The port is known only after WendoSocketStartup.
    Peer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(wendotest::boundPort());
        connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Peer() { ::close(m_fd); }
    // MSG_NOSIGNAL turns a write to an already closed connection into an error return; without it
    // SIGPIPE would end the whole test program.
    void send(const std::vector<std::uint8_t>& bytes) {
        ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    void subscribe(std::uint32_t id, const std::u16string& url) {
        wendo::frame::Frame f;
        f.type = wendo::frame::Subscribe;
        f.id = id;
        f.text = url;
        send(wendo::frame::Encode(f));
    }
    // The next frame within 10 s; false when none came or the connection closed.
    bool next(wendo::frame::Frame& f) {
        // The reader is asked before the socket because one recv can bring several frames, and a
        // frame already buffered would otherwise wait for new bytes. A partial frame stays in the
        // reader until later rounds complete it.
        for (int round = 0; round < 100; ++round) {
            if (m_reader.next(f) == wendo::frame::Reader::Ready) {
                return true;
            }
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            std::uint8_t buffer[1024];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return false;
            }
            m_reader.feed(buffer, static_cast<std::size_t>(n));
        }
        return false;
    }
    // True when the front end closed the connection within 10 s.
    bool closedByPeer() {
        // Bytes that arrive before the close are read and dropped, so an answer still on its way
        // does not hide the close. Both an orderly end (0) and a reset (negative) count as closed.
        for (int round = 0; round < 100; ++round) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            std::uint8_t buffer[64];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return true;
            }
        }
        return false;
    }
    bool connected = false;

private:
    int m_fd;
    wendo::frame::Reader m_reader;
};

// Each test gets new fakes with its fixture object, while the runtime's state lives outside it,
// hence the reset at both ends.
class FrontEndTest : public ::testing::Test {
protected:
    // Set before any runtime thread exists: the browser is read on them.
    FrontEndTest() { environment.browser.names = {u"A", u"B"}; }
    void SetUp() override {
        wendotest::reset();
        environment.registerAs(u"KestroCtrlEnv");
        ASSERT_EQ(0, process.registerAs(u"Alpha"));
        // Started last, so the first request that reaches the port already finds the process and
        // its environment.
        WendoSocketStartup();
        ASSERT_NE(0, wendotest::boundPort());
    }
    void TearDown() override {
        // Stopped first, so no connection can bring in a request while the registrations are being
        // withdrawn.
        WendoSocketCleanup();
        EXPECT_EQ(0, wendotest::boundPort()) << "the last clean-up stops the front end";
        process.end();
        environment.close();
        EXPECT_EQ(0, environment.callsAfterClose.load());
        wendotest::reset();
    }
    Environment environment;
    Process process;
};

// A machine alone lists the registered processes; a folder below a process lists the fake
// browser's names, A and B.
TEST_F(FrontEndTest, TheClientProgramBrowsesReadsAndWrites) {
    std::string output;
    ASSERT_EQ(0, RunClient("browse '\\\\127.0.0.1'", output)) << output;
    EXPECT_EQ("Alpha\n", output);

    ASSERT_EQ(0, RunClient("browse '\\\\127.0.0.1\\Alpha\\F'", output)) << output;
    EXPECT_EQ("A\nB\n", output);

    // From here the fake's Subscribe reports 42.0 with quality 0xC0 itself, which the client
    // prints as "42 0xC0". Without it the read would have no value to show.
    environment.publishWhileMade = true;
    ASSERT_EQ(0, RunClient("read '\\\\127.0.0.1\\Alpha\\T'", output)) << output;
    EXPECT_EQ("42 0xC0\n", output);

    ASSERT_EQ(0, RunClient("write '\\\\127.0.0.1\\Alpha\\T' 9.5", output)) << output;
    const std::vector<VarData> writes = AwaitWrites(environment);
    ASSERT_EQ(1u, writes.size());
    EXPECT_EQ(9.5, writes[0].getDoubleValue());
    // AwaitWrites returned a copy, but this list is read in the fake itself, so it needs the lock
    // again.
    std::lock_guard<std::mutex> hold(environment.lock);
    EXPECT_TRUE(environment.writesHadToken[0]);
}

// A variable that holds no value yet (a memory tag before its first write) answers with its
// quality alone: the write must still go out, or nothing can ever give it a value.
TEST_F(FrontEndTest, AWriteGoesToAVariableThatHoldsNoValueYet) {
    // The flag stays set for both runs, so a subscription made by the write run also gets a report
    // without a value.
    environment.publishNoValueWhileMade = true;
    std::string output;
    EXPECT_EQ(2, RunClient("read '\\\\127.0.0.1\\Alpha\\T'", output));
    EXPECT_EQ("wendoclient: no value (quality 0x40)\n", output);

    ASSERT_EQ(0, RunClient("write '\\\\127.0.0.1\\Alpha\\T' 9.5", output)) << output;
    const std::vector<VarData> writes = AwaitWrites(environment);
    ASSERT_EQ(1u, writes.size());
    EXPECT_EQ(9.5, writes[0].getDoubleValue());
}

// Nobody is not a registered process name, so both commands must end with exit status 2.
TEST_F(FrontEndTest, AnUnreadableAnswerComesForAnUnregisteredProcess) {
    std::string output;
    EXPECT_EQ(2, RunClient("read '\\\\127.0.0.1\\Nobody\\T'", output)) << output;
    EXPECT_EQ(2, RunClient("browse '\\\\127.0.0.1\\Nobody\\F'", output)) << output;
}

TEST_F(FrontEndTest, ABadFrameClosesOnlyItsConnection) {
    // Opened before the bad connections and kept open past them; the answer to id 5 shows that it
    // worked beforehand.
    Peer good;
    ASSERT_TRUE(good.connected);
    good.subscribe(5, u"\\\\127.0.0.1\\Alpha\\T");
    wendo::frame::Frame f;
    ASSERT_TRUE(good.next(f));
    EXPECT_EQ(wendo::frame::Answer, f.type);
    EXPECT_EQ(5u, f.id);
    EXPECT_EQ(0, f.status);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // The first case sends five bytes only, so the front end has to refuse it by its announced
    // size without waiting for the body.
    const Case cases[] = {
        {"a body of 64 KiB + 1", {0x01, 0x00, 0x01, 0x00, 0x02}},
        {"a bad value", {0x07, 0x00, 0x00, 0x00, 0x03, 0x05, 0x00, 0x00, 0x00, 0x77, 0x77}},
        {"an unknown kind", {0x05, 0x00, 0x00, 0x00, 0x63, 0x00, 0x00, 0x00, 0x00}},
    };
    const int refusedBefore = wendotest::counters().framesRefused;
    for (const Case& c : cases) {
        Peer bad;
        ASSERT_TRUE(bad.connected);
        bad.send(c.bytes);
        EXPECT_TRUE(bad.closedByPeer()) << c.what;
    }
    {
        Peer cut; // a frame cut by the peer's close harms nothing
        cut.send({0x09, 0x00, 0x00, 0x00, 0x02});
    }
    // Compared as a difference: the three cases add three, and the cut frame adds none.
    EXPECT_EQ(refusedBefore + 3, wendotest::counters().framesRefused);

    good.subscribe(6, u"\\\\127.0.0.1\\Alpha\\U");
    ASSERT_TRUE(good.next(f));
    EXPECT_EQ(6u, f.id);
    EXPECT_EQ(0, f.status) << "the other connection still serves";
}

} // namespace
