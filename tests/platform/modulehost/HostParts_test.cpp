// The host's options and the INI edit of a fresh root.
#include "zuRtHost.h"

#include <gtest/gtest.h>

namespace {

using zurthost::SetIniValues;

// The exact spelling of these values matters, since the expected texts below contain them byte for
// byte. Their order matters too, because missing keys are added in the order listed here.
const std::vector<std::pair<std::string, std::string>> k_Shown = {{"ShowEvents", "2"},
                                                                  {"ShowReleaseAsserts", "True"}};

// A matching line keeps its own text up to and including the equals sign, and everything after
// that is replaced: "  showevents = 0" becomes "  showevents =2". Added lines use the file's own
// line end, so the CRLF case gains a CRLF line.
TEST(SetIniValues, SetsTheKeysOfOneSectionAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"both present", "; c\n[ZFV]\nShowEvents=1\nX=y\nShowReleaseAsserts=False\n\n[Shared]\nA=1\n",
         "; c\n[ZFV]\nShowEvents=2\nX=y\nShowReleaseAsserts=True\n\n[Shared]\nA=1\n"},
        {"names without regard to case, blanks kept before the value",
         "[zfv]\n  showevents = 0\nSHOWRELEASEASSERTS=false\n",
         "[zfv]\n  showevents =2\nSHOWRELEASEASSERTS=True\n"},
        {"missing keys after the section's last key, before the next section",
         "[ZFV]\nX=1\n; about Shared\n\n[Shared]\nShowEvents=1\n",
         "[ZFV]\nX=1\nShowEvents=2\nShowReleaseAsserts=True\n; about Shared\n\n[Shared]\nShowEvents=1\n"},
        {"comments and other sections untouched", "[ZFV]\n;ShowEvents=1\n[Other]\nShowReleaseAsserts=False\n",
         "[ZFV]\nShowEvents=2\nShowReleaseAsserts=True\n;ShowEvents=1\n[Other]\nShowReleaseAsserts=False\n"},
        {"no section", "[Shared]\nA=1", "[Shared]\nA=1\n[ZFV]\nShowEvents=2\nShowReleaseAsserts=True\n"},
        {"empty file", "", "[ZFV]\nShowEvents=2\nShowReleaseAsserts=True\n"},
        {"last line without its end", "[ZFV]\nShowEvents=1",
         "[ZFV]\nShowEvents=2\nShowReleaseAsserts=True\n"},
        {"CRLF line ends", "[ZFV]\r\nShowEvents=1\r\n",
         "[ZFV]\r\nShowEvents=2\r\nShowReleaseAsserts=True\r\n"},
        {"a key twice", "[ZFV]\nShowEvents=1\nShowEvents=0\nShowReleaseAsserts=x\n",
         "[ZFV]\nShowEvents=2\nShowEvents=2\nShowReleaseAsserts=True\n"},
    };
    for (const Case& c : cases) {
        // Compares the whole text, so a lost comment, a doubled blank line or a changed line end
        // fails as well as a wrong value.
        EXPECT_EQ(c.out, SetIniValues(c.in, "ZFV", k_Shown)) << c.name;
    }
}

TEST(ParseHostOptions, ReadsTheArgumentsOrSaysWhy) {
    struct Case {
        std::vector<const char*> args;
        std::string refusal; // empty: accepted
        // Tells "--seconds 0" apart from no --seconds at all, since both leave seconds at 0.
        bool timed;
        std::uint32_t seconds;
        std::string root;
        std::string module;
    };
    // The limit is the largest 32-bit unsigned value: 4294967295 is accepted, while 4294967296,
    // which would wrap to 0 in that type, must be refused.
    const Case cases[] = {
        {{}, "", false, 0, "", ""},
        {{"--seconds", "0"}, "", true, 0, "", ""},
        {{"--seconds", "4294967295", "--root", "r", "--module", "m.out"},
         "",
         true,
         4294967295u,
         "r",
         "m.out"},
        {{"--seconds", "4294967296"},
         "--seconds takes a whole number of seconds from 0 to 4294967295, not \"4294967296\"",
         false,
         0,
         "",
         ""},
        {{"--seconds", "1s"},
         "--seconds takes a whole number of seconds from 0 to 4294967295, not \"1s\"",
         false,
         0,
         "",
         ""},
        {{"--seconds", ""},
         "--seconds takes a whole number of seconds from 0 to 4294967295, not \"\"",
         false,
         0,
         "",
         ""},
        {{"--root"}, "--root needs a value", false, 0, "", ""},
        {{"--module", ""}, "--module needs a value", false, 0, "", ""},
        {{"10"}, "unknown argument \"10\"", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that no option carries over from the row before.
        zurthost::HostOptions o;
        // The list holds the arguments without a program name, so the first case passes a count of
        // 0.
        const std::string refusal =
            zurthost::ParseHostOptions(static_cast<int>(c.args.size()), c.args.data(), o);
        EXPECT_EQ(c.refusal, refusal);
        // Fields are compared only after an accepted parse; in the refused rows they are mere
        // fillers.
        if (c.refusal.empty()) {
            EXPECT_EQ(c.timed, o.timed);
            EXPECT_EQ(c.seconds, o.seconds);
            EXPECT_EQ(c.root, o.root);
            EXPECT_EQ(c.module, o.module);
        }
    }
}

} // namespace
