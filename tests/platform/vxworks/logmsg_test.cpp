/*
 * Checks logMsg through a captured console: what it prints, what it returns, and when the
 * formatting happens. In immediate mode a call formats and prints before it returns. In deferred
 * mode it keeps the format and the argument words in a queue, and logMsgFlush, or switching
 * deferral off, prints them in order. The mode is shared by the whole program, so the fixture sets
 * it back after each case. Further cases cover tasks that log at the same time, a full queue, a
 * call held midway and output without a capture.
 */
#include "VxTestSupport.h"

#include "logLib.h"
#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Carries just the address in the argument word, not the characters. The text must therefore stay
// alive and unchanged until the message is formatted, which in deferred mode is as late as the
// flush.
_Vx_usr_arg_t w(const char* text) {
    return reinterpret_cast<_Vx_usr_arg_t>(text);
}

class LogMsg : public ::testing::Test {
protected:
    // Switching deferral off also prints whatever a case left queued. This runs before the console
    // member is destroyed, so such leftovers still land in that case's capture and not in the next
    // one's.
    void TearDown() override { vxtest::logMsgDeferred(false); }
    vxtest::ConsoleCapture console;
};

} // namespace

TEST_F(LogMsg, FormatsEachConversionFromOneWord) {
    struct Case {
        const char* fmt;
        _Vx_usr_arg_t a[6];
        const char* expected;
    } cases[] = {
        {"plain line\n", {}, "plain line\n"},
        {"%d|%i|%d", {-5, 7, 0}, "-5|7|0"},
        {"%u", {-1}, "4294967295"}, // an int-sized conversion reads the low 32 bits
        {"%x %X %o", {255, 255, 8}, "ff FF 10"},
        {"%08x|%-4d|%+d|%#x", {0xbeef, 3, 5, 16}, "0000beef|3   |+5|0x10"},
        {"%*d|%.*s", {4, 7, 2, w("abcdef")}, "   7|ab"},
        {"%c%c", {'o', 'k'}, "ok"},
        {"%s=%s|%.2s|%5s", {w("a"), w("bc"), w("xyz"), w("ab")}, "a=bc|xy|   ab"},
        {"[%s]", {0}, "[(null)]"},
        {"%ld %hd %hhu", {-3, 65537, 257}, "-3 1 1"},
        {"100%%", {}, "100%"},
        {"%d%d%d%d%d%d", {1, 2, 3, 4, 5, 6}, "123456"},
        {"%d%d%d%d%d%d%d", {1, 2, 3, 4, 5, 6}, "1234560"}, // no seventh word
        {"%f and %d", {1, 2}, "%f and 2"},                 // no floating point in a word
        {"50%", {}, "50%"},
        {"DebugString: %s\n", {w("queue bound exceeded")}, "DebugString: queue bound exceeded\n"},
        {"%s(%d): Release Assertion failed: %s\a\n",
         {w("zu/vor/osdep/Thread"), 524, w("false")},
         "zu/vor/osdep/Thread(524): Release Assertion failed: false\a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fmt);
        // All six words are passed for every format. Those a row leaves out are zero, because the
        // array is filled by aggregate initialization.
        const int n = logMsg(c.fmt, c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]);
        EXPECT_EQ(c.expected, console.take());
        // The result is the number of characters printed: 12 for "100%" would be wrong, 4 is
        // right.
        EXPECT_EQ(static_cast<int>(std::strlen(c.expected)), n);
    }
    // A null format is refused with EOF and prints nothing, so the console stays empty.
    EXPECT_EQ(EOF, logMsg(nullptr, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ("", console.take());
}

TEST_F(LogMsg, ImmediateModeFormatsAtOnce) {
    char text[16] = "first";
    logMsg("%s\n", w(text), 0, 0, 0, 0, 0);
    // Overwriting the buffer between the calls shows that the first one had finished with it: a
    // late read would print "second" twice.
    std::strcpy(text, "second");
    logMsg("%s\n", w(text), 0, 0, 0, 0, 0);
    EXPECT_EQ("first\nsecond\n", console.take());
    EXPECT_EQ(0u, vxtest::logMsgFlush());
}

TEST_F(LogMsg, DeferredModeFormatsFromTheWordsWhenFlushed) {
    vxtest::logMsgDeferred(true);
    char text[16] = "first";
    // Nothing has been printed yet, so a queued message returns 0 and not a length.
    EXPECT_EQ(0, logMsg("A %s %d\n", w(text), 1, 0, 0, 0, 0));
    std::strcpy(text, "second"); // a caller that reuses its buffer too early
    EXPECT_EQ(0, logMsg("B %s %d\n", w(text), 2, 0, 0, 0, 0));
    EXPECT_EQ("", console.take());
    EXPECT_EQ(2u, vxtest::logMsgFlush());
    EXPECT_EQ("A second 1\nB second 2\n", console.take()); // both show the text as it is now
    EXPECT_EQ(0u, vxtest::logMsgFlush());

    // Turning deferral off prints what is kept, in order.
    logMsg("C\n", 0, 0, 0, 0, 0, 0);
    logMsg("D\n", 0, 0, 0, 0, 0, 0);
    vxtest::logMsgDeferred(false);
    EXPECT_EQ("C\nD\n", console.take());
    logMsg("E\n", 0, 0, 0, 0, 0, 0);
    EXPECT_EQ("E\n", console.take());
}

TEST_F(LogMsg, LinesFromConcurrentTasksStayWhole) {
    constexpr int kTasks = 4;
    constexpr int kLines = 200;
    TASK_ID ids[kTasks];
    for (int t = 0; t < kTasks; ++t) {
        // The lambda copies t, because the loop variable moves on while the task is still running.
        ids[t] = vxsupport::spawn("tLogger", [t] {
            for (int i = 0; i < kLines; ++i) {
                logMsg("task %d line %d of a longer console line\n", t, i, 0, 0, 0, 0);
            }
        });
        ASSERT_NE(TASK_ID_ERROR, ids[t]);
    }
    for (TASK_ID id : ids) {
        // Every task must have ended before the console is taken, or the last lines would be
        // missing.
        ASSERT_TRUE(vxsupport::ended(id));
    }
    std::istringstream lines(console.take());
    std::vector<int> next(kTasks, 0);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        int t = -1, i = -1;
        ASSERT_EQ(2, std::sscanf(line.c_str(), "task %d line %d of a longer console line", &t, &i)) << line;
        ASSERT_TRUE(t >= 0 && t < kTasks) << line;
        // Lines of different tasks may mix, but each task has its own counter. The order 0:0, 2:0,
        // 0:1 passes, while 0:1 before 0:0 fails.
        EXPECT_EQ(next[t]++, i); // in order per task
        ++count;
    }
    EXPECT_EQ(kTasks * kLines, count);
}

TEST_F(LogMsg, AFullQueueDropsTheMessage) {
    vxtest::logMsgDeferred(true);
    // The count of dropped messages may hold drops from earlier cases, so the case compares the
    // difference.
    const std::size_t droppedBefore = vxtest::logMsgDropped();
    std::string expected;
    for (std::size_t i = 0; i < vxtest::k_logQueueDepth; ++i) {
        EXPECT_EQ(0, logMsg("kept %d\n", static_cast<_Vx_usr_arg_t>(i), 0, 0, 0, 0, 0));
        expected += "kept " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(vxtest::k_logQueueDepth, vxtest::logMsgPending());
    EXPECT_EQ(EOF, logMsg("dropped\n", 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(droppedBefore + 1, vxtest::logMsgDropped());
    EXPECT_EQ(vxtest::k_logQueueDepth, vxtest::logMsgFlush());
    EXPECT_EQ(expected, console.take());
    // Room again once the logging task has printed.
    EXPECT_EQ(0, logMsg("again\n", 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(1u, vxtest::logMsgPending());
}

TEST_F(LogMsg, AHeldCallLetsTheOthersThrough) {
    for (bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "immediate");
        vxtest::logMsgDeferred(deferred);
        // The hold is armed before the task starts and confirmed before "other" is logged, so that
        // it catches the task's call and not this one.
        vxtest::logMsgHoldNext();
        const TASK_ID held = vxsupport::spawn("tHeldLogger", [] { logMsg("held\n", 0, 0, 0, 0, 0, 0); });
        ASSERT_NE(TASK_ID_ERROR, held);
        ASSERT_TRUE(vxtest::logMsgWaitHeld(vxsupport::kBoundMs));
        logMsg("other\n", 0, 0, 0, 0, 0, 0);
        vxtest::logMsgFlush();
        EXPECT_EQ("other\n", console.take());
        vxtest::logMsgRelease();
        ASSERT_TRUE(vxsupport::ended(held));
        // In deferred mode the released call has merely queued its message, and leaving the mode
        // prints it. In immediate mode the message is out already and this changes nothing.
        vxtest::logMsgDeferred(false);
        EXPECT_EQ("held\n", console.take());
    }
}

// This case does not use the fixture, whose ConsoleCapture would keep the text away from standard
// output.
TEST(LogMsgConsole, WritesToStandardOutputWhenNotCaptured) {
    ::testing::internal::CaptureStdout();
    logMsg("to the console %d\n", 1, 0, 0, 0, 0, 0);
    EXPECT_EQ("to the console 1\n", ::testing::internal::GetCapturedStdout());

    vxtest::consoleCapture(true);
    logMsg("kept\n", 0, 0, 0, 0, 0, 0);
    vxtest::consoleCapture(true); // a new capture starts empty
    EXPECT_EQ("", vxtest::consoleTake());
    vxtest::consoleCapture(false);
}
