/*
 * Checks a status object that carries a code, an optional message and an optional list of links,
 * above all when each of those parts exists. Message and links are allocated separately: both are
 * null until first set and null again once freed. A helper fills a chain with one message and two
 * links, after which a test changes one part and looks at what became of the others.
 */
#include "zu/vor/StatusChain.h"

#include <gtest/gtest.h>

#include <string>

using zu::vor::StatusChain;
using zu::vor::StatusLink;
using zu::vor::WideString;
using zu::vor::exception::ErrorCode;
using zu::vor::exception::k_GeneralFailure;

namespace {

// The marker keeps an absent message distinct from an empty one and avoids reading through null.
std::u16string Text(const WideString* s) {
    return s == nullptr ? u"(none)" : std::u16string(s->c_str(), s->size());
}

// A chain with a message and two links, one of them with a message of its own.
void Fill(StatusChain& chain) {
    const WideString earlier(u"earlier failure");
    // earlier dies when this function returns, yet the tests read the link's text afterwards, so
    // the link has to hold its own copy.
    chain.addLink(ErrorCode(0x8ABC5007u), &earlier);
    chain.addLink(ErrorCode(0x80004001u), nullptr);
    chain.setMessage(WideString(u"what went wrong"));
}

TEST(StatusChain, StartsAsAGeneralFailureWithNothingAttached) {
    StatusChain chain;
    EXPECT_EQ(k_GeneralFailure, chain.getCode());
    EXPECT_FALSE(chain.succeeded());
    EXPECT_EQ(nullptr, chain.getMessage());
    EXPECT_EQ(nullptr, chain.getLinks());
    // Both calls run on parts that were never allocated and must leave them null.
    chain.freeMessage();
    chain.freeChain();
    EXPECT_EQ(nullptr, chain.getMessage());
    EXPECT_EQ(nullptr, chain.getLinks());
    // 0 is not the sole success code: 1 succeeds too, so ask succeeded() instead of comparing with
    // 0.
    EXPECT_TRUE(StatusChain(0).succeeded());
    EXPECT_TRUE(StatusChain(1).succeeded());
}

TEST(StatusChain, MessagesAndLinks) {
    StatusChain chain;
    Fill(chain);
    EXPECT_EQ(u"what went wrong", Text(chain.getMessage()));
    const WideString* first = chain.getMessage();
    chain.setMessage(WideString(u"second"));
    EXPECT_EQ(first, chain.getMessage()) << "a message is allocated when first set, then reused";
    EXPECT_EQ(u"second", Text(chain.getMessage()));
    ASSERT_NE(nullptr, chain.getLinks());
    ASSERT_EQ(2u, chain.getLinks()->size());
    const StatusLink& a = (*chain.getLinks())[0];
    const StatusLink& b = (*chain.getLinks())[1];
    EXPECT_EQ(ErrorCode(0x8ABC5007u), a.code);
    EXPECT_EQ(u"earlier failure", Text(a.message));
    EXPECT_EQ(ErrorCode(0x80004001u), b.code);
    EXPECT_EQ(nullptr, b.message);
    // Destruction frees the message, every link's message and the links (the leak checker
    // of the sanitizer build sees anything left).
}

TEST(StatusChain, SettingAStatus) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to this pointer type, which lets each row carry its own
        // call.
        void (*set)(StatusChain&);
        std::int32_t code;
        // reset drops the links even when it sets a failure, while setCode with a failure keeps
        // them, so earlier causes stay attached. The message goes in all three cases.
        bool keepsLinks;
    } cases[] = {
        {"success", [](StatusChain& c) { c.reset(0); }, 0, false},
        {"fresh start", [](StatusChain& c) { c.reset(k_GeneralFailure); }, k_GeneralFailure, false},
        {"reported failure", [](StatusChain& c) { c.setCode(ErrorCode(0x8ABC5007u)); },
         ErrorCode(0x8ABC5007u), true},
    };
    for (const Case& c : cases) {
        StatusChain chain;
        Fill(chain);
        c.set(chain);
        EXPECT_EQ(c.code, chain.getCode()) << c.what;
        EXPECT_EQ(nullptr, chain.getMessage()) << c.what;
        EXPECT_EQ(c.keepsLinks, chain.getLinks() != nullptr) << c.what;
    }
}

TEST(StatusChain, FreeingLeavesTheOtherPart) {
    StatusChain chain;
    Fill(chain);
    chain.freeChain();
    EXPECT_EQ(nullptr, chain.getLinks());
    EXPECT_EQ(u"what went wrong", Text(chain.getMessage()));
    chain.addLink(5, nullptr); // the links are allocated again
    ASSERT_NE(nullptr, chain.getLinks());
    EXPECT_EQ(1u, chain.getLinks()->size());
    chain.freeMessage();
    EXPECT_EQ(nullptr, chain.getMessage());
    EXPECT_NE(nullptr, chain.getLinks());
}

} // namespace
