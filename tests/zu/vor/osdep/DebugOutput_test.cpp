/*
 * Checks the console output functions by capturing what they print. Their text goes through
 * logMsg, which prints at once or, when deferred, waits in a queue for logMsgFlush; running both
 * ways shows whether a line keeps its text after the caller has returned. The levels that control
 * output are read from an INI file in the test's root or set for a scope by ScopedConsoleLevels.
 * Each console.take() hands over the captured text and starts afresh, so a check sees just what
 * was printed since the one before.
 */
#include "zu/vor/osdep/DebugOutput.h"

#include "zu/vor/osdep/DebugOutputTest.h"

#include "platform/vxworks/VxTestSupport.h"

#include "vxworksTest.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace zu::vor::osdep;

namespace {

// Printed ahead of a cut debug text as a log message of its own, so a cut text counts as two in
// the flush totals.
const std::string k_warning = "WARNING: exceeded size of buffer in OutputDebugStringFormatted\n";

// The system INI file for one test; removed again at its end.
class SystemIni {
public:
    // Creates no file, yet the destructor still removes one, which covers text written later
    // through write. Removing a file that is not there does no harm, as the result is ignored.
    SystemIni() = default;
    explicit SystemIni(const std::string& text) { write(text); }
    ~SystemIni() { std::remove(zuRtHostPath("/zu-rt.ini").c_str()); }
    SystemIni(const SystemIni&) = delete;
    SystemIni& operator=(const SystemIni&) = delete;
    void write(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the whole text is in the
        // file before the caller reads it back.
        std::ofstream(zuRtHostPath("/zu-rt.ini"), std::ios::binary | std::ios::trunc) << text;
    }
};

bool FileExists(const std::string& path) {
    return std::ifstream(path).good();
}

// Captures the console and leaves logMsg immediate afterwards.
class ConsoleLog : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, so a test stopped in deferred mode does not
    // pass that mode on to the next.
    void TearDown() override { vxtest::logMsgDeferred(false); }
    vxtest::ConsoleCapture console;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // For "a\nb\n" this gives a and b, and start ends at 4, the length of the text. A last line
    // without its line feed would be left out of the result, which the check below reports.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(text.size(), start) << "the text ends in a line feed";
    return lines;
}

TEST(ConsoleSettings, LevelsAtLoadAreTheDefaultsWithoutAFile) {
    // Nothing in this test's root made a settings file before the module was loaded.
    ASSERT_FALSE(FileExists(zuRtHostPath("/zu-rt.ini")));
    EXPECT_EQ(1, ShowEventsForTest());
    EXPECT_FALSE(ShowAssertDialogForTest());
}

TEST(ConsoleSettings, ShowEventsFromTheSystemIniFile) {
    // Section and key match whatever their case or surrounding blanks. A value that is not a whole
    // number from end to end, such as 2.5, abc or nothing, gives the default 1, while a negative
    // one is accepted.
    struct Case {
        const char* file; // null: no file
        std::int32_t expected;
    } cases[] = {
        {nullptr, 1},
        {"[ZFV]\nShowEvents=2\n", 2},
        {"[ZFV]\nShowEvents=0\n", 0},
        {"[ZFV]\nShowEvents=-1\n", -1},
        {" [ zfv ]\n showevents = 2 \n", 2},
        {"[ZFV]\nShowEvents=abc\n", 1},
        {"[ZFV]\nShowEvents=2.5\n", 1},
        {"[ZFV]\nShowEvents=\n", 1},
        {"[Other]\nShowEvents=2\n", 1},
        {"ShowEvents=2\n", 1}, // before any section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "(no file)");
        // Made anew in each pass, so its destructor removes the file before the next case;
        // otherwise an earlier case's settings could leak into the next.
        SystemIni ini;
        if (c.file != nullptr) {
            ini.write(c.file);
        }
        EXPECT_EQ(c.expected, GetShowEvents());
    }
}

TEST(ConsoleSettings, ShowReleaseAssertsFromTheSystemIniFile) {
    // Of the values tried, just the word true switches it on, in upper or lower case and with
    // blanks around it; 1 and yes count as false.
    struct Case {
        const char* file;
        bool expected;
    } cases[] = {
        {nullptr, false},
        {"[ZFV]\nShowReleaseAsserts=True\n", true},
        {"[ZFV]\nShowReleaseAsserts=TRUE\n", true},
        {"[zfv]\nshowreleaseasserts=  true  \n", true},
        {"[ZFV]\nShowReleaseAsserts=False\n", false},
        {"[ZFV]\nShowReleaseAsserts=1\n", false},
        {"[ZFV]\nShowReleaseAsserts=yes\n", false},
        {"[Other]\nShowReleaseAsserts=True\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "(no file)");
        SystemIni ini;
        if (c.file != nullptr) {
            ini.write(c.file);
        }
        EXPECT_EQ(c.expected, GetShowAssertDialog());
    }
}

TEST_F(ConsoleLog, DebugLineFormat) {
    // The output adds a line feed of its own, so a text that already ends in one is followed by an
    // empty line.
    OutputDebugStringFormatted("MessageQueue: Queue bound exceeded\n");
    EXPECT_EQ("DebugString: MessageQueue: Queue bound exceeded\n\n", console.take());
    // %05.1f pads to five characters with zeros, and 2.25, which is exact in binary, rounds to the
    // even digit: 002.2.
    OutputDebugStringFormatted("%s=%d %05.1f%%", "count", -3, 2.25);
    EXPECT_EQ("DebugString: count=-3 002.2%\n", console.take());
}

TEST_F(ConsoleLog, DebugTextIsCutAt1023Characters) {
    // 1023 is the longest text kept whole; 1024 is the first that loses a character and brings the
    // warning.
    for (std::size_t length : {0u, 1u, 1022u, 1023u, 1024u, 1025u, 5000u}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'd');
        OutputDebugStringFormatted("%s", text.c_str());
        const std::string kept = text.substr(0, 1023);
        EXPECT_EQ((length > 1023 ? k_warning : "") + "DebugString: " + kept + "\n", console.take());
    }
    // The cut is made by the formatter, also where the arguments make the text long.
    OutputDebugStringFormatted("%1020d%s", 7, "abcd");
    // The number takes 1019 blanks and the 7, which leaves 3 of the 1023 places: abc stays and d
    // is cut.
    EXPECT_EQ(k_warning + "DebugString: " + std::string(1019, ' ') + "7abc\n", console.take());
}

TEST_F(ConsoleLog, EachDebugTextOutlivesTheCallUntilPrinted) {
    // As on the controller, the lines are formatted only after every call has returned. The
    // lines past what the log queue holds are dropped by the log; they must not take the slot
    // of a line still queued.
    vxtest::logMsgDeferred(true);
    const std::uint32_t queued = static_cast<std::uint32_t>(vxtest::k_logQueueDepth);
    std::string expected;
    for (std::uint32_t i = 0; i < queued + 20; ++i) {
        OutputDebugStringFormatted("line %u of %u", i, queued);
        // The last 20 lines find the queue full, so they are written but not expected.
        if (i < queued) {
            expected += "DebugString: line " + std::to_string(i) + " of " + std::to_string(queued) + "\n";
        }
    }
    // Nothing may be printed yet, which proves that the lines really are waiting and that the
    // flush below formats them later.
    EXPECT_EQ("", console.take());
    EXPECT_EQ(queued, vxtest::logMsgFlush());
    EXPECT_EQ(expected, console.take());

    // A cut text and its warning.
    OutputDebugStringFormatted("%s", std::string(1500, 'x').c_str());
    OutputDebugStringFormatted("after");
    // Three messages: the warning, the cut text and the short one.
    EXPECT_EQ(3u, vxtest::logMsgFlush());
    EXPECT_EQ(k_warning + "DebugString: " + std::string(1023, 'x') + "\nDebugString: after\n",
              console.take());
}

// Writes one line of a kind and gives the line it prints (without its line feed).
struct LineKind {
    // The lambdas in the table capture nothing, so they convert to plain function pointers.
    // printed has to mirror the format that write produces, including the bell that ends an
    // assertion line.
    const char* name;
    void (*write)(const std::string& text);
    std::string (*printed)(const std::string& text);
};
const LineKind k_lineKinds[] = {
    {"debug line", [](const std::string& text) { OutputDebugStringFormatted("%s", text.c_str()); },
     [](const std::string& text) { return "DebugString: " + text; }},
    {"release assertion",
     [](const std::string& text) { OutputReleaseAssertion("false", text.c_str(), "zu/F", 3); },
     [](const std::string& text) { return "zu/F(3): Release Assertion failed: " + text + "\a"; }},
};

// Every line of `expected` printed exactly once, in any order.
void ExpectEachLineOnce(std::vector<std::string> expected, std::vector<std::string> lines) {
    // Tasks may print in any order, and set_difference needs both ranges sorted the same way. It
    // also counts repeats: a line expected once but printed twice leaves one copy in extra.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected.size(), lines.size());
    std::vector<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), lines.begin(), lines.end(),
                        std::back_inserter(missing));
    std::set_difference(lines.begin(), lines.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    EXPECT_TRUE(missing.empty() && extra.empty())
        << "lost: " << (missing.empty() ? std::string() : missing.front()) << " (" << missing.size()
        << "), unexpected: " << (extra.empty() ? std::string() : extra.front()) << " (" << extra.size()
        << ")";
}

TEST_F(ConsoleLog, ACallerHeldUpBeforeItsLineKeepsItsText) {
    // A caller held up between taking its slot and reaching the log, while others write more
    // lines than there are slots: its own text is printed, once, and every other line too.
    ScopedConsoleLevels levels(1, true);
    for (const LineKind& kind : k_lineKinds) {
        for (bool deferred : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (deferred ? ", deferred" : ", immediate"));
            vxtest::logMsgDeferred(deferred);
            // Armed before the task starts, so that its message is the one caught. The wait after
            // the spawn makes sure it is stopped there before the lines below are written.
            vxtest::logMsgHoldNext();
            const LineKind* k = &kind;
            const TASK_ID held = vxsupport::spawn("tHeldWriter", [k] { k->write("held up"); });
            ASSERT_NE(TASK_ID_ERROR, held);
            ASSERT_TRUE(vxtest::logMsgWaitHeld(vxsupport::kBoundMs));
            std::vector<std::string> expected{kind.printed("held up")};
            // Twice as many lines as slots brings the choice of slot round again while the held
            // caller still owns one; reusing that slot would replace its text.
            for (std::uint32_t i = 0; i < 2 * k_consoleTextSlots; ++i) {
                const std::string text = "line " + std::to_string(i);
                kind.write(text);
                expected.push_back(kind.printed(text));
                vxtest::logMsgFlush(); // the logging task keeps up
            }
            vxtest::logMsgRelease();
            ASSERT_TRUE(vxsupport::ended(held));
            // In deferred mode the held line is queued after the last flush of the loop, so the
            // check relies on this switch to print what is still waiting.
            vxtest::logMsgDeferred(false);
            ExpectEachLineOnce(expected, Lines(console.take()));
        }
    }
}

TEST_F(ConsoleLog, ConcurrentLinesArePrintedExactlyOnce) {
    ScopedConsoleLevels levels(1, true);
    constexpr int k_tasks = 4;
    constexpr int k_lines = 100;
    for (const LineKind& kind : k_lineKinds) {
        for (bool deferred : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (deferred ? ", deferred" : ", immediate"));
            vxtest::logMsgDeferred(deferred);
            // In deferred mode a task of its own stands for the logging task; the writers keep
            // the log queue from filling, where the log itself would drop lines.
            std::atomic<int> writing{k_tasks};
            const TASK_ID logger = vxsupport::spawn("tLogTask", [&] {
                // Runs until the last writer has counted itself out. Lines may still be queued at
                // that point; they come out when deferral is switched off below.
                while (writing.load() != 0) {
                    vxtest::logMsgFlush();
                    std::this_thread::yield();
                }
            });
            ASSERT_NE(TASK_ID_ERROR, logger);
            const LineKind* k = &kind;
            std::vector<TASK_ID> tasks;
            for (int t = 0; t < k_tasks; ++t) {
                // t is captured by value because the loop changes it while the tasks already run.
                tasks.push_back(vxsupport::spawn("tLineWriter", [&, t, k] {
                    for (int i = 0; i < k_lines; ++i) {
                        // Up to k_tasks writers can pass this test together and then add one line
                        // each, so that many places are kept free. With four writers the wait ends
                        // at depth - 5 pending lines, and four more still fit.
                        while (vxtest::logMsgPending() + k_tasks >= vxtest::k_logQueueDepth) {
                            std::this_thread::yield();
                        }
                        k->write("task " + std::to_string(t) + " line " + std::to_string(i));
                    }
                    writing.fetch_sub(1);
                }));
                ASSERT_NE(TASK_ID_ERROR, tasks.back());
            }
            // Writers are waited for first, since the logger ends only after they have brought
            // writing to 0.
            for (TASK_ID id : tasks) {
                ASSERT_TRUE(vxsupport::ended(id));
            }
            ASSERT_TRUE(vxsupport::ended(logger));
            vxtest::logMsgDeferred(false);
            std::vector<std::string> expected;
            for (int t = 0; t < k_tasks; ++t) {
                for (int i = 0; i < k_lines; ++i) {
                    expected.push_back(
                        kind.printed("task " + std::to_string(t) + " line " + std::to_string(i)));
                }
            }
            ExpectEachLineOnce(expected, Lines(console.take()));
        }
    }
}

TEST_F(ConsoleLog, ReleaseAssertionLine) {
    ScopedConsoleLevels levels(1, true);
    // A null or empty message is replaced by the expression, and null texts print as empty ones.
    // The line number is printed as given, even when it is negative.
    struct Case {
        const char* expression;
        const char* message;
        const char* file;
        int line;
        const char* expected;
    } cases[] = {
        {"false", "Invalid value:x for ini key: ConfigPrefMeth", "zu/kestro/config/Settings", 88,
         "zu/kestro/config/Settings(88): Release Assertion failed: Invalid value:x for ini key: "
         "ConfigPrefMeth\a\n"},
        {"false", "", "zu/vor/osdep/Thread", 524,
         "zu/vor/osdep/Thread(524): Release Assertion failed: false\a\n"},
        {"count > 0", nullptr, "a.cpp", -1, "a.cpp(-1): Release Assertion failed: count > 0\a\n"},
        {nullptr, nullptr, nullptr, 0, "(0): Release Assertion failed: \a\n"},
    };
    for (const Case& c : cases) {
        OutputReleaseAssertion(c.expression, c.message, c.file, c.line);
        EXPECT_EQ(c.expected, console.take());
    }
}

TEST_F(ConsoleLog, ReleaseAssertionHiddenUnlessSwitchedOn) {
    // The event level of 2 does not matter here: the second switch alone decides whether
    // assertions are shown.
    ScopedConsoleLevels levels(2, false);
    OutputReleaseAssertion("false", "not shown", "zu/vor/X", 1);
    EXPECT_EQ("", console.take());
    vxtest::logMsgDeferred(true);
    OutputReleaseAssertion("false", "not shown", "zu/vor/X", 1);
    // A count of 0 shows that the line never reached the log at all, which the empty console above
    // could not prove for a deferred message.
    EXPECT_EQ(0u, vxtest::logMsgFlush());
}

TEST_F(ConsoleLog, AssertionTextsOutliveTheCallUntilPrinted) {
    ScopedConsoleLevels levels(1, true);
    vxtest::logMsgDeferred(true);
    // The caller's buffers are overwritten right after each call, as a caller's temporaries are.
    char message[64];
    char file[64];
    std::string expected;
    const std::uint32_t queued = static_cast<std::uint32_t>(vxtest::k_logQueueDepth);
    // Exactly as many lines as the queue holds, so none is dropped and each one can be compared.
    for (std::uint32_t i = 0; i < queued; ++i) {
        std::snprintf(message, sizeof message, "message %u", i);
        std::snprintf(file, sizeof file, "zu/file%u", i);
        OutputReleaseAssertion("false", message, file, static_cast<int>(i));
        // A queued line that kept the caller's pointers in place of copies would print X and Y
        // when flushed.
        std::memset(message, 'X', sizeof message - 1);
        std::memset(file, 'Y', sizeof file - 1);
        expected += "zu/file" + std::to_string(i) + "(" + std::to_string(i) +
                    "): Release Assertion failed: message " + std::to_string(i) + "\a\n";
    }
    EXPECT_EQ(queued, vxtest::logMsgFlush());
    EXPECT_EQ(expected, console.take());
}

TEST_F(ConsoleLog, LongAssertionTextsAreCut) {
    ScopedConsoleLevels levels(1, true);
    const std::string message(2000, 'm');
    const std::string file(400, 'f');
    OutputReleaseAssertion("false", message.c_str(), file.c_str(), 5);
    // The file name keeps 255 characters and the message 1023. Unlike a cut debug text, a cut
    // assertion prints no warning line.
    EXPECT_EQ(std::string(255, 'f') + "(5): Release Assertion failed: " + std::string(1023, 'm') + "\a\n",
              console.take());
}

TEST(ConsoleLevelControls, ScopedLevelsRestoreWhatWasThere) {
    const std::int32_t events = ShowEventsForTest();
    const bool asserts = ShowAssertDialogForTest();
    {
        // The opposite of the current value is used so that the change is visible whichever way
        // the switch stood before.
        ScopedConsoleLevels levels(7, !asserts);
        EXPECT_EQ(7, ShowEventsForTest());
        EXPECT_EQ(!asserts, ShowAssertDialogForTest());
        // The setter returns the level it replaces, here 7. The -3 it leaves behind is undone as
        // well, because the scope restores the values from before it began.
        EXPECT_EQ(7, SetShowEventsForTest(-3));
    }
    EXPECT_EQ(events, ShowEventsForTest());
    EXPECT_EQ(asserts, ShowAssertDialogForTest());
}

} // namespace
