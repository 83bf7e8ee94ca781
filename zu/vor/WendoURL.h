// The name of a node of the configuration tree or of a variable elsewhere on the network: an
// optional machine part and a list of path elements, each written behind a separator (a
// backslash between folders and nodes, a dot before an item).
//
//     kind 1, machine URL:        \\machine\process\path
//     kind 2, local-machine URL:  \\.\process\path
//     kind 3, rooted path:        \path
//     kind 4, relative path:      path, which may begin with ..\ groups
//
// A name holding a backslash, dot, apostrophe, CR or LF is written between apostrophes, an
// apostrophe inside it doubled. The text form is checked by the grammar of wurlparse, which
// never throws and answers a result code; WendoURL throws SyntaxError for a text it refuses.
// Names compare without regard to ASCII case; separators are not compared.
#pragma once

#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"
#include "zu/vor/WChar.h"

#include <cstdint>

namespace zu {
namespace vor {

namespace wurlparse {

// The character classes of the grammar. Each table ends with the character 0, which belongs
// to the class.
struct PathSeparator {
    // A name character is any character outside special_.
    static constexpr WChar special_[6] = {u'\\', u'.', u'\'', 13, 10, 0};
    // A machine character is any character outside badMachine_.
    static constexpr WChar badMachine_[9] = {u'\\', u'.', u'\'', 13, 10, u'/', u' ', u'\t', 0};
    static constexpr WChar badProcess_[3] = {u'\\', u'/', 0};
    static constexpr WChar quote_ = u'\'';
    static constexpr WChar dot_ = u'.';
    static constexpr WChar slash_ = u'\\';

    static bool isNameChar(WChar c) noexcept;
    static bool isMachineChar(WChar c) noexcept;
    static bool isProcessChar(WChar c) noexcept;
};

struct CSingleQuote {
    static constexpr WChar special_[6] = {u'\\', u'.', u'\'', 13, 10, 0};

    static bool isSpecial(WChar c) noexcept;
    // True when a character of the terminated name is special; a null name needs no quoting.
    static bool needsQuoting(const WChar* name) noexcept;
};

// Result codes of the grammar.
constexpr std::uint32_t k_Complete = 0;          // the text is a complete URL
constexpr std::uint32_t k_NotQuoted = 1;         // not a quoted name (internal)
constexpr std::uint32_t k_NoPath = 2;            // nothing behind the process, or an empty path
constexpr std::uint32_t k_MachinePrefixOnly = 3; // "\\" alone
constexpr std::uint32_t k_NoProcess = 4;         // nothing behind the machine part
constexpr std::uint32_t k_TripleBackslash = 5;   // the text begins with "\\\"
constexpr std::uint32_t k_PrefixExpected = 6;    // "\\" expected
constexpr std::uint32_t k_BackslashAfterMachine = 7;
constexpr std::uint32_t k_TwoSeparators = 8;
constexpr std::uint32_t k_BadProcess = 9;  // bad process name, or no '\' behind it
constexpr std::uint32_t k_BadStart = 10;   // bad start of a local-machine URL or a rooted path
constexpr std::uint32_t k_BadParent = 11;  // misplaced "..", or characters left over
constexpr std::uint32_t k_EmptyName = 12;  // an element without name characters
constexpr std::uint32_t k_BadMachine = 13; // bad first character of the machine name
constexpr std::uint32_t k_OpenQuote = 14;  // a quoted name without its closing apostrophe

// Statuses of the extractors (toStatus of the codes).
constexpr std::int32_t k_NoPathStatus = static_cast<std::int32_t>(0x8ABC0027u);
constexpr std::int32_t k_MachinePrefixOnlyStatus = static_cast<std::int32_t>(0x8ABC0022u);
constexpr std::int32_t k_NoProcessStatus = static_cast<std::int32_t>(0x8ABC0025u);

// Checks [cursor, end); a next character that would lie at or past end counts as the end of the
// text. The six ranges start empty at the cursor; on a code of 0, 2, 3 or 4 they hold the
// machine name ("." for a local-machine URL), the process as written (quotes included) and the
// path (the elements behind the process, or the whole of a relative or rooted path behind its
// leading '\'; a final '\' is not part of it, a final '.' is). The cursor is left where
// checking stopped.
std::uint32_t parse(const WChar*& cursor, const WChar* end, const WChar*& machineBegin,
                    const WChar*& machineEnd, const WChar*& processBegin, const WChar*& processEnd,
                    const WChar*& pathBegin, const WChar*& pathEnd);

// The 32-bit status of a result code: 0 for 0, 0x80004005 for 1 and for codes above 14.
std::int32_t toStatus(std::uint32_t code) noexcept;

// The part of a terminated text, by the grammar over the whole of it; out is emptied when the
// part is not there or the text is refused. See the definitions for the results.
std::int32_t extractMachine(const WChar* text, WideString& out);
std::int32_t extractProcess(const WChar* text, WideString& out);
std::int32_t extractPath(const WChar* text, WideString& out);

// The next token of a terminated text that the grammar accepts: the machine part at the start of
// "\\..." (the name, or "." of a local-machine URL); else, behind one skipped '\' (or, without
// one, one skipped '.'), a ".." that ends the text or stands before a '\', or one element, which
// keeps a '.' that is the last character of the text. Any failure, and the end of the text, give
// an empty token at the end of the text. flag is 0.
void nextToken(const WChar* text, const WChar*& tokenBegin, const WChar*& tokenEnd, int flag);

} // namespace wurlparse

class WendoURL {
public:
    static constexpr const char* k_SourceFile = "zu/vor/WendoURL";
    // SyntaxError lines.
    static constexpr std::uint32_t k_InvalidTextLine = 149;
    static constexpr std::uint32_t k_AppendParentLine = 394;
    static constexpr std::uint32_t k_AppendUnseparatedLine = 397;
    static constexpr std::uint32_t k_NamedSeparatorLine = 647;
    static constexpr std::uint32_t k_EmptyNameLine = 650;
    static constexpr std::uint32_t k_ParentSeparatorLine = 661;
    static constexpr std::uint32_t k_ParentNameLine = 691;
    static constexpr std::uint32_t k_SetEmptyNameLine = 700;
    // InvalidArgument line.
    static constexpr std::uint32_t k_KindZeroLine = 513;

    static constexpr std::uint32_t k_MachineURL = 1;
    static constexpr std::uint32_t k_LocalMachineURL = 2;
    static constexpr std::uint32_t k_RootedPath = 3;
    static constexpr std::uint32_t k_RelativePath = 4;

    class Element {
    public:
        // A parent ("..") element. SyntaxError (line 661, the separator as detail) for a separator
        // other than 0, '\' and '.'.
        explicit Element(std::uint16_t separator);
        // A named element. SyntaxError for a bad separator (line 647, the separator as detail) and
        // for an empty name (line 650, the name as detail).
        Element(std::uint16_t separator, const WideString& name);

        // SyntaxError (line 691, no detail) for a parent element.
        const WideString& getName() const;
        // Makes the element a named one. SyntaxError (line 700) for an empty name.
        void setName(const WideString& name);
        std::uint16_t getSeparator() const noexcept { return separator; }
        bool isParent() const noexcept { return parent != 0; }
        bool isFirst() const noexcept { return first != 0; }
        // A first element has no separator; one that stops being first gets '\' when it had none.
        void setFirst(bool isFirst) noexcept;

        // Two parents are equal; a parent never equals a named element; names compare without
        // regard to ASCII case. Separators are not compared.
        bool operator==(const Element& other) const noexcept;

    private:
        friend class WendoURL;

        WideString name; // empty for a parent
        std::uint16_t separator;
        std::uint8_t parent;
        std::uint8_t first;
    };

    using iterator = Vector<Element>::iterator;
    using const_iterator = Vector<Element>::const_iterator;

    // No elements, kind 4.
    WendoURL() noexcept : kind(k_RelativePath) {}
    // parse(text).
    WendoURL(const WChar* text);
    WendoURL(const WideString& text);
    WendoURL(const WendoURL& other) = default;
    WendoURL& operator=(const WendoURL& other);
    void swap(WendoURL& other) noexcept;

    // Replaces this URL by the one the text names (null: the empty text). SyntaxError (line 149,
    // the text as detail) when the grammar refuses the text, and from Element for an empty quoted
    // name; the URL is unchanged then. The text ends at its first zero unit.
    void parse(const WChar* text);

    // The kind's prefix, then each element behind its separator: ".." for a parent, the machine
    // name as it is, every other name quoted when it needs it.
    WideString toString() const;
    WideString getText() const { return toString(); }

    std::uint32_t getKind() const noexcept { return kind; }
    // InvalidArgument (line 513) for kind 0; any other value is stored.
    void setKind(std::uint32_t newKind);

    std::uint32_t getElementCount() const noexcept { return elements.size(); }
    iterator begin() noexcept { return elements.begin(); }
    const_iterator begin() const noexcept { return elements.begin(); }
    iterator end() noexcept { return elements.end(); }
    const_iterator end() const noexcept { return elements.end(); }
    // OutOfRange for an index beyond the last element.
    Element& operator[](std::uint32_t index) { return elements.at(index); }
    const Element& operator[](std::uint32_t index) const { return elements.at(index); }

    // Appends a named element; the first element of an empty URL is marked first. SyntaxError
    // for a parent (line 394) and for separator 0 behind existing elements (line 397); the URL is
    // unchanged then.
    void appendElement(const Element& element);
    // Appends other's elements, resolving its parents: a parent removes the last named element;
    // it is dropped at the top of a machine or local-machine URL and behind a parent of a rooted
    // path; otherwise it is kept. other's first element appended behind existing elements takes
    // separator. All or nothing.
    void append(const WendoURL& other, std::uint16_t separator);
    // The elements of [first, last) with the first of them marked first, and the kind.
    void assign(const_iterator first, const_iterator last, std::uint32_t newKind);
    // Drops the last element, when there is one.
    void removeLast() noexcept;

    // Equal kinds and pairwise equal elements.
    bool operator==(const WendoURL& other) const noexcept;

    // The grammar's code for the whole text (zero units included) is 0, 2, 3 or 4.
    static bool isValid(const WideString& text);
    static bool isValidName(const WideString& name) noexcept { return !name.empty(); }
    static bool isSeparator(WChar c) noexcept { return c == u'.' || c == u'\\'; }
    // "\\", "\\.\", "\", "" for kinds 1 to 4, "ERROR" for any other.
    static WideString getKindPrefix(std::uint32_t kind);
    // 4 unless the text begins with '\'; 3 with one '\'; 2 for "\\." ...; 1 for any other "\\".
    static std::uint32_t getKindOf(const WChar* text) noexcept;
    // Every apostrophe doubled; enclosed in apostrophes when withQuotes.
    static WideString quoteName(const WideString& name, bool withQuotes);
    // Empty for an empty name; quoteName(name, quote) when a character of the name is special;
    // else the name.
    static WideString nameToText(const WideString& name, bool quote);
    // The characters of the range, apostrophes that enclose a quoted part removed and a doubled
    // apostrophe inside one read as one.
    static WideString unquoteName(const WChar* first, const WChar* last);

private:
    Vector<Element> elements;
    std::uint32_t kind;
};

} // namespace vor
} // namespace zu
