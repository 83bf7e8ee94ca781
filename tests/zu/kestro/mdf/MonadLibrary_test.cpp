/*
 * Checks how a monad library keeps its entries: lookup by name, refusal of repeated names,
 * listing, and deletion on release. Entries write their name to a vector when destroyed and the
 * library sets a flag; both belong to the test body and must outlive the library. Each class
 * object points back to the entry that made it, which shows which entry answered a lookup.
 * Libraries are created with new because their release deletes them.
 */
#include "zu/kestro/mdf/MonadLibrary.h"

#include "support/TextOf.h"

#include "zu/kestro/mdf/MonadClassDef.h"
#include "zu/kestro/monad/MonadClassBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Text;
using zu::kestro::mdf::MonadClassDef;
using zu::kestro::monad::IMonad;
using zu::kestro::monad::IMonadClass;
using zu::kestro::monad::IMonadRx;
using zu::vor::WideString;

// A class object that knows the entry that made it and deletes itself on release.
class Made : public zu::kestro::monad::MonadClassBase {
public:
    explicit Made(const MonadClassDef& definition) : definition(&definition) {}
    IMonad* newMonad(IMonadRx*, const VarData&, const VarData&) override { return nullptr; }
    zu::kestro::IOfflineItemBrowser* getOfflineBrowser(const VarData&) override { return nullptr; }
    void release() override { delete this; }

    // Not owned: it points into the library's entry, so read it before the library is released.
    const MonadClassDef* definition;
};

// Handed to each entry as its maker; the static_casts to Made in the tests rely on this being the
// function getClass ends up calling.
IMonadClass* NewMade(const MonadClassDef& definition) {
    return new Made(definition);
}

// An entry that counts its deletions under its name.
class CountingDef : public MonadClassDef {
public:
    CountingDef(const char16_t* name, std::vector<std::string>& deleted)
        : MonadClassDef(WideString(name), NewMade), m_deleted(deleted) {}
    // The base part is still alive while this body runs, so getName can be read here.
    ~CountingDef() override { m_deleted.push_back(Text(getName())); }

private:
    std::vector<std::string>& m_deleted;
};

class Library : public zu::kestro::mdf::MonadLibrary {
public:
    explicit Library(bool& deleted) : m_deleted(deleted) {}
    ~Library() override { m_deleted = true; }

private:
    bool& m_deleted;
};

std::vector<std::string> Names(zu::kestro::monad::IMonadLibrary& library) {
    std::vector<std::string> names;
    for (const WideString& name : library.getClassNames()) {
        names.push_back(Text(name));
    }
    return names;
}

// Two spellings of one name must give two distinct objects that both lead back to the same entry.
TEST(MdfMonadLibrary, GetClassFindsTheNameInAnyCaseWithANewObjectEachTime) {
    std::vector<std::string> deleted;
    bool libraryDeleted = false;
    auto* library = new Library(libraryDeleted);
    auto* tag = new CountingDef(u"Tag", deleted);
    ASSERT_TRUE(library->addClass(tag));

    IMonadClass* lower = library->getClass(WideString(u"tag"));
    IMonadClass* upper = library->getClass(WideString(u"TAG"));
    ASSERT_NE(nullptr, lower);
    ASSERT_NE(nullptr, upper);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(tag, static_cast<Made*>(lower)->definition);
    EXPECT_EQ(tag, static_cast<Made*>(upper)->definition);
    // Near misses: one letter more, one less, empty, and an accented A that must not be taken for
    // a plain one.
    for (const char16_t* other : {u"Tags", u"Ta", u"", u"T\u00C1G"}) {
        EXPECT_EQ(nullptr, library->getClass(WideString(other))) << Text(WideString(other));
    }
    // Class objects are released one by one by whoever asked for them, here while their entry
    // still exists.
    lower->release();
    upper->release();
    library->release();
    EXPECT_TRUE(libraryDeleted);
}

TEST(MdfMonadLibrary, AddClassKeepsTheFirstOfANameAndLeavesARefusedOneToItsCaller) {
    std::vector<std::string> deleted;
    bool libraryDeleted = false;
    auto* library = new Library(libraryDeleted);
    ASSERT_TRUE(library->addClass(new CountingDef(u"Tag", deleted)));
    for (const char16_t* twin : {u"Tag", u"TAG", u"tag", u"tAg"}) {
        // The refused entry lives on the stack and dies at the end of each turn, adding its name
        // to deleted. Had the library kept the pointer, its release would delete a stack object.
        CountingDef refused(twin, deleted);
        EXPECT_FALSE(library->addClass(&refused)) << Text(WideString(twin));
    }
    EXPECT_FALSE(library->addClass(nullptr));
    // Four twins give four names; the null adds nothing and the accepted entry is still alive, or
    // there would be five.
    EXPECT_EQ(4u, deleted.size()); // the refused entries, by their owner here
    EXPECT_EQ((std::vector<std::string>{"Tag"}), Names(*library));

    IMonadClass* made = library->getClass(WideString(u"TAG"));
    ASSERT_NE(nullptr, made);
    // Asked for as "TAG", the entry still shows the spelling it was added with.
    EXPECT_EQ(u"Tag", std::u16string(static_cast<Made*>(made)->definition->getName().c_str()));
    made->release();
    library->release();
}

TEST(MdfMonadLibrary, NamesInListOrderAndReleaseDeletesEveryEntryOnceThenTheLibrary) {
    std::vector<std::string> deleted;
    bool libraryDeleted = false;
    auto* library = new Library(libraryDeleted);
    EXPECT_TRUE(Names(*library).empty());
    // The order is deliberately unsorted: an alphabetical list would start with "Alarm", not
    // "Tag".
    for (const char16_t* name : {u"Tag", u"Alarm", u"siren", u"Horn"}) {
        ASSERT_TRUE(library->addClass(new CountingDef(name, deleted)));
    }
    EXPECT_EQ((std::vector<std::string>{"Tag", "Alarm", "siren", "Horn"}), Names(*library));
    EXPECT_TRUE(deleted.empty());

    library->release();
    // Comparing the whole vector catches a missed entry, a second deletion and a changed order
    // alike.
    EXPECT_EQ((std::vector<std::string>{"Tag", "Alarm", "siren", "Horn"}), deleted);
    EXPECT_TRUE(libraryDeleted);
}

} // namespace
