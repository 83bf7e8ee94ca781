/*
 * Sorts a caught exception by dynamic_cast into the library's own family or the rest, and derives
 * a code and a readable text from it. ReportUnexpectedException joins the two: it formats the
 * text, passes it to the release assertion and returns the code. The place of the throw goes into
 * the text, the place of the catch to the assertion.
 */
#include "zu/vor/ExceptionReport.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/osdep/DebugOutput.h"

#include <cstdio>
#include <new>

namespace zu {
namespace vor {

namespace {

// An exception built without a location has a null file, and a null argument for %s is undefined
// in snprintf.
const char* OrUnknown(const char* text) {
    return text != nullptr ? text : "???";
}

} // namespace

std::int32_t GetExceptionErrorCode(const std::exception* e) noexcept {
    if (e == nullptr) {
        return exception::k_GeneralFailure;
    }
    // The pointer form of dynamic_cast yields null for a foreign type instead of throwing, as a
    // noexcept function needs.
    if (const auto* member = dynamic_cast<const exception::Exception*>(e)) {
        return member->getErrorCode();
    }
    if (dynamic_cast<const std::bad_alloc*>(e) != nullptr) {
        return 2;
    }
    return exception::k_GeneralFailure;
}

char* FormatUnexpectedException(const std::exception* e, char* buffer, std::size_t size) noexcept {
    // Without room for even the terminator the buffer is not touched.
    if (size == 0) {
        return buffer;
    }
    // Leaves a valid empty text for a null e.
    buffer[0] = '\0';
    if (e == nullptr) {
        return buffer;
    }
    // snprintf cuts a long description or path at the end of the buffer.
    if (const auto* member = dynamic_cast<const exception::Exception*>(e)) {
        std::snprintf(buffer, size,
                      "\n        Unexpected zu::vor::exception caught \n"
                      "        Thrown From File: %s\n"
                      "        Thrown From Line:%lu\n\n"
                      "        Description: %s\n",
                      OrUnknown(member->file), static_cast<unsigned long>(member->line),
                      OrUnknown(member->what()));
    } else {
        std::snprintf(buffer, size,
                      "\n        Unexpected std::exception caught \n"
                      "        Description: %s\n",
                      OrUnknown(e->what()));
    }
    return buffer;
}

std::int32_t ReportUnexpectedException(const std::exception* e, const char* file,
                                       std::uint32_t line) noexcept {
    // The assertion copies the text for the console log, which prints it after this returns.
    char text[osdep::k_consoleTextSize];
    osdep::OutputReleaseAssertion("false", FormatUnexpectedException(e, text, sizeof text), file,
                                  static_cast<int>(line));
    return GetExceptionErrorCode(e);
}

} // namespace vor
} // namespace zu
