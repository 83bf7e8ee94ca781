/*
 * Checks URL texts against a grammar, cuts them into elements and writes elements back as text.
 * Reading takes two passes: wurlparse::parse walks the text with one Scan and yields a result code
 * and three ranges, then nextToken cuts off one token per call and relies on the text having been
 * accepted. WendoURL::parse runs both passes on its own copy of the text and builds Element
 * objects from the tokens, while the extract functions need just the ranges. Both passes share
 * ScanElement, MachineNameEnd and the character tables, so a change there alters what is accepted
 * and how it is cut.
 */
#include "zu/vor/WendoURL.h"

#include "zu/vor/Exception.h"

#include <cstddef>

namespace zu {
namespace vor {

namespace wurlparse {

namespace {

// Lies outside the range of WChar, so peek can return it beside real characters, a zero unit
// included.
constexpr int k_EndOfText = -1;

// The match is tested before the end of the table, so c == 0 is found at the closing 0 and counts
// as a member. This is why a zero unit ends a name or machine run. A table without a closing 0
// would be read past its end.
bool InTable(const WChar* table, WChar c) noexcept {
    for (std::size_t i = 0;; ++i) {
        if (table[i] == c) {
            return true;
        }
        if (table[i] == 0) {
            return false;
        }
    }
}

// Takes an int so that a peek result can be passed directly; k_EndOfText is no separator.
bool IsSeparator(int c) noexcept {
    return c == PathSeparator::slash_ || c == PathSeparator::dot_;
}

std::size_t TerminatedLength(const WChar* text) noexcept {
    std::size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

// A position in [begin, end) that never passes end.
struct Scan {
    const WChar* p;
    const WChar* end;

    bool atEnd() const noexcept { return p == end; }
    // The character k places ahead, or k_EndOfText.
    int peek(std::size_t k = 0) const noexcept { return k < std::size_t(end - p) ? int(p[k]) : k_EndOfText; }
};

// One element: a quoted name, or a run of name characters. At the end of the text it is empty.
std::uint32_t ScanElement(Scan& s) noexcept {
    if (s.atEnd()) {
        // Nothing is consumed here, so a caller that needs a real element must also check that s.p
        // has moved.
        return k_Complete;
    }
    if (*s.p == PathSeparator::quote_) {
        ++s.p;
        for (;;) {
            if (s.atEnd()) {
                return k_OpenQuote;
            }
            if (*s.p == PathSeparator::quote_) {
                // A doubled apostrophe is part of the name: in 'it''s' the scan steps over both
                // middle ones and stops behind the last. Separators between the apostrophes are
                // passed over like any other character.
                if (s.peek(1) == PathSeparator::quote_) {
                    s.p += 2;
                    continue;
                }
                ++s.p;
                return k_Complete;
            }
            ++s.p;
        }
    }
    const WChar* start = s.p;
    while (!s.atEnd() && PathSeparator::isNameChar(*s.p)) {
        ++s.p;
    }
    return s.p == start ? k_EmptyName : k_Complete;
}

// Leading parent groups, then elements separated by single separators, up to the end.
std::uint32_t ScanPath(Scan& s, const WChar*& pathEnd) noexcept {
    // Each round takes one "..\" of three characters, so "..\..\a" leaves the scan on a. A dot
    // that does not start such a group is refused, a bare ".." at the end included.
    while (s.peek() == PathSeparator::dot_) {
        if (s.peek(1) != PathSeparator::dot_ || s.peek(2) != PathSeparator::slash_) {
            return k_BadParent;
        }
        s.p += 3;
        // Set per group, so the range covers the groups even when no element follows and the code
        // is k_NoPath.
        pathEnd = s.p;
        if (s.atEnd()) {
            break;
        }
        if (s.peek() == PathSeparator::slash_) {
            return k_TwoSeparators;
        }
    }
    // Past this test the scan stands on a character, and the loop below goes round again only when
    // one follows the separator. ScanElement therefore cannot report an empty element as complete.
    if (s.atEnd()) {
        return k_NoPath;
    }
    for (;;) {
        const std::uint32_t code = ScanElement(s);
        if (code != k_Complete) {
            return code;
        }
        pathEnd = s.p;
        const int c = s.peek();
        if (!IsSeparator(c)) {
            break;
        }
        // Looks behind the separator before consuming it: "a\" ends with path a, "a." ends with
        // path a., and "a\.b" is refused with the scan still on the first separator.
        const int next = s.peek(1);
        if (next == k_EndOfText) {
            // A final '.' belongs to the last name; a final '\' closes the path.
            ++s.p;
            if (c == PathSeparator::dot_) {
                pathEnd = s.p;
            }
            break;
        }
        if (IsSeparator(next)) {
            return k_TwoSeparators;
        }
        ++s.p;
    }
    // Characters left here follow an element without a separator, such as the b in 'a'b.
    return s.atEnd() ? k_Complete : k_BadParent;
}

// Behind the '\' that follows the machine part: the process, then the path.
std::uint32_t ScanProcessAndPath(Scan& s, const WChar*& processBegin, const WChar*& processEnd,
                                 const WChar*& pathBegin, const WChar*& pathEnd) noexcept {
    // This test also catches a dot, so neither a process nor, further down, a path behind it can
    // begin with "..\".
    if (IsSeparator(s.peek())) {
        return k_TwoSeparators;
    }
    if (s.atEnd()) {
        return k_NoProcess;
    }
    const WChar* begin = s.p;
    const std::uint32_t code = ScanElement(s);
    if (code != k_Complete) {
        return code;
    }
    if (s.p == begin) {
        return k_NoProcess;
    }
    // Runs over the process as written, so a '/' is refused even between apostrophes.
    for (const WChar* q = begin; q != s.p; ++q) {
        if (*q == u'/') {
            return k_BadProcess;
        }
    }
    // Stored before the path is looked at, because k_NoPath is an accepted outcome and
    // extractProcess still needs the process then.
    processBegin = begin;
    processEnd = s.p;
    if (s.atEnd()) {
        return k_NoPath;
    }
    // A process can be followed only by a backslash: "\\m\p.x" gives k_BadProcess.
    if (*s.p != PathSeparator::slash_) {
        return k_BadProcess;
    }
    ++s.p;
    if (IsSeparator(s.peek())) {
        return k_TwoSeparators;
    }
    pathBegin = s.p;
    pathEnd = s.p;
    return ScanPath(s, pathEnd);
}

// From the character behind "\\": a machine character, then machine characters and dots.
const WChar* MachineNameEnd(const WChar* p, const WChar* end) noexcept {
    // Returning p unchanged tells the caller that there is no machine name. The first character is
    // tested apart because a dot may follow later, as in "a.b", but may not come first.
    if (p == end || !PathSeparator::isMachineChar(*p)) {
        return p;
    }
    while (p != end && (PathSeparator::isMachineChar(*p) || *p == PathSeparator::dot_)) {
        ++p;
    }
    return p;
}

} // namespace

bool PathSeparator::isNameChar(WChar c) noexcept {
    return !InTable(special_, c);
}

bool PathSeparator::isMachineChar(WChar c) noexcept {
    return !InTable(badMachine_, c);
}

bool PathSeparator::isProcessChar(WChar c) noexcept {
    return !InTable(badProcess_, c);
}

bool CSingleQuote::isSpecial(WChar c) noexcept {
    return InTable(special_, c);
}

bool CSingleQuote::needsQuoting(const WChar* name) noexcept {
    if (name == nullptr) {
        return false;
    }
    // The loop stops before the terminator, which isSpecial would report as special.
    for (; *name != 0; ++name) {
        if (isSpecial(*name)) {
            return true;
        }
    }
    return false;
}

std::uint32_t parse(const WChar*& cursor, const WChar* end, const WChar*& machineBegin,
                    const WChar*& machineEnd, const WChar*& processBegin, const WChar*& processEnd,
                    const WChar*& pathBegin, const WChar*& pathEnd) {
    // Every range gets a defined, empty value first, so callers can compare begin with end
    // whatever the code is.
    machineBegin = machineEnd = processBegin = processEnd = pathBegin = pathEnd = cursor;
    Scan s{cursor, end};
    std::uint32_t code = k_Complete;
    const int c0 = s.peek(0);
    const int c1 = s.peek(1);
    const int c2 = s.peek(2);
    if (c0 == PathSeparator::slash_ && c1 == PathSeparator::slash_) {
        if (c2 == k_EndOfText) {
            s.p += 2;
            code = k_MachinePrefixOnly;
        } else if (c2 == PathSeparator::slash_) {
            code = k_TripleBackslash;
        } else {
            s.p += 2;
            const WChar* nameEnd = nullptr;
            // The local machine is exactly one dot. In "\\.x\p" the scan then stands on x and the
            // code is k_BackslashAfterMachine.
            if (c2 == PathSeparator::dot_) {
                nameEnd = s.p + 1;
            } else {
                nameEnd = MachineNameEnd(s.p, s.end);
            }
            if (nameEnd == s.p) {
                code = k_BadMachine;
            } else {
                // Stored before the rest is checked, so "\\m" yields its machine name together
                // with k_NoProcess.
                machineBegin = s.p;
                machineEnd = nameEnd;
                s.p = nameEnd;
                if (s.atEnd()) {
                    code = k_NoProcess;
                } else if (*s.p != PathSeparator::slash_) {
                    code = k_BackslashAfterMachine;
                } else {
                    ++s.p;
                    code = ScanProcessAndPath(s, processBegin, processEnd, pathBegin, pathEnd);
                }
            }
        }
    } else if (c0 == PathSeparator::slash_) {
        ++s.p;
        pathBegin = pathEnd = s.p;
        // The leading dot is handled before the separator test below, which would otherwise refuse
        // "\..\a". One group is taken here, so "\..\..\a" meets that test at the second group and
        // gives k_TwoSeparators.
        if (s.peek() == PathSeparator::dot_) {
            if (s.peek(1) != PathSeparator::dot_ || s.peek(2) != PathSeparator::slash_) {
                code = k_BadParent;
            } else {
                s.p += 3;
                pathEnd = s.p;
            }
        }
        if (code == k_Complete) {
            code = IsSeparator(s.peek()) ? k_TwoSeparators : ScanPath(s, pathEnd);
        }
    } else {
        code = ScanPath(s, pathEnd);
    }
    cursor = s.p;
    return code;
}

std::int32_t toStatus(std::uint32_t code) noexcept {
    // Indexed by result code, so the order must follow the k_ codes. Entries 2, 3 and 4 must stay
    // equal to k_NoPathStatus, k_MachinePrefixOnlyStatus and k_NoProcessStatus, which the
    // extractors compare against.
    static constexpr std::uint32_t k_Statuses[] = {0,           0x80004005u, 0x8ABC0027u, 0x8ABC0022u,
                                                   0x8ABC0025u, 0x8ABC0101u, 0x8ABC0100u, 0x8ABC0024u,
                                                   0x8ABC0102u, 0x8ABC0026u, 0x8ABC0103u, 0x8ABC0028u,
                                                   0x8ABC0030u, 0x8ABC0023u, 0x8ABC0104u};
    const std::uint32_t status =
        code < sizeof k_Statuses / sizeof k_Statuses[0] ? k_Statuses[code] : 0x80004005u;
    return static_cast<std::int32_t>(status);
}

namespace {

// The grammar over a whole terminated text, as a status, with the three ranges.
struct Parts {
    std::int32_t status;
    // The ranges point into the text given to ParseWhole and hold only as long as that text does.
    const WChar* machineBegin;
    const WChar* machineEnd;
    const WChar* processBegin;
    const WChar* processEnd;
    const WChar* pathBegin;
    const WChar* pathEnd;
};

// The text must not be null, since its length is measured first; the extractors test for that
// beforehand.
Parts ParseWhole(const WChar* text) {
    Parts parts{};
    const WChar* cursor = text;
    const std::uint32_t code =
        parse(cursor, text + TerminatedLength(text), parts.machineBegin, parts.machineEnd, parts.processBegin,
              parts.processEnd, parts.pathBegin, parts.pathEnd);
    parts.status = toStatus(code);
    return parts;
}

} // namespace

// A null text: empty out and "\\" alone. Status 0 with a path: the path and 0. Otherwise empty
// out and 0 for status 0 and for no path, else the status.
std::int32_t extractPath(const WChar* text, WideString& out) {
    // Emptied before the text is read, so text must not point into out's own characters.
    out = WideString();
    if (text == nullptr) {
        return k_MachinePrefixOnlyStatus;
    }
    const Parts parts = ParseWhole(text);
    if (parts.status == 0 && parts.pathBegin != parts.pathEnd) {
        out = WideString(parts.pathBegin, parts.pathEnd);
        return 0;
    }
    // "\\m\p" has no path and gives 0 with an empty out, while "\\m" stops earlier and returns
    // k_NoProcessStatus.
    return parts.status == 0 || parts.status == k_NoPathStatus ? 0 : parts.status;
}

// A null text: empty out and "\\" alone. Status 0 or no path with a process: the process as
// written and 0. Otherwise empty out and 0 for status 0, no path and no process, else the status.
std::int32_t extractProcess(const WChar* text, WideString& out) {
    out = WideString();
    if (text == nullptr) {
        return k_MachinePrefixOnlyStatus;
    }
    const Parts parts = ParseWhole(text);
    // k_NoPathStatus counts as success because the process range is already filled: "\\m\p\"
    // yields p. A relative path such as "a\b" has an empty range and ends in the 0 below.
    const bool accepted = parts.status == 0 || parts.status == k_NoPathStatus;
    if (accepted && parts.processBegin != parts.processEnd) {
        out = WideString(parts.processBegin, parts.processEnd);
        return 0;
    }
    return accepted || parts.status == k_NoProcessStatus ? 0 : parts.status;
}

// A null text: empty out and 0. Status 0, no path or no process with a machine part: its text
// and 0. Otherwise empty out and 0 for those statuses and for "\\" alone, else the status.
std::int32_t extractMachine(const WChar* text, WideString& out) {
    out = WideString();
    if (text == nullptr) {
        return 0;
    }
    const Parts parts = ParseWhole(text);
    const bool accepted =
        parts.status == 0 || parts.status == k_NoPathStatus || parts.status == k_NoProcessStatus;
    if (accepted && parts.machineBegin != parts.machineEnd) {
        out = WideString(parts.machineBegin, parts.machineEnd);
        return 0;
    }
    return accepted || parts.status == k_MachinePrefixOnlyStatus ? 0 : parts.status;
}

void nextToken(const WChar* text, const WChar*& tokenBegin, const WChar*& tokenEnd, int /*flag*/) {
    if (text == nullptr) {
        tokenBegin = tokenEnd = text;
        return;
    }
    const WChar* end = text + TerminatedLength(text);
    // The default answer is the empty token at the end; each early return below leaves it in
    // place, and WendoURL::parse takes it as the signal to stop.
    tokenBegin = tokenEnd = end;
    const WChar* p = text;
    // Two backslashes can only be the machine prefix, since the grammar refuses them further on.
    // The tests run left to right, so no unit behind the terminator is read.
    if (p[0] == PathSeparator::slash_ && p[1] == PathSeparator::slash_ && p[2] != PathSeparator::slash_) {
        p += 2;
        const WChar* nameEnd = *p == PathSeparator::dot_ ? p + 1 : MachineNameEnd(p, end);
        if (nameEnd != p) {
            tokenBegin = p;
            tokenEnd = nameEnd;
        }
        return;
    }
    const bool skippedSlash = *p == PathSeparator::slash_;
    if (skippedSlash) {
        ++p;
    }
    if (p[0] == PathSeparator::dot_ && p[1] == PathSeparator::dot_) {
        if (p[2] == 0 || p[2] == PathSeparator::slash_) {
            tokenBegin = p;
            tokenEnd = p + 2;
        }
        return;
    }
    // Steps over the dot in front of an item, as in ".b" left over from "a.b". After a skipped
    // backslash a dot is no separator and is left for ScanElement to refuse.
    if (!skippedSlash && *p == PathSeparator::dot_) {
        ++p;
    }
    Scan s{p, end};
    // The second test covers a text like "\", where nothing follows the separator and ScanElement
    // succeeds without moving.
    if (ScanElement(s) != k_Complete || s.p == p) {
        return;
    }
    const WChar* last = s.p;
    // Matches the grammar's treatment of a final dot: "a." is one token and becomes the name a.
    if (last[0] == PathSeparator::dot_ && last[1] == 0) {
        ++last;
    }
    tokenBegin = p;
    tokenEnd = last;
}

} // namespace wurlparse

// ---- Element

namespace {

// 0 stands for the first element, which has no separator in front of it.
bool IsElementSeparator(std::uint16_t separator) noexcept {
    return separator == 0 || separator == u'\\' || separator == u'.';
}

WideString SeparatorText(std::uint16_t separator) {
    return WideString(1u, static_cast<WChar>(separator));
}

} // namespace

WendoURL::Element::Element(std::uint16_t separator) : separator(separator), parent(1), first(separator == 0) {
    if (!IsElementSeparator(separator)) {
        throw exception::SyntaxError(SeparatorText(separator), k_SourceFile, k_ParentSeparatorLine);
    }
}

WendoURL::Element::Element(std::uint16_t separator, const WideString& name)
    : separator(separator), parent(0), first(separator == 0) {
    // The separator is checked before the name, so when both are bad the separator is the one
    // reported.
    if (!IsElementSeparator(separator)) {
        throw exception::SyntaxError(SeparatorText(separator), k_SourceFile, k_NamedSeparatorLine);
    }
    if (name.empty()) {
        throw exception::SyntaxError(name, k_SourceFile, k_EmptyNameLine);
    }
    this->name = name;
}

const WideString& WendoURL::Element::getName() const {
    if (isParent()) {
        throw exception::SyntaxError(WideString(), k_SourceFile, k_ParentNameLine);
    }
    return name;
}

void WendoURL::Element::setName(const WideString& newName) {
    if (newName.empty()) {
        throw exception::SyntaxError(newName, k_SourceFile, k_SetEmptyNameLine);
    }
    // Separator and first mark stay as they are, so a parent turned into a named element keeps its
    // place in the URL.
    name = newName;
    parent = 0;
}

// Keeps the rule that the first element has separator 0 and a later one does not. An existing '.'
// survives setFirst(false).
void WendoURL::Element::setFirst(bool isFirst) noexcept {
    first = isFirst ? 1 : 0;
    if (isFirst) {
        separator = 0;
    } else if (separator == 0) {
        separator = u'\\';
    }
}

bool WendoURL::Element::operator==(const Element& other) const noexcept {
    // Parents are settled before the names, because the name of a parent is empty and says
    // nothing.
    if (isParent() || other.isParent()) {
        return isParent() && other.isParent();
    }
    return name.equalsNoCase(other.name);
}

// ---- WendoURL

WendoURL::WendoURL(const WChar* text) : kind(k_RelativePath) {
    // parse ends with a swap that reads kind, so kind has to be initialised before this call.
    parse(text);
}

WendoURL::WendoURL(const WideString& text) : kind(k_RelativePath) {
    parse(text.c_str());
}

WendoURL& WendoURL::operator=(const WendoURL& other) {
    // Copying comes first, so a failing copy leaves this URL untouched and assigning a URL to
    // itself works.
    WendoURL copy(other);
    swap(copy);
    return *this;
}

void WendoURL::swap(WendoURL& other) noexcept {
    elements.swap(other.elements);
    std::uint32_t k = kind;
    kind = other.kind;
    other.kind = k;
}

void WendoURL::parse(const WChar* text) {
    // The tokens below point into this copy, so it has to outlive the loop.
    const WideString whole(text);
    if (!isValid(whole)) {
        throw exception::SyntaxError(whole, k_SourceFile, k_InvalidTextLine);
    }
    // Elements are collected in a separate URL and swapped in at the end; an exception from
    // Element, for instance for '', leaves this one unchanged.
    WendoURL read;
    read.kind = getKindOf(whole.c_str());
    std::uint16_t separator = 0;
    const WChar* position = whole.c_str();
    // For "\\m\p\a.b" the rounds give m with separator 0, p and a with '\', and b with '.'. Each
    // round notes the separator that the next element will carry.
    for (;;) {
        const WChar* tokenBegin = nullptr;
        const WChar* tokenEnd = nullptr;
        wurlparse::nextToken(position, tokenBegin, tokenEnd, 0);
        if (tokenBegin == tokenEnd) {
            break;
        }
        const std::size_t length = std::size_t(tokenEnd - tokenBegin);
        if (*tokenBegin == wurlparse::PathSeparator::quote_) {
            // The length refers to the text as written, and an unquoted name cannot start with a
            // dot, so this token can only be "..".
            read.elements.push_back(Element(separator, unquoteName(tokenBegin, tokenEnd)));
        } else if (length == 2 && *tokenBegin == wurlparse::PathSeparator::dot_) {
            read.elements.push_back(Element(separator));
        } else if (length == 1 && *tokenBegin == wurlparse::PathSeparator::dot_) {
            // The machine part of a local-machine URL: no element, and the process comes first.
            position = tokenEnd;
            // Skips the update of separator, which stays 0, so the process becomes the first
            // element.
            continue;
        } else {
            read.elements.push_back(Element(separator, WideString(tokenBegin, tokenEnd)));
        }
        // At the end of the text tokenEnd points at the terminator, which is readable and is no
        // separator.
        separator = isSeparator(*tokenEnd) ? *tokenEnd : 0;
        position = tokenEnd;
    }
    swap(read);
}

WideString WendoURL::toString() const {
    WideString text = getKindPrefix(kind);
    for (std::uint32_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        // The first element writes none because the kind's prefix already ends in the backslash it
        // needs.
        if (e.separator != 0) {
            text.append(1u, static_cast<WChar>(e.separator));
        }
        if (e.isParent()) {
            text += u"..";
        } else if (i == 0 && kind == k_MachineURL) {
            // A machine name may hold dots, as in "\\a.b\p". Quoting it would make the text
            // unreadable, since an apostrophe is no machine character.
            text.append(e.name);
        } else {
            text.append(nameToText(e.name, true));
        }
    }
    return text;
}

void WendoURL::setKind(std::uint32_t newKind) {
    if (newKind == 0) {
        throw exception::InvalidArgument(k_SourceFile, k_KindZeroLine);
    }
    // The elements are not adapted to the new kind. A value above 4 makes toString begin with
    // ERROR.
    kind = newKind;
}

void WendoURL::appendElement(const Element& element) {
    if (element.isParent()) {
        throw exception::SyntaxError(WideString(), k_SourceFile, k_AppendParentLine);
    }
    if (element.separator == 0 && !elements.empty()) {
        throw exception::SyntaxError(WideString(), k_SourceFile, k_AppendUnseparatedLine);
    }
    // The caller's element is const, so the first mark is set on a copy. An element with '.'
    // appended to an empty URL thus loses its separator.
    Element appended(element);
    if (elements.empty()) {
        appended.setFirst(true);
    }
    elements.push_back(appended);
}

void WendoURL::append(const WendoURL& other, std::uint16_t separator) {
    // Working on a copy gives all or nothing and also allows a URL to be appended to itself, since
    // other stays unchanged until the swap.
    WendoURL result(*this);
    for (std::uint32_t i = 0; i < other.elements.size(); ++i) {
        const Element& e = other.elements[i];
        if (e.isParent()) {
            // Appending "..\x" to "a.b" removes b here, and x then keeps its own backslash: the
            // result is "a\x" and the separator argument goes unused.
            if (!result.elements.empty() && !result.elements.back().isParent()) {
                result.elements.pop_back();
                continue;
            }
            if (result.elements.empty() &&
                (result.kind == k_MachineURL || result.kind == k_LocalMachineURL)) {
                continue;
            }
            // Appending "..\..\..\x" to "\a" removes a, keeps the second parent as first element
            // and drops the third here, giving "\..\x". This matches the single parent group that
            // the grammar allows in a rooted path.
            if (result.kind == k_RootedPath && !result.elements.empty() &&
                result.elements.back().isParent()) {
                continue;
            }
        }
        result.elements.push_back(e);
        Element& pushed = result.elements.back();
        if (result.elements.size() == 1) {
            pushed.setFirst(true);
        } else if (i == 0) {
            // The order matters: setFirst(false) replaces a separator of 0 by '\', so it must run
            // after the assignment.
            pushed.separator = separator;
            pushed.setFirst(false);
        }
    }
    swap(result);
}

void WendoURL::assign(const_iterator first, const_iterator last, std::uint32_t newKind) {
    // The range is copied before elements changes, so it may lie within this URL's own elements.
    Vector<Element> assigned(first, last);
    if (!assigned.empty()) {
        assigned[0].setFirst(true);
    }
    elements.swap(assigned);
    kind = newKind;
}

void WendoURL::removeLast() noexcept {
    if (!elements.empty()) {
        elements.pop_back();
    }
}

bool WendoURL::operator==(const WendoURL& other) const noexcept {
    // Through Element's comparison "\a.b" equals "\A\b", but a different kind makes two URLs
    // unequal whatever their elements.
    return kind == other.kind && elements == other.elements;
}

bool WendoURL::isValid(const WideString& text) {
    // The end comes from size(), so a zero unit inside the string is checked as a character and
    // does not end the text. The parts are not needed here, but the grammar function requires
    // somewhere to store them.
    const WChar* cursor = text.c_str();
    const WChar *mb, *me, *pb, *pe, *ab, *ae;
    const std::uint32_t code = wurlparse::parse(cursor, text.c_str() + text.size(), mb, me, pb, pe, ab, ae);
    return code == wurlparse::k_Complete || code == wurlparse::k_NoPath ||
           code == wurlparse::k_MachinePrefixOnly || code == wurlparse::k_NoProcess;
}

WideString WendoURL::getKindPrefix(std::uint32_t kind) {
    switch (kind) {
    case k_MachineURL:
        return WideString(u"\\\\");
    case k_LocalMachineURL:
        return WideString(u"\\\\.\\");
    case k_RootedPath:
        return WideString(u"\\");
    case k_RelativePath:
        return WideString();
    default:
        return WideString(u"ERROR");
    }
}

// Looks at no more than three units and does not validate: "\\.x" also counts as kind 2.
// WendoURL::parse therefore calls it after isValid.
std::uint32_t WendoURL::getKindOf(const WChar* text) noexcept {
    if (text == nullptr || text[0] != u'\\') {
        return k_RelativePath;
    }
    if (text[1] != u'\\') {
        return k_RootedPath;
    }
    return text[2] == u'.' ? k_LocalMachineURL : k_MachineURL;
}

WideString WendoURL::quoteName(const WideString& name, bool withQuotes) {
    WideString text;
    if (withQuotes) {
        text.append(1u, wurlparse::PathSeparator::quote_);
    }
    for (WChar c : name) {
        // Doubling happens with or without enclosing apostrophes: it's becomes it''s or 'it''s'.
        text.append(c == wurlparse::PathSeparator::quote_ ? 2u : 1u, c);
    }
    if (withQuotes) {
        text.append(1u, wurlparse::PathSeparator::quote_);
    }
    return text;
}

WideString WendoURL::nameToText(const WideString& name, bool quote) {
    if (name.empty()) {
        return WideString();
    }
    // One special character is enough to quote the whole name, so a.b becomes 'a.b' when quote is
    // true. A zero unit inside the name counts as special too.
    for (WChar c : name) {
        if (wurlparse::CSingleQuote::isSpecial(c)) {
            return quoteName(name, quote);
        }
    }
    return name;
}

WideString WendoURL::unquoteName(const WChar* first, const WChar* last) {
    WideString text;
    bool quoted = false;
    for (const WChar* p = first; p != last; ++p) {
        if (*p != wurlparse::PathSeparator::quote_) {
            // Characters outside the apostrophes are kept as well, so 'a'. gives the name a. with
            // its final dot.
            text.append(1u, *p);
        } else if (!quoted) {
            // An apostrophe outside a quoted part opens one and is not tested for doubling; the
            // two in '' therefore open and close, and the result is empty.
            quoted = true;
        } else if (last - p > 1 && p[1] == wurlparse::PathSeparator::quote_) {
            text.append(1u, *p);
            ++p;
        } else {
            quoted = false;
        }
    }
    return text;
}

} // namespace vor
} // namespace zu
