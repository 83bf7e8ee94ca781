/*
 * Checks which events the logger prints to the console at each level, and the exact text of each
 * line. Standard output is redirected to a file at descriptor level, so a test sets up the
 * capture, reports events and compares what take() returns. The first two tests set the console
 * level through a scoped object, while the last relies on the level already in force.
 */
#include "zu/vor/osdep/EventLogger.h"

#include "zu/vor/osdep/DebugOutputTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using zu::vor::WideString;
using zu::vor::osdep::EventLogger;
using zu::vor::osdep::ScopedConsoleLevels;

namespace {

// Standard output goes into a file of the test's root while the object lives.
class StdoutCapture {
public:
    StdoutCapture() {
        const char* root = std::getenv("ZU_TEST_TMP");
        m_path = std::string(root != nullptr ? root : ".") + "/stdout.txt";
        // Text buffered before the switch must leave now, or it would land in the capture file and
        // be taken for logger output.
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        // Descriptor 1 still refers to the open file after dup2, so this extra descriptor can go.
        close(fd);
    }
    ~StdoutCapture() {
        // Flushing must come before the descriptor is restored, otherwise leftover captured text
        // would reach the real output.
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        std::remove(m_path.c_str());
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // What was written since the last take.
    std::string take() {
        std::fflush(stdout);
        std::string all;
        // Reading through a separate stream leaves the write position of standard output alone, so
        // later output still appends.
        if (FILE* f = std::fopen(m_path.c_str(), "rb")) {
            char buffer[512];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) != 0;) {
                all.append(buffer, n);
            }
            std::fclose(f);
        }
        std::string fresh = all.substr(m_taken);
        m_taken = all.size();
        return fresh;
    }

private:
    std::string m_path;
    int m_saved = -1;
    // Offset into the file up to which text was already returned; the file itself is not emptied
    // between takes.
    std::size_t m_taken = 0;
};

TEST(EventLogger, LevelByTypeTable) {
    const char* const k_typeText[] = {"Information", "Warning", "Error"};
    struct Level {
        std::int32_t level;
        bool printsAll;
        bool printsErrors;
    } levels[] = {
        {2, true, true}, {1, false, true}, {0, false, false}, {3, false, false}, {-1, false, false}};
    const std::int32_t types[] = {0, 1, 2, 7, -1};

    EventLogger logger(WideString(u"ZU Fervane"));
    StdoutCapture out;
    for (const Level& l : levels) {
        ScopedConsoleLevels scoped(l.level, false);
        for (std::int32_t type : types) {
            SCOPED_TRACE("level " + std::to_string(l.level) + ", type " + std::to_string(type));
            logger.reportEvent(static_cast<EventLogger::EventType>(type), WideString(u"disk full"));
            // Only the type Error itself passes the errors-only level.
            const bool printed = l.printsAll || (l.printsErrors && type == EventLogger::Error);
            // Types outside 0 to 2 are expected to be labelled "Error": at level 2, type 7 gives
            // "ZU Fervane: Error: disk full", yet at level 1 it prints nothing.
            const std::string typeText = type >= 0 && type <= 2 ? k_typeText[type] : "Error";
            // Taking after every call ties each line to its own level and type.
            EXPECT_EQ(printed ? "ZU Fervane: " + typeText + ": disk full\n" : "", out.take());
        }
    }
}

TEST(EventLogger, TextIsPrintedAsItIs) {
    ScopedConsoleLevels scoped(2, false);
    StdoutCapture out;
    {
        // The logger keeps its own copy of the name.
        WideString name(u"ZU Fervane");
        EventLogger logger(name);
        name = u"changed";
        logger.reportEvent(EventLogger::Information, WideString(u"ZU Fervane started.\n"));
        logger.reportEvent(EventLogger::Warning, WideString(u""));
        logger.reportEvent(EventLogger::Error, WideString(u"50% of %s"));
    }
    // The first message brings its own newline and the logger adds another, hence two; "%" and
    // "%s" must come through unformatted.
    EXPECT_EQ("ZU Fervane: Information: ZU Fervane started.\n\n"
              "ZU Fervane: Warning: \n"
              "ZU Fervane: Error: 50% of %s\n",
              out.take());
}

TEST(EventLogger, LevelAtLoadIsErrorsOnly) {
    // No settings file exists in this test's root, so the level read at load is the default.
    EventLogger logger(WideString(u"L"));
    StdoutCapture out;
    logger.reportEvent(EventLogger::Warning, WideString(u"w"));
    logger.reportEvent(EventLogger::Error, WideString(u"e"));
    EXPECT_EQ("L: Error: e\n", out.take());
}

} // namespace
