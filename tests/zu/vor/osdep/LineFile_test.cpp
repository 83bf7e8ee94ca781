/*
 * Checks how a LineFile cuts a stream of bytes into numbered lines, reading it block by block.
 * Most cases write their bytes to a real file, and Lines opens it, swaps the reader's refill
 * function for one that limits the refill size, and collects the outcome of each call as a short
 * string. The refill size is passed through the shared g_chunk, which has to be set before reading
 * starts. The remaining cases cover failed reads, the refill function on its own, and creation
 * when memory runs out.
 */
#include "zu/vor/osdep/LineFile.h"

#include "zu/vor/osdep/IniMemoryTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace zu::vor::osdep;

namespace {

std::string HostFile(const std::string& name) {
    const char* root = std::getenv("ZU_TEST_TMP");
    return std::string(root != nullptr ? root : ".") + "/" + name;
}

// The temporary output stream is destroyed at the end of its statement, so the bytes are flushed
// and the file is closed before fopen opens it. Binary mode on both sides keeps CR, LF and NUL
// bytes as given.
std::FILE* OpenWith(const std::string& name, const std::string& bytes) {
    std::string path = HostFile(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return std::fopen(path.c_str(), "rb");
}

// Refills of at most g_chunk bytes, to put block boundaries anywhere.
std::int32_t g_chunk = kLineFileBlockSize;
// The signature has no place for a chunk size, so it comes from g_chunk. Taking the smaller value
// keeps a refill within the room the reader offered.
std::int32_t ReadInChunks(std::FILE* source, std::int32_t size, std::int32_t* got, char* block) {
    return LineFileReadFromFile(source, std::min(size, g_chunk), got, block);
}

// Every call's result until the end of the file: "text#n" for a line numbered n, "text+" for
// a part of a line that did not fit, "!status" for a failure.
std::vector<std::string> ReadAll(LineFile* file, std::int32_t capacity) {
    std::vector<std::string> calls;
    // The extra byte is for the terminator, as the capacity counts text only: "abc" fits whole
    // into a capacity of 3.
    std::vector<char> out(std::size_t(capacity) + 1, 'X');
    // The limit ends the loop if the reader never reports the end of the file, so such a mistake
    // fails the test instead of hanging it.
    for (int guard = 0; guard < 100000; ++guard) {
        // The outputs start at -1 in every round, so a value from the call before cannot pass for
        // a fresh one.
        std::int32_t eof = -1;
        std::int32_t eol = -1;
        std::int32_t number = -1;
        std::int32_t status = IniLineFileInputFunction(file, out.data(), capacity, &eof, &eol, &number);
        if (status != 0) {
            calls.push_back("!" + std::to_string(status));
            break;
        }
        if (eof != 0) {
            EXPECT_EQ(0, eol);
            EXPECT_STREQ("", out.data());
            break;
        }
        calls.push_back(out.data() + (eol != 0 ? "#" + std::to_string(number) : std::string("+")));
    }
    return calls;
}

std::vector<std::string> Lines(const std::string& name, const std::string& bytes, std::int32_t capacity,
                               std::int32_t chunk = kLineFileBlockSize) {
    std::FILE* stream = OpenWith(name, bytes);
    EXPECT_NE(nullptr, stream);
    if (stream == nullptr) {
        return {};
    }
    LineFile* file = LineFileNew(stream);
    // Set on every run, so the default argument restores full blocks after a run with small
    // chunks.
    g_chunk = chunk;
    file->read = ReadInChunks;
    std::vector<std::string> calls = ReadAll(file, capacity);
    // Freeing the LineFile leaves the stream to its opener, which closes it afterwards.
    LineFileFree(file);
    std::fclose(stream);
    return calls;
}

using V = std::vector<std::string>;

TEST(LineFile, LineEndsAndTheirPairs) {
    struct Case {
        std::string bytes;
        V calls;
    } cases[] = {
        {"", {}},
        {"abc", {"abc#1"}},
        {"a\nb\n", {"a#1", "b#2"}},
        {"a\r\nb", {"a#1", "b#2"}},
        {"a\rb\r", {"a#1", "b#2"}},
        {"a\n\rb", {"a#1", "b#2"}},
        {std::string("a\0b", 3), {"a#1", "b#2"}},
        {std::string("a\r\0b", 4), {"a#1", "b#2"}},
        // Only the byte right after a line end can be its second half.
        {"a\r\n\r\nb", {"a#1", "#2", "b#3"}},
        {"a\r\n\nb", {"a#1", "#2", "b#3"}},
        {"a\n\n", {"a#1", "#2"}},
        {"a\r\r\n", {"a#1", "#2"}},
        {"\r\na", {"#1", "a#2"}},
        // Bytes above 0x7F and other control bytes are text to the reader.
        {"\xC3\xA9\x7F\t\x01", {"\xC3\xA9\x7F\t\x01#1"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.calls, Lines("ends" + std::to_string(n++), c.bytes, 100)) << c.bytes;
    }
}

TEST(LineFile, ALineLongerThanTheCapacityComesInParts) {
    EXPECT_EQ((V{"abc+", "def+", "g#1", "h#2"}), Lines("parts1", "abcdefg\nh", 3));
    // A part that fills the buffer exactly: the line end follows in the next call.
    EXPECT_EQ((V{"abc+", "#1", "d#2"}), Lines("parts2", "abc\r\nd", 3));
    // The only part fills the buffer, and the next call finds the end of the file with no text
    // left, so this line is never reported with a number.
    EXPECT_EQ((V{"abc+"}), Lines("parts3", "abc", 3));
}

TEST(LineFile, BlockBoundariesDoNotChangeTheLines) {
    std::string bytes = "first\r\nsecond\n\rthird\rfourth\n\n\r\nfifth";
    // The length is given because the literal starts with a NUL, which would otherwise make it an
    // empty string.
    bytes += std::string("\0sixth\r", 7);
    V whole = Lines("chunks", bytes, 4);
    ASSERT_EQ((V{"firs+", "t#1", "seco+", "nd#2", "thir+", "d#3", "four+", "th#4", "#5", "#6", "fift+", "h#7",
                 "sixt+", "h#8"}),
              whole);
    // A chunk of 1 puts a refill between the two bytes of every line end pair, and the larger
    // chunks move the boundaries elsewhere in the text.
    for (std::int32_t chunk : {1, 2, 3, 5, 7}) {
        EXPECT_EQ(whole, Lines("chunks", bytes, 4, chunk)) << chunk;
    }
}

TEST(LineFile, ALineEndPairSplitByARefillIsOneLineEnd) {
    // The first refill ends right after the CR (or LF) of the first line.
    std::string first(kLineFileBlockSize - 1, 'x');
    for (const char* pair : {"\r\n", "\n\r"}) {
        EXPECT_EQ((V{first + "#1", "y#2", "z#3"}), Lines("split", first + pair + "y\nz", 4096))
            << int(pair[0]);
    }
}

TEST(LineFile, AReadFailureEndsTheCallWithItsStatus) {
    std::FILE* stream = OpenWith("failing", std::string(3000, 'a') + "\nb\n");
    ASSERT_NE(nullptr, stream);
    LineFile* file = LineFileNew(stream);
    // A lambda without captures can still reach a static, which is set back to zero before use so
    // that the count starts afresh.
    static int calls;
    calls = 0;
    file->read = [](std::FILE* source, std::int32_t size, std::int32_t* got, char* block) -> std::int32_t {
        return ++calls == 1 ? LineFileReadFromFile(source, size, got, block) : -5002;
    };
    // The long line is still unfinished when the first block is used up, so the same call asks for
    // a second refill and gets -5002. The text gathered so far is not handed out as a part.
    EXPECT_EQ((V{"!-5002"}), ReadAll(file, 4096));
    LineFileFree(file);
    std::fclose(stream);
}

TEST(LineFile, ReadingFromFileReportsTheStreamErrorState) {
    std::FILE* good = OpenWith("good", "hello");
    ASSERT_NE(nullptr, good);
    char block[16];
    std::int32_t got = -1;
    EXPECT_EQ(0, LineFileReadFromFile(good, 16, &got, block));
    EXPECT_EQ(5, got);
    // Reading at the end of the file is a success with 0 bytes, which is how the end differs from
    // a failure.
    EXPECT_EQ(0, LineFileReadFromFile(good, 16, &got, block));
    EXPECT_EQ(0, got);
    std::fclose(good);

    // Reading a stream opened for writing puts it in its error state.
    std::FILE* writeOnly = std::fopen(HostFile("writeonly").c_str(), "wb");
    ASSERT_NE(nullptr, writeOnly);
    got = -1;
    EXPECT_EQ(-5002, LineFileReadFromFile(writeOnly, 16, &got, block));
    EXPECT_EQ(0, got);
    std::fclose(writeOnly);
}

TEST(LineFile, CreationReportsAFailedAllocation) {
    // Creation makes two allocations, and the failure of either one has to give null. No read
    // takes place, so a null stream is enough.
    for (std::uint32_t n = 1; n <= 2; ++n) {
        IniMemFailAllocation(n);
        EXPECT_EQ(nullptr, LineFileNew(nullptr)) << n;
    }
    IniMemFailAllocation(0);
    LineFile* file = LineFileNew(nullptr);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(0, file->count);
    EXPECT_EQ(0, file->lines);
    EXPECT_EQ('\0', file->lineEnd);
    LineFileFree(file);
}

} // namespace
