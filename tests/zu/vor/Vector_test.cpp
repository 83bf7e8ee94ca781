/*
 * Checks a growable array and its serialised form. Tracked elements count their live instances and
 * can fail a chosen copy, and the fixture resets these shared counters before each test and checks
 * afterwards that nothing is left alive, so leaks and double destruction show up without extra
 * code in the tests. Make and Values turn lists of ints into vectors and back. Later tests switch
 * to elements that serialise themselves and check that a refused read or write leaves the target,
 * the buffer and the cursor as they were.
 */
#include "zu/vor/Vector.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Serialize.h"
#include "zu/vor/StringBase.h"

#include "support/HexBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace zu::vor;
using zu::vor::exception::BufferOverflow;
using zu::vor::exception::DeserializationError;
using zu::vor::exception::InvalidSequence;
using zu::vor::exception::OutOfRange;

namespace {

// A type of its own, so that EXPECT_THROW cannot mistake an error raised by the vector for the
// planned failure.
struct CopyFailure {};

// Counts its live instances, so that a leak or a double destruction shows, and fails its copy
// constructor once a given number of copies has been made.
struct Tracked {
    // Raised by each constructor that completes and lowered by the destructor. It is static, so it
    // covers the elements of all vectors and temporaries together.
    static int live;
    static int copiesLeft; // the copy after this many throws; negative: never

    int value;

    // The default argument makes this the default constructor too, which is why sized vectors hold
    // zeros. It is not explicit, and it does not draw on copiesLeft, so temporaries made from an
    // int never fail.
    Tracked(int v = 0) : value(v) { ++live; }
    Tracked(const Tracked& other) : value(other.value) {
        // The throw comes before live is raised, because no destructor runs for an object whose
        // constructor threw. With copiesLeft at 2, two copies succeed and bring it to 0, and the
        // third throws.
        if (copiesLeft == 0) {
            throw CopyFailure();
        }
        if (copiesLeft > 0) {
            --copiesLeft;
        }
        ++live;
    }
    // Assignment creates no instance, so it leaves live alone, and it never throws or uses up a
    // permitted copy.
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
    bool operator==(const Tracked& other) const { return value == other.value; }
};
int Tracked::live = 0;
int Tracked::copiesLeft = -1;

class VectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counters outlive a test, so a value left by a failed one would otherwise spoil the
        // next.
        Tracked::live = 0;
        Tracked::copiesLeft = -1;
    }
    // Runs after the test body has returned, when its local vectors are already destroyed.
    void TearDown() override { EXPECT_EQ(0, Tracked::live) << "elements leaked or destroyed twice"; }
};

// Elements go in one at a time, so the capacity follows the growth rule and not the list length:
// three values give capacity 3, but five give 7. Several tests depend on this.
Vector<Tracked> Make(std::initializer_list<int> values) {
    Vector<Tracked> v;
    for (int x : values) {
        v.push_back(Tracked(x));
    }
    return v;
}

// Copies out plain ints, so that looking at a vector neither changes live nor uses up a permitted
// copy.
std::vector<int> Values(const Vector<Tracked>& v) {
    std::vector<int> values;
    for (const Tracked& t : v) {
        values.push_back(t.value);
    }
    return values;
}

WideString W(const char16_t* text) {
    return WideString(text);
}

// Growth goes from c to 2c + 1, hence 1, 3, 7, 15, 31. Before the first element nothing is
// allocated, and begin and end are both null.
TEST_F(VectorTest, PushBackGrowsToTwiceThePlusOne) {
    Vector<Tracked> v;
    EXPECT_EQ(nullptr, v.begin());
    EXPECT_EQ(nullptr, v.end());
    EXPECT_EQ(0u, v.capacity());
    std::vector<std::uint32_t> capacities;
    for (int i = 0; i < 16; ++i) {
        v.push_back(Tracked(i));
        capacities.push_back(v.capacity());
    }
    EXPECT_EQ((std::vector<std::uint32_t>{1, 3, 3, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15, 31}),
              capacities);
    EXPECT_EQ(16u, v.size());
    for (std::uint32_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(int(i), v[i].value);
    }

    struct Case {
        std::uint32_t capacity;
        std::uint32_t grown; // 0: OutOfRange, line 125
    } cases[] = {
        {0, 1},
        {7, 15},
        {0x7FFFFFFFu, 0xFFFFFFFFu},
        {0x80000000u, 0x80000001u}, // cannot be doubled: one more
        {0xFFFFFFFEu, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 0},
    };
    // 0x7FFFFFFF is the largest capacity whose 2c + 1 still fits 32 bits. From 0x80000000 on,
    // growth falls back to one more element, and at 0xFFFFFFFF even that is impossible and throws.
    // A 0 in the table stands for the throw, so a call that returns there fails the comparison.
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(c.grown, vector::GrownCapacity(c.capacity)) << c.capacity;
        } catch (const OutOfRange& e) {
            EXPECT_EQ(0u, c.grown) << c.capacity;
            EXPECT_STREQ("zu/vor/SafeInteger", e.file);
            EXPECT_EQ(125u, e.line);
        }
    }
}

TEST_F(VectorTest, ConstructionAllocatesExactly) {
    // Five elements in a capacity of 7 let the copy show that it takes the size of its source, not
    // the capacity.
    Vector<Tracked> five = Make({1, 2, 3, 4, 5});
    ASSERT_EQ(7u, five.capacity());

    const Vector<Tracked> copy(five);
    EXPECT_EQ(5u, copy.capacity());
    EXPECT_EQ(Values(five), Values(copy));
    EXPECT_NE(five.begin(), copy.begin());

    const Vector<Tracked> range(five.begin() + 1, five.begin() + 4);
    EXPECT_EQ((std::vector<int>{2, 3, 4}), Values(range));
    EXPECT_EQ(3u, range.capacity());

    // The source iterators belong to another container and element type; each element is built
    // from an int.
    const std::vector<int> ints{7, 8};
    const Vector<Tracked> converted(ints.begin(), ints.end());
    EXPECT_EQ((std::vector<int>{7, 8}), Values(converted));

    const Vector<Tracked> sized(3);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Values(sized));
    EXPECT_EQ(3u, sized.capacity());
    const Vector<std::uint32_t> numbers(2);
    // The OR is 0 only if both numbers are 0.
    EXPECT_EQ(0u, numbers[0] | numbers[1]) << "value-initialised";

    // Empty sources allocate nothing.
    const Vector<Tracked> empty;
    const Vector<Tracked> emptyCopy(empty);
    const Vector<Tracked> none(0);
    EXPECT_EQ(nullptr, emptyCopy.begin());
    EXPECT_EQ(nullptr, none.begin());

    // Assignment copies deeply with the exact size; moving leaves the source empty.
    Vector<Tracked> assigned = Make({9});
    assigned = five;
    EXPECT_EQ(Values(five), Values(assigned));
    EXPECT_EQ(5u, assigned.capacity());
    // A write to the copy must not show in the source, which would happen if both shared one
    // block.
    assigned[0].value = 100;
    EXPECT_EQ(1, five[0].value);
    Vector<Tracked> moved(std::move(assigned));
    EXPECT_TRUE(assigned.empty());
    EXPECT_EQ(100, moved[0].value);
}

TEST_F(VectorTest, AtChecksTheIndex) {
    Vector<Tracked> v = Make({1, 2, 3});
    // The const reference selects the constant overload of at. The two overloads record different
    // lines, 762 and 773, so the table also proves which one was called.
    const Vector<Tracked>& cv = v;
    EXPECT_EQ(3, v.at(2).value);
    EXPECT_EQ(3, cv.at(2).value);
    v.at(0).value = 10;
    EXPECT_EQ(10, v[0].value);
    EXPECT_EQ(3, v.back().value);

    struct Case {
        const char* what;
        std::function<void()> f;
        std::uint32_t line;
    } cases[] = {
        {"constant, size", [&] { cv.at(3); }, 762},
        {"modifiable, size", [&] { v.at(3); }, 773},
        {"modifiable, largest index", [&] { v.at(0xFFFFFFFFu); }, 773},
        {"temporary empty vector", [] { Vector<Tracked>().at(0); }, 773},
        {"constant, empty vector through a reference",
         [] {
             // Being const, this vector reaches the constant overload, unlike the temporary in the
             // row before it.
             const Vector<Tracked> e;
             e.at(0);
         },
         762},
    };
    for (const Case& c : cases) {
        try {
            c.f();
            ADD_FAILURE() << c.what << ": nothing thrown";
        } catch (const OutOfRange& e) {
            EXPECT_STREQ("zu/vor/Vector", e.file) << c.what;
            EXPECT_EQ(c.line, e.line) << c.what;
        }
    }
}

TEST_F(VectorTest, EraseShiftsDownAndKeepsTheStorage) {
    struct Case {
        const char* what;
        std::uint32_t first, last;
        std::vector<int> left;
    } cases[] = {
        {"first of three", 0, 1, {2, 3}},  {"middle", 1, 2, {1, 3}}, {"last", 2, 3, {1, 2}},
        {"two from the front", 0, 2, {3}}, {"all", 0, 3, {}},        {"empty range", 1, 1, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Vector<Tracked> v = Make({1, 2, 3});
        // The block's address is kept to show that erasing works in place and does not reallocate.
        const Tracked* storage = v.begin();
        Tracked* result = v.erase(v.begin() + c.first, v.begin() + c.last);
        // The result points at the element that followed the erased range. After erasing the last
        // of three that is index 2, the new end.
        EXPECT_EQ(v.begin() + c.first, result) << c.what;
        EXPECT_EQ(c.left, Values(v)) << c.what;
        EXPECT_EQ(3u, v.capacity()) << c.what;
        EXPECT_EQ(storage, v.begin()) << c.what;
        // The elements shifted down leave surplus instances at the tail, and these must be
        // destroyed at once, not when the vector goes. No other Tracked is alive here, so live
        // equals the new size.
        EXPECT_EQ(int(c.left.size()), Tracked::live) << c.what;
    }

    Vector<Tracked> v = Make({1, 2, 3});
    v.erase(v.begin() + 1);
    EXPECT_EQ((std::vector<int>{1, 3}), Values(v));
    v.pop_back();
    EXPECT_EQ((std::vector<int>{1}), Values(v));
    // Clearing destroys the elements but keeps the block, so the capacity stays 3 while live drops
    // to 0.
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(3u, v.capacity());
    EXPECT_EQ(0, Tracked::live);
}

TEST_F(VectorTest, ResizeAndReserve) {
    Vector<Tracked> v = Make({1, 2});
    // The capacity becomes 5, exactly the size asked for; the growth rule would have turned 3 into
    // 7.
    v.resize(5, Tracked(9));
    EXPECT_EQ((std::vector<int>{1, 2, 9, 9, 9}), Values(v));
    EXPECT_EQ(5u, v.capacity());

    const Tracked* storage = v.begin();
    // Shrinking destroys the tail in place and keeps both block and capacity, unlike growing.
    v.resize(2);
    EXPECT_EQ((std::vector<int>{1, 2}), Values(v));
    EXPECT_EQ(storage, v.begin());
    EXPECT_EQ(5u, v.capacity());

    // Growing builds a block of exactly the new size even when the capacity would do.
    v.resize(3);
    EXPECT_EQ((std::vector<int>{1, 2, 0}), Values(v));
    EXPECT_EQ(3u, v.capacity());

    // The value may be an element of the vector itself.
    v.resize(5, v[1]);
    EXPECT_EQ((std::vector<int>{1, 2, 0, 2, 2}), Values(v));

    // A request below the capacity of 5 does nothing, and a larger one is met exactly: 12 gives
    // 12.
    v.reserve(4);
    EXPECT_EQ(5u, v.capacity());
    v.reserve(12);
    EXPECT_EQ(12u, v.capacity());
    EXPECT_EQ((std::vector<int>{1, 2, 0, 2, 2}), Values(v));
}

// The element count fits 32 bits but the byte count is one more than the largest 32-bit value, so
// a wrapped product would ask for 0 bytes. The throw must come while the old block is still in
// place, which the size, capacity and value checks confirm after each attempt.
TEST_F(VectorTest, ByteSizeIsCheckedBeforeAnythingIsAllocated) {
    // 2^30 four-byte elements are 2^32 bytes.
    Vector<std::uint32_t> v;
    v.push_back(42);
    const std::function<void()> attempts[] = {
        [&] { v.reserve(1u << 30); },
        [&] { v.resize(1u << 30, 7); },
        [] { Vector<std::uint32_t> big(1u << 30); },
    };
    for (const auto& attempt : attempts) {
        try {
            attempt();
            ADD_FAILURE() << "no overflow";
        } catch (const OutOfRange& e) {
            EXPECT_STREQ("zu/vor/SafeInteger", e.file);
            EXPECT_EQ(163u, e.line);
        }
        EXPECT_EQ(1u, v.size());
        EXPECT_EQ(1u, v.capacity());
        EXPECT_EQ(42u, v[0]);
    }
}

// Lets each copy of each operation fail in turn and requires the vector to look as if the
// operation had never started: same elements, same block, same capacity and no stray instances. An
// operation passes only if it finishes the new elements before it gives up the old ones.
TEST_F(VectorTest, FailingCopyLeavesTheOldContent) {
    const Vector<Tracked> source = Make({7, 8, 9, 10});
    struct Case {
        const char* what;
        // A growing push_back on three elements copies the 3 old ones and the new one, 4 in all;
        // resizing to 5 copies 3 and adds 2. Change this number along with the vector's way of
        // copying.
        int copies; // the number of element copies the operation makes when it succeeds
        std::function<void(Vector<Tracked>&)> op;
    } cases[] = {
        {"push_back growing", 4, [](Vector<Tracked>& v) { v.push_back(Tracked(4)); }},
        {"push_back of an own element growing", 4, [](Vector<Tracked>& v) { v.push_back(v[0]); }},
        {"reserve", 3, [](Vector<Tracked>& v) { v.reserve(10); }},
        {"resize growing", 5, [](Vector<Tracked>& v) { v.resize(5, Tracked(5)); }},
        {"copy assignment", 4, [&](Vector<Tracked>& v) { v = source; }},
        {"copy and swap by hand", 4,
         [&](Vector<Tracked>& v) {
             // If a copy throws, it does so here, before the swap, so v has not been touched.
             Vector<Tracked> copy(source);
             v.swap(copy);
         }},
    };
    for (const Case& c : cases) {
        for (int failAt = 0; failAt < c.copies; ++failAt) {
            Vector<Tracked> v = Make({1, 2, 3});
            // The vector must be full, or push_back would not grow and would make one copy instead
            // of four.
            ASSERT_EQ(3u, v.capacity());
            const Tracked* storage = v.begin();
            // Taken after v is built, so it counts the 4 elements of source as well as the 3 of v.
            const int live = Tracked::live;
            // Armed just before the operation and disarmed right after it, because Make copies
            // elements too and would otherwise fail in the next round.
            Tracked::copiesLeft = failAt;
            EXPECT_THROW(c.op(v), CopyFailure) << c.what << " failing at copy " << failAt;
            Tracked::copiesLeft = -1;
            EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(v)) << c.what << " " << failAt;
            EXPECT_EQ(storage, v.begin()) << c.what << " " << failAt;
            EXPECT_EQ(3u, v.capacity()) << c.what << " " << failAt;
            EXPECT_EQ(live, Tracked::live) << c.what << " " << failAt << ": copies left behind";
        }
        Vector<Tracked> v = Make({1, 2, 3});
        // Exactly the stated number of copies is allowed, so this run fails if the operation needs
        // more, while the loop above fails if it needs fewer.
        Tracked::copiesLeft = c.copies;
        EXPECT_NO_THROW(c.op(v)) << c.what;
        Tracked::copiesLeft = -1;
    }
}

TEST_F(VectorTest, PushingAnOwnElementWhileGrowing) {
    Vector<WideString> names;
    names.push_back(W(u"first name, long enough to live on the heap"));
    names.push_back(W(u"second"));
    names.push_back(W(u"third"));
    ASSERT_EQ(3u, names.capacity());
    // The argument is a reference into the block being replaced, so freeing that block before the
    // copy is made would leave it dangling.
    names.push_back(names[0]); // grows: the old block goes after the copy
    // The capacity is now 7, so this push covers an own element without growth.
    names.push_back(names.back());
    ASSERT_EQ(5u, names.size());
    EXPECT_EQ(0, names[3].compare(names[0]));
    EXPECT_EQ(0, names[4].compare(W(u"first name, long enough to live on the heap")));
}

// The unequal lengths are tried both ways round, so that neither operand passes as equal for being
// the start of the other. An empty vector equals another empty one however each was made.
TEST_F(VectorTest, EqualityComparesSizesThenElementsInOrder) {
    struct Case {
        Vector<Tracked> a, b;
        bool equal;
    } cases[] = {
        {Make({}), Make({}), true},
        {Make({}), Vector<Tracked>(0), true},
        {Make({1, 2}), Make({1, 2}), true},
        {Make({1, 2}), Make({2, 1}), false},
        {Make({1, 2}), Make({1, 2, 3}), false},
        {Make({1, 2, 3}), Make({1, 2}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.equal, c.a == c.b) << Values(c.a).size() << " vs " << Values(c.b).size();
    }
}

// The result tells whether the text was added. "tAG1" matches "Tag1" and is dropped, and the first
// spelling stays. "Tag" is added, since a common beginning is not a match. Five calls after the
// first include four distinct outcomes to check, and the size ends at 4.
TEST_F(VectorTest, PushBackUniqueIgnoresAsciiCase) {
    Vector<WideString> names;
    EXPECT_TRUE(names.pushBackUnique(W(u"Tag1")));
    EXPECT_TRUE(names.pushBackUnique(W(u"Tag2")));
    EXPECT_FALSE(names.pushBackUnique(W(u"tAG1")));
    EXPECT_TRUE(names.pushBackUnique(W(u"T\u00C4g1"))) << "only ASCII letters fold";
    EXPECT_TRUE(names.pushBackUnique(W(u"Tag")));
    EXPECT_EQ(4u, names.size());
    EXPECT_EQ(0, names[0].compare(W(u"Tag1")));
}

// A record of a name path, a value and a 32-bit field, as attribute tables hold them.
struct Attribute {
    Vector<WideString> path;
    WideString value;
    std::uint32_t flags = 0;
};

TEST_F(VectorTest, RecordsHoldingVectorsCopyDeeply) {
    Vector<Attribute> table;
    for (std::uint32_t i = 0; i < 5; ++i) {
        Attribute a;
        a.path.push_back(W(u"Scaling"));
        // The letter, A to E, and flags both identify the row, so a mixed-up order would show.
        a.path.push_back(WideString(1, WChar(u'A' + i)));
        a.value = W(u"v");
        a.flags = i;
        table.push_back(a);
    }
    Vector<Attribute> copy(table);
    Vector<Attribute> assigned;
    assigned = table;
    // The source is changed only after both copies exist. Anything still shared would show up in
    // them as "changed" or as a third path element.
    table[0].path[1] = W(u"changed");
    table[0].path.push_back(W(u"more"));

    for (const Vector<Attribute>* v : {&copy, &assigned}) {
        std::uint32_t i = 0;
        for (const Attribute& a : *v) {
            ASSERT_EQ(2u, a.path.size());
            EXPECT_EQ(0, a.path[1].compare(WideString(1, WChar(u'A' + i))));
            EXPECT_EQ(i, a.flags);
            ++i;
        }
        // Without this check an empty copy would pass, as the loop above would have nothing to
        // compare.
        EXPECT_EQ(5u, i);
    }
    // After the swap the edited row, with three path elements, is in copy, and the untouched one
    // is in table.
    copy.swap(table);
    EXPECT_EQ(3u, copy[0].path.size());
    EXPECT_EQ(2u, table[0].path.size());
}

// ---- Serialised form, with an element type like the access-control host entries: a pattern
// as a serialised wide string and two rights masks. It has a virtual destructor and checks its
// own room.
class Entry {
public:
    Entry() = default;
    Entry(const char16_t* pattern, std::uint32_t granted, std::uint32_t denied)
        : pattern(pattern), granted(granted), denied(denied) {}
    Entry(const Entry&) = default;
    Entry& operator=(const Entry&) = default;
    virtual ~Entry() = default;

    bool operator==(const Entry& other) const {
        return pattern.compare(other.pattern) == 0 && granted == other.granted && denied == other.denied;
    }
    // The 8 bytes are the two masks. Adding through SafeInteger makes a sum beyond 32 bits throw
    // instead of wrapping to a small size that would pass the room check.
    std::uint32_t getSerializedSize() const { return (SafeInteger(GetSerializedSize(pattern)) + 8u).value(); }
    // Tests the room for the whole entry before the first byte, so a refusal leaves the buffer and
    // the cursor alone. The order of the fields is the format and must match deserialize.
    void serialize(std::uint8_t*& cursor, const std::uint8_t* end) const {
        if (!HasRoom(cursor, end, getSerializedSize())) {
            throw BufferOverflow();
        }
        Serialize(pattern, cursor, end);
        Serialize(granted, cursor, end);
        Serialize(denied, cursor, end);
    }
    void deserialize(const std::uint8_t*& cursor, const std::uint8_t* end) {
        // Reading goes through a local cursor into a local entry. If any field throws, neither
        // this object nor the caller's cursor has changed.
        const std::uint8_t* next = cursor;
        Entry read;
        Deserialize(read.pattern, next, end);
        Deserialize(read.granted, next, end);
        Deserialize(read.denied, next, end);
        *this = read;
        // Moved last, so it advances only once the object holds the new values.
        cursor = next;
    }

    WideString pattern;
    std::uint32_t granted = 0;
    std::uint32_t denied = 0;
};

using testsupport::Bytes;
using testsupport::FromHex;
using testsupport::Hex;

// The first pattern has two units but three bytes, so a length counted in units would show in the
// image. The second has an empty pattern and a mask with the top bit set.
Vector<Entry> Entries() {
    Vector<Entry> v;
    v.push_back(Entry(u"h\u00E9", 1, 2));
    v.push_back(Entry(u"", 0x8000000Fu, 0));
    return v;
}
// A count of 2, then for each entry the byte length of the pattern, its bytes and the two masks,
// all numbers with the low byte first: 0x8000000F is stored as 0F 00 00 80.
const char* const k_EntriesImage = "02 00 00 00 "
                                   "03 00 00 00 68 C3 A9 01 00 00 00 02 00 00 00 "
                                   "00 00 00 00 0F 00 00 80 00 00 00 00";

TEST_F(VectorTest, SerialisedFormIsACountAndTheElements) {
    const Vector<Entry> v = Entries();
    // 4 for the count, 4 + 3 + 8 = 15 for the first entry and 4 + 0 + 8 = 12 for the second, 31 in
    // all.
    ASSERT_EQ(4u + 15u + 12u, GetSerializedSize(v));
    Bytes out(GetSerializedSize(v));
    std::uint8_t* cursor = out.data();
    Serialize(v, cursor, out.data() + out.size());
    EXPECT_EQ(k_EntriesImage, Hex(out));
    EXPECT_EQ(out.data() + out.size(), cursor);

    Vector<Entry> back;
    // Starts with other content, which reading must replace and not extend.
    back.push_back(Entry(u"old", 3, 3));
    const std::uint8_t* in = out.data();
    Deserialize(back, in, out.data() + out.size());
    EXPECT_TRUE(back == v);
    EXPECT_EQ(out.data() + out.size(), in);

    // The empty vector is its count alone.
    const Vector<Entry> empty;
    EXPECT_EQ(4u, GetSerializedSize(empty));
    // Filled with 0xAA so that the four zeros can only come from the call.
    Bytes four(4, 0xAA);
    cursor = four.data();
    Serialize(empty, cursor, four.data() + 4);
    EXPECT_EQ("00 00 00 00", Hex(four));
    in = four.data();
    Deserialize(back, in, four.data() + 4);
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(four.data() + 4, in);
}

TEST_F(VectorTest, SerialisingIntoTooLittleRoomWritesNothing) {
    const Vector<Entry> v = Entries();
    const std::uint32_t size = GetSerializedSize(v);
    Bytes out(size, 0xAA);
    std::uint8_t* cursor = out.data();
    try {
        // The full size is 31 and the range holds 30. The count and the first entry would fit, so
        // an unchanged buffer shows that the total is checked before the count is written.
        Serialize(v, cursor, out.data() + size - 1);
        FAIL() << "one byte short taken";
    } catch (const BufferOverflow& e) {
        EXPECT_EQ(nullptr, e.file);
        EXPECT_EQ(0u, e.line);
    }
    EXPECT_EQ(out.data(), cursor);
    EXPECT_EQ(Bytes(size, 0xAA), out);
}

// The images fail at ever later points: in the count, in its bound, then inside the first and the
// second element. By the second element one entry has already been read, so the new elements must
// be collected apart from the target and put in place only at the end.
TEST_F(VectorTest, RefusedSerialisedFormLeavesTargetAndCursor) {
    struct Case {
        const char* what;
        const char* image;
        // Malformed text is reported by its own exception type. In that row the pattern length 2
        // and both masks are present, so C0 80 is the sole reason to refuse.
        bool invalidSequence; // else DeserializationError
    } cases[] = {
        {"count cut short", "01 00 00", false},
        {"count 10, nine bytes from the count on", "0A 00 00 00 00 00 00 00 00", false},
        {"count 0xFFFFFFFF", "FF FF FF FF 00 00 00 00", false},
        {"count passes, the element runs out", "01 00 00 00 00 00 00 00 01 00 00 00", false},
        {"second element runs out", "02 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 00 00", false},
        {"second element's text malformed",
         "02 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 C0 80 00 00 00 00 00 00 00 00", true},
    };
    for (const Case& c : cases) {
        const Bytes in = FromHex(c.image);
        Vector<Entry> target;
        target.push_back(Entry(u"kept", 5, 6));
        const Vector<Entry> before(target);
        // An unchanged address shows that the target kept its own block and was not emptied and
        // refilled.
        const Entry* storage = target.begin();
        const std::uint8_t* cursor = in.data();
        try {
            Deserialize(target, cursor, in.data() + in.size());
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const DeserializationError& e) {
            EXPECT_FALSE(c.invalidSequence) << c.what;
            EXPECT_EQ(nullptr, e.file) << c.what;
        } catch (const InvalidSequence&) {
            EXPECT_TRUE(c.invalidSequence) << c.what;
        }
        EXPECT_EQ(in.data(), cursor) << c.what;
        EXPECT_TRUE(target == before) << c.what;
        EXPECT_EQ(storage, target.begin()) << c.what;
    }

    // The count bound includes the count word itself: nine elements in nine bytes pass it and
    // fail only in the element reader.
    const Bytes nine = FromHex("09 00 00 00 00 00 00 00 00");
    Vector<Entry> target;
    const std::uint8_t* cursor = nine.data();
    EXPECT_THROW(Deserialize(target, cursor, nine.data() + nine.size()), DeserializationError);
    EXPECT_EQ(nine.data(), cursor);
}

// An element that reads no bytes of its own, so that only the count check can refuse a count.
struct Weightless {
    std::uint32_t getSerializedSize() const { return 0; }
    void serialize(std::uint8_t*&, const std::uint8_t*) const {}
    void deserialize(const std::uint8_t*&, const std::uint8_t*) {}
};

// A count may be as large as the number of bytes from its own first byte on: four bytes allow 4
// but not 5, nine allow 9 but not 10. The bound stops a huge count from causing a huge allocation
// before any element is read.
TEST_F(VectorTest, CountIsBoundedByTheBytesFromTheCountWordOn) {
    struct Case {
        const char* image;
        std::uint32_t count; // read when accepted
        bool accepted;
    } cases[] = {
        {"00 00 00 00", 0, true},
        {"04 00 00 00", 4, true},
        {"05 00 00 00", 0, false},
        {"09 00 00 00 00 00 00 00 00", 9, true},
        {"0A 00 00 00 00 00 00 00 00", 0, false},
    };
    for (const Case& c : cases) {
        const Bytes in = FromHex(c.image);
        // Two elements to begin with, so that both a replaced and a kept size can be told apart
        // from an empty vector.
        Vector<Weightless> v(2);
        const std::uint8_t* cursor = in.data();
        if (c.accepted) {
            Deserialize(v, cursor, in.data() + in.size());
            EXPECT_EQ(c.count, v.size()) << c.image;
            // Only the count word has been used, as the elements read nothing; the bytes after it
            // are left to the caller.
            EXPECT_EQ(in.data() + 4, cursor) << c.image;
        } else {
            EXPECT_THROW(Deserialize(v, cursor, in.data() + in.size()), DeserializationError) << c.image;
            EXPECT_EQ(2u, v.size()) << c.image;
            EXPECT_EQ(in.data(), cursor) << c.image;
        }
    }
}

// An element whose serialised size is half the 32-bit range.
struct Huge {
    std::uint32_t getSerializedSize() const { return 0x80000000u; }
    void serialize(std::uint8_t*&, const std::uint8_t*) const {}
    void deserialize(const std::uint8_t*&, const std::uint8_t*) {}
};

// One element gives 0x80000000 + 4. Two give 2^32 + 4, which would wrap to 4 in 32 bits, so the
// sum has to throw.
TEST_F(VectorTest, SerialisedSizeBeyond32BitsIsRefused) {
    Vector<Huge> v(1);
    EXPECT_EQ(0x80000004u, GetSerializedSize(v));
    v.push_back(Huge());
    try {
        GetSerializedSize(v);
        FAIL() << "a truncated size was returned";
    } catch (const OutOfRange& e) {
        EXPECT_STREQ("zu/vor/SafeInteger", e.file);
        EXPECT_EQ(125u, e.line);
    }
    // Eight bytes would be enough for the wrapped size of 4, so a room check on a truncated size
    // would pass here and let the count be written. The untouched first byte and the cursor show
    // that the size is computed, and refused, before any writing.
    std::uint8_t out[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    std::uint8_t* cursor = out;
    EXPECT_THROW(Serialize(v, cursor, out + 8), OutOfRange);
    EXPECT_EQ(out, cursor);
    EXPECT_EQ(0xAA, out[0]);
}

} // namespace
