/*
 * Checks that copying a message through the interface keeps its concrete type, code, payload and
 * criticality in a separate object, and that IsCriticalMessage classes messages as expected.
 * Copies are owned by the caller, so the tests hold them in unique_ptr.
 */
#include "zu/kestro/message/IMessage.h"

#include "zu/vor/StringBase.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zu::kestro::message;

namespace {

// A message that is only an IMessage: a full queue must take it as critical.
class Bare : public IMessage {
public:
    IMessage* copy() const override { return new Bare; }
    std::uint32_t what() const override { return 7; }
};

} // namespace

TEST(Message, CopyIsASeparateEqualObject) {
    auto* original = new Message<bool, true>(0, true);
    std::unique_ptr<IMessage> copy(original->copy());
    ASSERT_NE(copy.get(), original);
    delete original; // the copy must not depend on it
    // The cast fails unless the copy has the same payload type and the same critical flag, since
    // both are template arguments.
    auto* typed = dynamic_cast<Message<bool, true>*>(copy.get());
    ASSERT_NE(nullptr, typed);
    EXPECT_EQ(0u, typed->what());
    EXPECT_TRUE(typed->payload());
    EXPECT_TRUE(typed->isCritical());

    // A string payload and the other flag value repeat the check, with the original still alive.
    const Message<zu::vor::WideString, false> text(42, zu::vor::WideString(u"folder"));
    std::unique_ptr<IMessage> textCopy(text.copy());
    auto* typedText = dynamic_cast<Message<zu::vor::WideString, false>*>(textCopy.get());
    ASSERT_NE(nullptr, typedText);
    EXPECT_EQ(42u, typedText->what());
    EXPECT_EQ(0, typedText->payload().compare(zu::vor::WideString(u"folder")));
    EXPECT_FALSE(typedText->isCritical());
}

TEST(Message, Criticality) {
    const Message<int, false> plain(1, 1);
    const Message<int, true> critical(1, 1);
    const Bare bare;
    struct Case {
        const IMessage* message;
        bool critical;
    } cases[] = {{&plain, false}, {&critical, true}, {&bare, true}, {nullptr, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.critical, IsCriticalMessage(c.message)) << (c.message ? c.message->what() : 0u);
    }
}
