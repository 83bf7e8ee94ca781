/*
 * Builds the text of the exceptions that carry a detail once, in the constructor, so that what()
 * only has to return a pointer into the stored message. The macro gives each class two
 * constructors that both go through Join, while SyntaxError takes wide text and has its own
 * helper.
 */
#include "zu/vor/Exception.h"

namespace zu {
namespace vor {
namespace exception {

namespace {

// Adds no separator, so the prefix must end with its own: "Not found: " and "key" give "Not found:
// key".
NarrowString Join(const char* prefix, const NarrowString& detail) {
    return NarrowString(prefix) + detail;
}

NarrowString SyntaxErrorText(const WideString& detail) {
    if (detail.empty()) {
        return NarrowString("SyntaxError");
    }
    return NarrowString(WideString(u"SyntaxError: ")) + NarrowString(detail);
}

} // namespace

#define ZU_DETAIL_EXCEPTION_DEFINITION(Name, Base, Prefix)                                                   \
    Name::Name(const char* detail, const char* file, std::uint32_t line)                                     \
        : Base(file, line), message(Join(Prefix, NarrowString(detail))) {}                                   \
    Name::Name(const NarrowString& detail, const char* file, std::uint32_t line)                             \
        : Base(file, line), message(Join(Prefix, detail)) {}

// Except for UnexpectedError, each prefix is the text of the base class plus a colon and a space;
// the base keeps its text separately, so a change to one must be repeated in the other.
ZU_DETAIL_EXCEPTION_DEFINITION(InvalidArgument2, InvalidArgument, "Invalid argument(s): ")
ZU_DETAIL_EXCEPTION_DEFINITION(UnexpectedError, Exception, "Unexpected Error: ")
ZU_DETAIL_EXCEPTION_DEFINITION(BoundExceeded2, BoundExceeded,
                               "A request was made that would exceed the bounds: ")
ZU_DETAIL_EXCEPTION_DEFINITION(InvalidOperation2, InvalidOperation, "Invalid operation: ")
ZU_DETAIL_EXCEPTION_DEFINITION(DuplicateException2, DuplicateException, "The object already exists: ")
ZU_DETAIL_EXCEPTION_DEFINITION(NotFound2, NotFound, "Not found: ")
ZU_DETAIL_EXCEPTION_DEFINITION(OutOfRange2, OutOfRange, "Out of range: ")

#undef ZU_DETAIL_EXCEPTION_DEFINITION

SyntaxError::SyntaxError(const WideString& detail, const char* file, std::uint32_t line)
    : Exception(file, line), message(SyntaxErrorText(detail)) {}

SyntaxError::SyntaxError(const WChar* detail, const char* file, std::uint32_t line)
    : Exception(file, line), message(SyntaxErrorText(WideString(detail))) {}

} // namespace exception
} // namespace vor
} // namespace zu
