/*
 * Checks a list of equally sized elements that are addressed by positions counted from 1. Elements
 * go in and come out by address, so a list of pointers is handed the address of a pointer.
 * PointerList joins the texts behind its elements into one string, which lets a case state the
 * expected order as "adbc". Cases that make an allocation fail switch the failure off again before
 * they go on.
 */
#include "zu/vor/osdep/ListMem.h"

#include "zu/vor/osdep/IniMemoryTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zu::vor::osdep;

namespace {

// A list of pointers into `names`, as the INI parser keeps its records.
struct PointerList {
    ListMem* list = ListMemCreate(sizeof(void*));
    ~PointerList() { ListMemFree(list); }

    std::string contents() const {
        std::string s;
        // Positions run from 1 to the count inclusive, so an empty list gives an empty string.
        for (std::int32_t i = 1; i <= ListMemCount(list); ++i) {
            const char* p = nullptr;
            EXPECT_EQ(0, ListMemGet(list, &p, i));
            s += p;
        }
        return s;
    }
};

const char* const kA = "a";
const char* const kB = "b";
const char* const kC = "c";
const char* const kD = "d";

TEST(ListMem, ElementsHoldWholePointers) {
    // Pointers that differ only in their upper half on a 64-bit host must stay apart.
    std::vector<char> storage(64);
    PointerList l;
    ASSERT_NE(nullptr, l.list);
    EXPECT_EQ(sizeof(void*), l.list->elementSize);
    for (char& c : storage) {
        char* p = &c;
        // The variable p is gone after each round, so the list has to keep a copy of the pointer
        // and not the address it was given.
        ASSERT_EQ(0, ListMemInsert(l.list, &p, kListMemAppend));
    }
    for (std::size_t i = 0; i < storage.size(); ++i) {
        char* p = nullptr;
        ASSERT_EQ(0, ListMemGet(l.list, &p, std::int32_t(i + 1)));
        EXPECT_EQ(&storage[i], p);
        // ListMemAt answers the address of the element inside the list, while ListMemGet copies
        // the element out. The element is itself a pointer, hence the extra level.
        EXPECT_EQ(&storage[i], *static_cast<char**>(ListMemAt(l.list, std::int32_t(i + 1))));
    }
}

// The new element takes the given position and those from there on move up by one: d at 2 turns
// "abc" into "adbc". One past the last element, here 4, is the same as appending, while 5 would
// leave a gap and is refused.
TEST(ListMem, InsertPlacesTheElementAtItsPosition) {
    struct Case {
        std::int32_t position;
        std::int32_t status;
        const char* after; // starting from "abc"
    } cases[] = {
        {kListMemAppend, 0, "abcd"},
        {kListMemFront, 0, "dabc"},
        {1, 0, "dabc"},
        {2, 0, "adbc"},
        {3, 0, "abdc"},
        {4, 0, "abcd"},
        {5, kListMemBadPosition, "abc"},
        {-2, kListMemBadPosition, "abc"},
    };
    for (const Case& c : cases) {
        PointerList l;
        for (const char* p : {kA, kB, kC}) {
            ASSERT_EQ(0, ListMemInsert(l.list, &p, kListMemAppend));
        }
        EXPECT_EQ(c.status, ListMemInsert(l.list, &kD, c.position)) << c.position;
        EXPECT_EQ(c.after, l.contents()) << c.position;
    }
}

TEST(ListMem, RemoveClosesTheGapAndCopiesOutOnlyWhenAsked) {
    PointerList l;
    for (const char* p : {kA, kB, kC, kD}) {
        ASSERT_EQ(0, ListMemInsert(l.list, &p, kListMemAppend));
    }
    const char* out = nullptr;
    EXPECT_EQ(0, ListMemRemove(l.list, &out, 2));
    EXPECT_EQ(kB, out);
    EXPECT_EQ("acd", l.contents());
    // Positions refer to the list as it is now: after b has gone, position 3 of "acd" is d. A null
    // output drops the element without copying it.
    EXPECT_EQ(0, ListMemRemove(l.list, nullptr, 3));
    EXPECT_EQ("ac", l.contents());
    // Two elements are left, so 3 is the first position past the end. A refused call also leaves
    // the output as it was.
    for (std::int32_t bad : {0, -1, 3}) {
        out = nullptr;
        EXPECT_EQ(kListMemBadPosition, ListMemRemove(l.list, &out, bad)) << bad;
        EXPECT_EQ(kListMemBadPosition, ListMemGet(l.list, &out, bad)) << bad;
        EXPECT_EQ(nullptr, ListMemAt(l.list, bad)) << bad;
        EXPECT_EQ(nullptr, out);
    }
    EXPECT_EQ(2, ListMemCount(l.list));
}

TEST(ListMem, AFullArrayGrowsByExactlyOneElementPerInsert) {
    PointerList l;
    EXPECT_EQ(0u, l.list->capacity);
    for (std::uint32_t n = 1; n <= 5; ++n) {
        ASSERT_EQ(0, ListMemInsert(l.list, &kA, kListMemAppend));
        EXPECT_EQ(n, l.list->capacity);
    }
    // Room left by a removal is used before the block grows.
    ASSERT_EQ(0, ListMemRemove(l.list, nullptr, 1));
    ASSERT_EQ(0, ListMemInsert(l.list, &kB, kListMemFront));
    EXPECT_EQ(5u, l.list->capacity);
    EXPECT_EQ("baaaa", l.contents());
}

TEST(ListMem, AFailedGrowthLeavesTheListUnchanged) {
    PointerList l;
    ASSERT_EQ(0, ListMemInsert(l.list, &kA, kListMemAppend));
    IniMemFailAllocation(1);
    // The block has to grow before any element is moved. If the shift came first, a failed growth
    // would leave the list damaged.
    EXPECT_EQ(-12, ListMemInsert(l.list, &kB, kListMemFront));
    IniMemFailAllocation(0);
    EXPECT_EQ("a", l.contents());
    EXPECT_EQ(1u, l.list->capacity);

    // Creation allocates twice, so each of the two failures is tried on its own.
    for (std::uint32_t n = 1; n <= 2; ++n) {
        IniMemFailAllocation(n);
        EXPECT_EQ(nullptr, ListMemCreate(sizeof(void*))) << n;
    }
    IniMemFailAllocation(0);
    // An element size of 0 is refused even though memory is available.
    EXPECT_EQ(nullptr, ListMemCreate(0));
}

// The key arrives as the caller passed it, but the element is the address of a slot in the list,
// so the text pointer has to be read out of that slot first. A result of 0 means a match.
std::int32_t CompareFirstLetter(const void* key, const void* element) {
    const char* text = nullptr;
    std::memcpy(&text, element, sizeof text);
    return *static_cast<const char*>(key) == text[0] ? 0 : 1;
}

// The list holds a, b, a2 and c, so "a" matches at positions 1 and 3. A search from 2 skips the
// first match and answers 3, and one from 4 finds nothing. The answer 0 can mean "not found"
// because no element has that position, and a start past the end gives it too.
TEST(ListMem, FindAnswersTheFirstMatchAtOrAfterTheStart) {
    const char* const kA2 = "a2";
    PointerList l;
    for (const char* p : {kA, kB, kA2, kC}) {
        ASSERT_EQ(0, ListMemInsert(l.list, &p, kListMemAppend));
    }
    struct Case {
        const char* key;
        std::int32_t start;
        std::int32_t found;
    } cases[] = {
        {"a", kListMemFromFirst, 1},
        {"a", 0, 1},
        {"a", 1, 1},
        {"a", 2, 3},
        {"a", 4, 0},
        {"c", 4, 4},
        {"c", 5, 0},
        {"z", -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.found, ListMemFind(l.list, c.key, c.start, CompareFirstLetter))
            << c.key << " " << c.start;
    }
}

TEST(ListMem, FindWithoutACompareFunctionComparesTheElementBytes) {
    PointerList l;
    for (const char* p : {kA, kB, kC}) {
        ASSERT_EQ(0, ListMemInsert(l.list, &p, kListMemAppend));
    }
    // Set to a value other than the element size, so the check after the search shows that the
    // search itself stored the size.
    gListMemBlockCompareSize = 1;
    EXPECT_EQ(2, ListMemFind(l.list, &kB, kListMemFromFirst, nullptr));
    EXPECT_EQ(sizeof(void*), gListMemBlockCompareSize);
    // The array has its own storage, so its address differs from kB. The bytes compared are those
    // of the pointer, not the letter it points to.
    char text[] = "b";
    const char* other = text; // equal text, different pointer
    EXPECT_EQ(0, ListMemFind(l.list, &other, kListMemFromFirst, nullptr));

    // The two elements differ only in their last byte, so comparing fewer than 3 bytes would
    // wrongly answer position 1.
    ListMem* bytes = ListMemCreate(3);
    ASSERT_EQ(0, ListMemInsert(bytes, "abc", kListMemAppend));
    ASSERT_EQ(0, ListMemInsert(bytes, "abd", kListMemAppend));
    EXPECT_EQ(2, ListMemFind(bytes, "abd", kListMemFromFirst, nullptr));
    EXPECT_EQ(3u, gListMemBlockCompareSize);
    ListMemFree(bytes);
}

} // namespace
