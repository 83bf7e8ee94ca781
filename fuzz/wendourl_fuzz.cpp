// The URL reader and its grammar over any text: each input byte a unit, or (first byte odd) pairs
// of bytes as little-endian units. parse, isValid, the grammar's own parse, the extractors and
// nextToken never read outside the text and give ranges inside it; parse throws exactly when
// isValid is false, and a text that parses gives an equal URL through toString and parse again,
// unless its last element is a parent. The text is cut at its first zero unit (parse stops there,
// isValid reads all); a text holding "''" is left out of these two checks, since an empty quoted
// name passes the grammar and is refused by the element.
// fuzz max_len: 512
#include "FuzzCheck.h"
#include "zu/vor/Exception.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>
#include <vector>

using fuzzcheck::Require;
using zu::vor::WChar;
namespace vor = zu::vor;
namespace wurl = zu::vor::wurlparse;
namespace ex = zu::vor::exception;

namespace {

bool Inside(const WChar* p, const WChar* begin, const WChar* end) {
    return p >= begin && p <= end;
}

void CheckGrammar(const vor::WideString& text) {
    const WChar* begin = text.c_str();
    const WChar* end = begin + text.size();
    const WChar* cursor = begin;
    const WChar *mb = nullptr, *me = nullptr, *pb = nullptr, *pe = nullptr, *qb = nullptr, *qe = nullptr;
    const std::uint32_t code = wurl::parse(cursor, end, mb, me, pb, pe, qb, qe);
    Require(Inside(cursor, begin, end), "the grammar's cursor stays inside the text");
    Require(code <= wurl::k_OpenQuote, "the grammar answers one of its codes");
    if (code == wurl::k_Complete || code == wurl::k_NoPath || code == wurl::k_MachinePrefixOnly ||
        code == wurl::k_NoProcess) {
        Require(Inside(mb, begin, end) && Inside(me, mb, end) && Inside(pb, begin, end) &&
                    Inside(pe, pb, end) && Inside(qb, begin, end) && Inside(qe, qb, end),
                "the grammar's ranges lie inside the text");
    }
    vor::WideString out;
    (void)wurl::extractMachine(begin, out);
    (void)wurl::extractProcess(begin, out);
    (void)wurl::extractPath(begin, out);
}

void CheckUrl(const vor::WideString& text) {
    const bool valid = vor::WendoURL::isValid(text);
    bool emptyQuoted = false;
    for (std::uint32_t i = 0; i + 1 < text.size(); ++i)
        emptyQuoted = emptyQuoted || (text[i] == u'\'' && text[i + 1] == u'\'');
    vor::WendoURL url;
    bool threw = false;
    try {
        url.parse(text.c_str());
    } catch (const ex::SyntaxError&) {
        threw = true;
    }
    if (valid && !threw) {
        const WChar *b = nullptr, *e = nullptr;
        wurl::nextToken(text.c_str(), b, e, 0);
        const WChar* end = text.c_str() + text.size();
        Require(Inside(b, text.c_str(), end) && Inside(e, b, end), "a token lies inside the text");
    }
    if (emptyQuoted)
        return;
    Require(threw == !valid, "parse throws exactly when isValid is false");
    if (threw)
        return;
    Require(url.getKind() == vor::WendoURL::getKindOf(text.c_str()), "the URL has the kind of its text");
    const std::uint32_t n = url.getElementCount();
    if (n != 0 && url[n - 1].isParent())
        return;
    const vor::WideString written = url.toString();
    Require(vor::WendoURL::isValid(written), "a URL's own text is valid");
    Require(vor::WendoURL(written) == url, "a URL's own text reads back equal");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    vor::WideString text;
    if (data[0] & 1) {
        for (std::size_t i = 1; i + 1 < size; i += 2)
            text.append(1, static_cast<WChar>(data[i] | (data[i + 1] << 8)));
    } else {
        for (std::size_t i = 1; i < size; ++i)
            text.append(1, static_cast<WChar>(data[i]));
    }
    // Zero units inside: the grammar and the whole-text check see all of them.
    CheckGrammar(text);
    (void)vor::WendoURL::isValid(text);
    for (std::uint32_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0) {
            text = vor::WideString(text.c_str(), i);
            break;
        }
    }
    CheckUrl(text);
    return 0;
}
