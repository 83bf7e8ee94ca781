/*
 * Sorts host texts into address and name patterns and matches them against a caller's dotted
 * address or host name. The matching functions compare text only and do not check the pattern's
 * form, so ACL::hostRights classifies an entry first, then matches it, and ranks the matches by
 * specificity. A lone "*" passes both classifications, and so takes part in the address step and
 * the name step.
 */
#include "zu/security/HostPattern.h"

#include "zu/vor/WendoURL.h"

namespace zu {
namespace security {

namespace {

bool IsDigit(vor::WChar c) noexcept {
    return c >= u'0' && c <= u'9';
}

bool IsStar(const vor::WideString& text) noexcept {
    return text.size() == 1 && text[0] == u'*';
}

} // namespace

bool containsWildcard(const vor::WideString& host) noexcept {
    return host.find(u'*') != vor::WideString::npos;
}

bool isAddressPattern(const vor::WideString& host) noexcept {
    const std::uint32_t n = host.size();
    std::uint32_t i = 0;
    std::uint32_t parts = 0;
    for (;;) {
        // Reached by an empty text and by one that ends after a dot, such as "10."; it also keeps
        // the next index in range.
        if (i == n) {
            return false;
        }
        if (host[i] == u'*') {
            return i + 1 == n;
        }
        std::uint32_t value = 0;
        std::uint32_t digits = 0;
        // Takes up to four digits, so that a part that is too long shows as digits above 3 while
        // value stays at most 9999 and cannot overflow.
        while (i < n && IsDigit(host[i]) && digits < 4) {
            value = value * 10 + (host[i] - u'0');
            ++digits;
            ++i;
        }
        // Each part needs its dot, so "10*" fails here. For "1.2.3.4.*" the fourth part raises
        // parts to 4 and fails as well.
        if (digits == 0 || digits > 3 || i == n || host[i] != u'.' || value > 255 || ++parts > 3) {
            return false;
        }
        ++i;
    }
}

bool isNamePattern(const vor::WideString& host) noexcept {
    const std::uint32_t n = host.size();
    if (n == 0 || host[0] != u'*') {
        return false;
    }
    if (n == 1) {
        return true;
    }
    if (host[1] != u'.') {
        return false;
    }
    // One or more labels behind the dot, separated by single dots, no dot at the end.
    std::uint32_t labelLength = 0;
    for (std::uint32_t i = 2; i < n; ++i) {
        const vor::WChar c = host[i];
        if (c == u'.') {
            if (labelLength == 0) {
                return false;
            }
            labelLength = 0;
        } else if (vor::wurlparse::PathSeparator::isMachineChar(c) && c != u'*') {
            ++labelLength;
        } else {
            return false;
        }
    }
    // Zero here means nothing followed the last dot, as in "*." or "*.b.".
    return labelLength != 0;
}

bool matchesAddressPattern(const vor::WideString& pattern, const vor::WideString& address) noexcept {
    if (IsStar(pattern)) {
        return true;
    }
    const std::uint32_t n = pattern.size();
    // The empty test comes first because n - 1 would wrap around for n = 0.
    if (n == 0 || pattern[n - 1] != u'*' || address.size() < n - 1) {
        return false;
    }
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        if (pattern[i] != address[i]) {
            return false;
        }
    }
    return true;
}

bool matchesNamePattern(const vor::WideString& pattern, const vor::WideString& name) noexcept {
    if (IsStar(pattern)) {
        return true;
    }
    const std::uint32_t n = pattern.size();
    if (n == 0 || pattern[0] != u'*' || name.size() < n - 1) {
        return false;
    }
    // The tail has as many characters as the pattern has behind its "*". For *.b.c that is four,
    // so a.b.c matches, while b.c is too short and was refused above.
    const vor::WChar* tail = name.c_str() + (name.size() - (n - 1));
    for (std::uint32_t i = 1; i < n; ++i) {
        if (vor::stringbase::FoldAscii(pattern[i]) != vor::stringbase::FoldAscii(tail[i - 1])) {
            return false;
        }
    }
    return true;
}

// Among address patterns that match the same caller, more dots mean a longer fixed prefix: 10.1.*
// scores 2 and displaces 10.* with 1.
std::uint32_t patternSpecificity(const vor::WideString& pattern) noexcept {
    std::uint32_t dots = 0;
    for (vor::WChar c : pattern) {
        dots += c == u'.' ? 1 : 0;
    }
    return dots;
}

} // namespace security
} // namespace zu
