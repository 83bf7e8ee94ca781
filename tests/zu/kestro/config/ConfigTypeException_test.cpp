/*
 * Throws a ConfigTypeException and catches it by its base class to check that error code, text,
 * file and line all arrive unchanged.
 */
#include "zu/kestro/config/ConfigTypeException.h"

#include "zu/vor/ExceptionReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(ConfigTypeException, CarriesItsCodeTextAndThrowSite) {
    try {
        throw zu::kestro::config::ConfigTypeException("zu/kestro/config/Subsystem", 1234);
    } catch (const zu::vor::exception::Exception& e) {
        // 0x8BBB0040 doesn't fit a signed 32-bit integer as a positive number, so the expected
        // code goes through a cast.
        EXPECT_EQ(static_cast<std::int32_t>(0x8BBB0040u), e.getErrorCode());
        EXPECT_EQ(static_cast<std::int32_t>(0x8BBB0040u), zu::vor::GetExceptionErrorCode(&e));
        EXPECT_EQ(std::string("Configuration conflict with a higher priority configuration."), e.what());
        EXPECT_EQ(std::string("zu/kestro/config/Subsystem"), e.file);
        EXPECT_EQ(1234u, e.line);
    }
}

} // namespace
