/*
 * Turns a module path into a library object that answers for classes. The path gives the monad
 * name, the name gives the entry function's name, and calling the entry gives the object to which
 * the class queries are forwarded. The handle owns both module and object, and the object has to
 * go first.
 */
#include "zu/kestro/MonadLibrary.h"

#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/OSException.h"
#include "zu/vor/osdep/Path.h"

#include <cstdint>
#include <exception>

namespace zu {
namespace kestro {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/MonadLibrary";
constexpr std::uint32_t k_PathLine = 41;
constexpr std::uint32_t k_NullEntryLine = 62;
constexpr std::uint32_t k_DestructorLine = 83;
constexpr std::uint32_t k_ExtensionLength = 4; // ".mnd"

// Lower-case as the "C" locale does: the ASCII capitals only, whatever the sign of char.
void ToLowerC(zu::vor::NarrowString& text) {
    for (std::uint32_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') {
            text[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
}

} // namespace

// For "/m/Valve.mnd" the length is 12, the character at index 8 is the '.', and the 9-character
// file name loses 4 to give "valve". Only the '.' is checked, not the three characters after it.
zu::vor::WideString GetMonadName(const zu::vor::WideString& path) {
    const std::uint32_t length = path.size();
    const zu::vor::WideString file = zu::vor::osdep::GetFileName(path);
    // A file name shorter than the extension would put the '.' into a folder's name, and leave
    // less than nothing for the base name.
    if (length <= k_ExtensionLength || path[length - k_ExtensionLength] != u'.' ||
        file.size() < k_ExtensionLength) {
        throw zu::vor::exception::InvalidArgument2("Monad DLL path", k_SourceFile, k_PathLine);
    }
    zu::vor::NarrowString base(file.substr(0, file.size() - k_ExtensionLength));
    ToLowerC(base);
    if (base.equalsNoCase("kestrort")) {
        // This makes the constructor look for "zu_monads_tag_NewMonadLibrary".
        return zu::vor::WideString(u"tag");
    }
    return zu::vor::WideString(base);
}

MonadLibrary::MonadLibrary(monad::IMonadLibrary* library) noexcept : m_library(library) {}

// The module is loaded before the name is checked. When a later step throws, the destructor body
// does not run, but the finished member m_module is still destroyed.
MonadLibrary::MonadLibrary(const zu::vor::WideString& path) : m_module(path, true, false) {
    zu::vor::WideString entryName(u"zu_monads_");
    entryName.append(GetMonadName(path));
    entryName += u"_NewMonadLibrary";
    void* entry = m_module.getFunctionPointer(entryName, false);
    // A name entered without an address is no function to call.
    if (entry == nullptr) {
        throw zu::vor::osdep::PosixError(zu::vor::NarrowString("SharedLibrary::getFunctionPointer failed"), 0,
                                         k_SourceFile, k_NullEntryLine);
    }
    // A null answer is kept as it is; the class queries then answer null or an empty list.
    m_library.reset(reinterpret_cast<NewMonadLibraryFunction>(entry)());
}

MonadLibrary::~MonadLibrary() {
    // Taken out of the smart pointer so that the release happens here, inside the try block. Left
    // to the member's own destructor, an exception would escape a destructor and end the program.
    monad::IMonadLibrary* library = m_library.surrender();
    if (library == nullptr) {
        return;
    }
    try {
        library->release();
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, k_DestructorLine);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, k_SourceFile, k_DestructorLine);
    }
}

monad::IMonadClass* MonadLibrary::getClass(const zu::vor::WideString& name) {
    if (!m_library) {
        return nullptr;
    }
    return m_library->getClass(name);
}

zu::vor::Vector<zu::vor::WideString> MonadLibrary::getClassNames() {
    if (!m_library) {
        return zu::vor::Vector<zu::vor::WideString>();
    }
    return m_library->getClassNames();
}

} // namespace kestro
} // namespace zu
