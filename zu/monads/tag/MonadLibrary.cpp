/*
 * Registers the tag's class definition in a new library object and offers its creation as a C
 * function. The two catch blocks keep exceptions from crossing that boundary.
 */
#include "zu/monads/tag/MonadLibrary.h"

#include "zu/kestro/mdf/MonadClassDef.h"
#include "zu/monads/tag/TagMonadClass.h"
#include "zu/vor/ExceptionReport.h"

#include <exception>
#include <memory>

namespace zu {
namespace monads {
namespace tag {

namespace {

constexpr const char* k_SourceFile = "zu/monads/tag/MonadLibrary";
constexpr std::uint32_t k_EntryLine = 40;

} // namespace

MonadLibrary::MonadLibrary() {
    std::unique_ptr<zu::kestro::mdf::MonadClassDef> tag(
        new zu::kestro::mdf::MonadClassDef(zu::vor::WideString(u"Tag"), &TagMonadClass::instance));
    // The definition belongs to the unique_ptr until addClass answers true; a refusal or an
    // exception deletes it here, and after a refusal the library still exists, only without the
    // class.
    if (addClass(tag.get())) {
        tag.release();
    }
}

} // namespace tag
} // namespace monads
} // namespace zu

extern "C" zu::kestro::monad::IMonadLibrary* zu_monads_tag_NewMonadLibrary() {
    using zu::monads::tag::k_EntryLine;
    using zu::monads::tag::k_SourceFile;
    try {
        return new zu::monads::tag::MonadLibrary();
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, k_EntryLine);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, k_SourceFile, k_EntryLine);
    }
    return nullptr;
}
