/*
 * Checks the version texts that the module exports through one accessor: an array of nine
 * "key=value" strings closed by a null. The first test fixes the keys, their order and the texts
 * that repeat one another; the second takes the build stamp in the last text apart by position.
 */
#include "zu/kestro/kestrort/ModuleEntry.h"

#include <gtest/gtest.h>

#include <string>

TEST(VersionRecord, NineKeyedTextsThenNullAtOneAddress) {
    char** const record = nZUVersion_KESTRORT_getVersionStringArray();
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(record, nZUVersion_KESTRORT_getVersionStringArray());
    const char* const keys[] = {"CompanyName",      "LegalNotice",     "ProductName",
                                "OriginalFilename", "FileDescription", "ProductVersion",
                                "FileVersion",      "InternalName",    "Comments"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, record[i]);
        // 12 is the eleven characters of "nZUVersion_" plus the "=".
        EXPECT_EQ(std::string("nZUVersion_") + keys[i] + "=",
                  std::string(record[i]).substr(0, 12 + std::string(keys[i]).size()));
    }
    EXPECT_EQ(nullptr, record[9]);

    EXPECT_STREQ("nZUVersion_ProductName=KESTRORT", record[2]);
    EXPECT_STREQ("nZUVersion_OriginalFilename=kestrort.out", record[3]);
    EXPECT_STREQ("nZUVersion_FileDescription=ZU Fervane", record[4]);
    // "nZUVersion_ProductVersion=" is 26 characters long; what follows must recur in the next two
    // texts.
    const std::string version = std::string(record[5]).substr(26);
    EXPECT_EQ("nZUVersion_FileVersion=" + version, record[6]);
    EXPECT_EQ("nZUVersion_InternalName=KESTRORT " + version, record[7]);
}

TEST(VersionRecord, TheBuildStampIsADateATimeAndTheConfiguration) {
    const std::string comments = nZUVersion_KESTRORT_getVersionStringArray()[8];
    // 20 skips "nZUVersion_Comments=".
    const std::string stamp = comments.substr(20);
    // yyyy/mm/dd hh:mm:ss, then the configuration.
    ASSERT_GT(stamp.size(), 21u) << stamp;
    // The digit positions of the stamp; the separators between them are checked next.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u}) {
        EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << stamp;
    }
    EXPECT_EQ("// ::", std::string() + stamp[4] + stamp[7] + stamp[10] + stamp[13] + stamp[16]) << stamp;
    EXPECT_NE("00", stamp.substr(5, 2)) << stamp;
    // Date, space and time fill positions 0 to 18.
    EXPECT_EQ(", kestrort/", stamp.substr(19, 11)) << stamp;
    EXPECT_EQ("/release", stamp.substr(stamp.size() - 8)) << stamp;
}
