// The configuration subsystem's error: its message, the fixed code 42 and the 32-bit status.
#include "zu/kestro/config/ConfigurationException.h"

#include "zu/vor/ExceptionReport.h"

#include <gtest/gtest.h>

namespace {

using zu::kestro::config::ConfigurationException;

TEST(ConfigurationException, AnswersItsMessageCode42AndTheWholeStatus) {
    try {
        // The last two arguments come back as file and line, here "zu/kestro/x" and 12.
        throw ConfigurationException(zu::vor::NarrowString("Unable to save"), 0x8ABC8001u, "zu/kestro/x", 12);
    } catch (const zu::vor::exception::Exception& e) {
        EXPECT_STREQ("Unable to save", e.what());
        EXPECT_EQ(42, e.getErrorCode());
        EXPECT_EQ(42, zu::vor::GetExceptionErrorCode(&e));
        EXPECT_STREQ("zu/kestro/x", e.file);
        EXPECT_EQ(12u, e.line);
        // The status is read through the derived class, so the caught base reference needs a
        // checked cast first.
        const auto* c = dynamic_cast<const ConfigurationException*>(&e);
        ASSERT_NE(nullptr, c);
        // 0x8ABC8001 uses the top bit and both halves, so a status cut to 16 bits would show.
        EXPECT_EQ(0x8ABC8001u, c->whatcode()) << "the status keeps all 32 bits";
    }
}

} // namespace
