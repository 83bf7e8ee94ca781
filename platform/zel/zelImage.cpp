/*
 * Turns a list of objects with typed properties into checksummed text and back, so equal input
 * gives equal bytes. Writing goes through hex, units and value, which append to one growing
 * string; reading goes line by line through a Reader that steps over tokens and stops at the first
 * mismatch. The two sides mirror each other: a kind's tag letter, digit widths and separators must
 * change in both value and readValue. The reader accepts just the form the writer makes, and
 * builds its result aside, so a refused image leaves the caller's untouched.
 */
#include "zelImage.h"

#include <cstring>

namespace zelimage {
namespace {

const char kHex[] = "0123456789ABCDEF";

// Appends exactly the asked number of digits, highest first, with leading zeros: 0x2A at 4 digits
// gives 002A. Bits above that width are dropped, so the caller must choose a width that holds the
// value.
void hex(std::string& out, std::uint64_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i)
        out += kHex[(v >> (4 * i)) & 0xF];
}

int digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // lower case is refused: the writer never makes it
}

// Works on the bit pattern, so NaN payloads and the sign of zero survive a round trip, which
// decimal text would not ensure.
std::uint64_t doubleBits(double d) {
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof d, "64-bit double");
    std::memcpy(&bits, &d, sizeof bits); // a value, not a wire form: the text fixes the order
    return bits;
}

double bitsDouble(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void units(std::string& out, const std::u16string& s) {
    for (char16_t c : s)
        hex(out, c, 4);
}

// The tag and colon come first because readValue picks its branch from them. No kind emits a raw
// space or line end, which is what lets those characters separate properties and objects.
void value(std::string& out, const zeltest::Value& v) {
    using zeltest::Kind;
    switch (v.kind) {
    case Kind::I32:
        out += "i:";
        hex(out, static_cast<std::uint32_t>(v.i32), 8);
        break;
    case Kind::U32:
        out += "u:";
        hex(out, v.u32, 8);
        break;
    case Kind::F64:
        out += "d:";
        hex(out, doubleBits(v.f64), 16);
        break;
    case Kind::Guid:
        out += "g:" + guidText(v.guid);
        break;
    case Kind::Text:
        out += "s:";
        units(out, v.text);
        break;
    case Kind::Texts:
        // The count tells an empty list from a list holding one empty text: a:00000000 against
        // a:00000001. with its trailing dot.
        out += "a:";
        hex(out, v.texts.size(), 8);
        for (const auto& t : v.texts) {
            out += '.';
            units(out, t);
        }
        break;
    case Kind::Blob:
        out += "b:";
        for (std::uint8_t b : v.bytes)
            hex(out, b, 2);
        break;
    case Kind::Ref:
        out += v.hasRef ? "r:" + guidText(v.ref) : std::string("r:-");
        break;
    case Kind::Refs:
        out += "R:";
        hex(out, v.refs.size(), 8);
        for (const auto& g : v.refs)
            out += '.' + guidText(g);
        break;
    }
}

// A cursor over one line's tokens; every read checks the bytes left first.
struct Reader {
    const char* p;
    const char* end;

    std::size_t left() const { return static_cast<std::size_t>(end - p); }
    bool literal(const char* s) {
        const std::size_t n = std::strlen(s);
        if (n > left() || std::memcmp(p, s, n) != 0)
            return false;
        p += n;
        return true;
    }
    // Reads a fixed number of digits and moves the cursor only on success. On failure v may
    // already hold a partial number, so callers must not use it. Sixteen digits fill the 64 bits
    // exactly; more would push the first ones out.
    bool hexNumber(int digits, std::uint64_t& v) {
        if (static_cast<std::size_t>(digits) > left())
            return false;
        v = 0;
        for (int i = 0; i < digits; ++i) {
            const int d = digit(p[i]);
            if (d < 0)
                return false;
            v = (v << 4) | static_cast<std::uint64_t>(d);
        }
        p += digits;
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint64_t w;
        if (!hexNumber(8, w))
            return false;
        v = static_cast<std::uint32_t>(w);
        return true;
    }
    bool guid(ZELGUID& id) {
        if (left() < 38 || !parseGuid(p, 38, id))
            return false;
        p += 38;
        return true;
    }
    // Units up to the next '.', ' ' or the end.
    bool units(std::u16string& s) {
        // Takes four digits at a time, so a length that is not a multiple of four fails. Meeting a
        // separator at once is valid and gives an empty text.
        s.clear();
        while (left() > 0 && *p != '.' && *p != ' ') {
            std::uint64_t u;
            if (!hexNumber(4, u))
                return false;
            s += static_cast<char16_t>(u);
        }
        return true;
    }
    // A count read from the image is only trusted as far as the bytes left can hold it.
    bool count(std::uint32_t& n, std::size_t leastPerItem) {
        if (!u32(n))
            return false;
        // Dividing the bytes left, rather than multiplying n, cannot overflow. With 80 bytes left
        // and 39 per item, at most 2 items pass, so a huge count is refused before the loop
        // starts.
        return n <= left() / leastPerItem;
    }
};

bool readValue(Reader& r, zeltest::Value& v) {
    using zeltest::Kind;
    if (r.left() < 2 || r.p[1] != ':')
        return false;
    const char k = r.p[0];
    r.p += 2;
    // Starts from a fresh value, since the list and blob branches below append to what is there.
    v = zeltest::Value();
    std::uint64_t w = 0;
    switch (k) {
    case 'i':
        v.kind = Kind::I32;
        if (!r.hexNumber(8, w))
            return false;
        v.i32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(w));
        return true;
    case 'u':
        v.kind = Kind::U32;
        return r.u32(v.u32);
    case 'd':
        v.kind = Kind::F64;
        if (!r.hexNumber(16, w))
            return false;
        v.f64 = bitsDouble(w);
        return true;
    case 'g':
        v.kind = Kind::Guid;
        return r.guid(v.guid);
    case 's':
        v.kind = Kind::Text;
        return r.units(v.text);
    case 'a': {
        v.kind = Kind::Texts;
        std::uint32_t n;
        // An item needs at least its dot, hence 1. For example a:00000002.0041. reads as the text
        // A followed by an empty text.
        if (!r.count(n, 1))
            return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::u16string t;
            if (!r.literal(".") || !r.units(t))
                return false;
            v.texts.push_back(t);
        }
        return true;
    }
    case 'b':
        v.kind = Kind::Blob;
        while (r.left() > 0 && *r.p != ' ') {
            if (!r.hexNumber(2, w))
                return false;
            v.bytes.push_back(static_cast<std::uint8_t>(w));
        }
        return true;
    case 'r':
        v.kind = Kind::Ref;
        if (r.literal("-"))
            return true;
        v.hasRef = true;
        return r.guid(v.ref);
    case 'R': {
        v.kind = Kind::Refs;
        std::uint32_t n;
        // Each item takes 39 bytes: the dot and a 38-character GUID.
        if (!r.count(n, 39))
            return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            ZELGUID g;
            if (!r.literal(".") || !r.guid(g))
                return false;
            v.refs.push_back(g);
        }
        return true;
    }
    default:
        return false;
    }
}

// A last line without its line end counts as missing, so a cut-off image is refused. On success
// pos stands on the first byte of the next line.
bool readLine(const std::string& bytes, std::size_t& pos, std::string& line) {
    const std::size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos)
        return false;
    line.assign(bytes, pos, nl - pos);
    pos = nl + 1;
    return true;
}

bool fail(std::string* why, const char* text) {
    if (why)
        *why = text;
    return false;
}

} // namespace

std::string guidText(const ZELGUID& id) {
    std::string s = "{";
    hex(s, id.Data1, 8);
    s += '-';
    hex(s, id.Data2, 4);
    s += '-';
    hex(s, id.Data3, 4);
    s += '-';
    hex(s, id.Data4[0], 2);
    hex(s, id.Data4[1], 2);
    s += '-';
    for (int i = 2; i < 8; ++i)
        hex(s, id.Data4[i], 2);
    return s + "}";
}

bool parseGuid(const char* text, std::size_t length, ZELGUID& id) {
    // The length test must come first, as the fixed positions after it are read without a further
    // check.
    if (length != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    // Covers the 36 characters between the braces. The result is gathered in g, so id keeps its
    // old value when a digit is bad.
    Reader r{text + 1, text + 37};
    std::uint64_t a, b, c, d;
    ZELGUID g;
    if (!r.hexNumber(8, a) || !r.literal("-") || !r.hexNumber(4, b) || !r.literal("-") ||
        !r.hexNumber(4, c) || !r.literal("-"))
        return false;
    g.Data1 = static_cast<std::uint32_t>(a);
    g.Data2 = static_cast<std::uint16_t>(b);
    g.Data3 = static_cast<std::uint16_t>(c);
    for (int i = 0; i < 8; ++i) {
        if (i == 2 && !r.literal("-"))
            return false;
        if (!r.hexNumber(2, d))
            return false;
        g.Data4[i] = static_cast<std::uint8_t>(d);
    }
    id = g;
    return true;
}

// Two ids count as null: all zeros, and the engine's own constant.
bool isNullId(const ZELGUID& id) {
    const ZELGUID zero{};
    return id == zero || id == kEngineNullGuid;
}

std::uint32_t crc32(const std::string& bytes, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        // Bitwise reflected CRC-32. The mask is all ones when the low bit is set and zero
        // otherwise, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string write(const Image& image) {
    std::string out = "ZELSTORE 1\nobjects ";
    hex(out, image.size(), 8);
    out += '\n';
    for (const Object& o : image) {
        out += guidText(o.id);
        for (const auto& p : o.props) {
            out += ' ';
            hex(out, p.first, 8);
            out += '=';
            value(out, p.second);
        }
        out += '\n';
    }
    // Computed before the checksum line is appended, so it covers the text up to and including the
    // last object's line end; read takes the same range through sumEnd.
    const std::uint32_t crc = crc32(out, out.size());
    out += "checksum ";
    hex(out, crc, 8);
    out += '\n';
    return out;
}

bool read(const std::string& bytes, Image& image, std::string* why) {
    std::size_t pos = 0;
    std::string line;
    if (!readLine(bytes, pos, line) || line.compare(0, 9, "ZELSTORE ") != 0)
        return fail(why, "not a store image");
    if (line != "ZELSTORE 1")
        return fail(why, "unknown image version");
    std::uint32_t n = 0;
    {
        if (!readLine(bytes, pos, line))
            return fail(why, "truncated");
        Reader r{line.data(), line.data() + line.size()};
        if (!r.literal("objects ") || !r.u32(n) || r.left() != 0)
            return fail(why, "bad object count");
    }
    // Every object line holds at least a GUID and a line end.
    if (n > (bytes.size() - pos) / 39)
        return fail(why, "truncated");
    Image result;
    std::map<ZELGUID, bool> seen;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!readLine(bytes, pos, line))
            return fail(why, "truncated");
        Reader r{line.data(), line.data() + line.size()};
        Object o;
        if (!r.guid(o.id) || isNullId(o.id))
            return fail(why, "bad object id");
        if (seen.count(o.id))
            return fail(why, "object listed twice");
        seen[o.id] = true;
        bool first = true;
        std::uint32_t last = 0;
        while (r.left() > 0) {
            std::uint32_t prop;
            zeltest::Value v;
            if (!r.literal(" ") || !r.u32(prop) || !r.literal("=") || !readValue(r, v))
                return fail(why, "bad property");
            // Ids must rise strictly, which also refuses a repeated one. The first flag is needed
            // because id 0 is valid yet equals the starting value of last.
            if (!first && prop <= last)
                return fail(why, "properties out of order");
            first = false;
            last = prop;
            o.props[prop] = v;
        }
        result.push_back(o);
    }
    const std::size_t sumEnd = pos;
    if (!readLine(bytes, pos, line))
        return fail(why, "truncated");
    Reader r{line.data(), line.data() + line.size()};
    std::uint32_t crc;
    if (!r.literal("checksum ") || !r.u32(crc) || r.left() != 0)
        return fail(why, "bad checksum line");
    // The checksum line's own line end must be the final byte, so even one extra blank line is
    // refused.
    if (pos != bytes.size())
        return fail(why, "bytes after the checksum");
    if (crc != crc32(bytes, sumEnd))
        return fail(why, "checksum mismatch");
    // Reached after every check has passed; this is the one place where the caller's image
    // changes.
    image.swap(result);
    return true;
}

bool sameValue(const zeltest::Value& a, const zeltest::Value& b) {
    using zeltest::Kind;
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Kind::I32:
        return a.i32 == b.i32;
    case Kind::U32:
        return a.u32 == b.u32;
    case Kind::F64:
        // Compares bits, not numbers: a NaN equals itself when its bits match, while 0.0 and -0.0
        // differ. This agrees with the written text, which would differ in the same cases.
        return doubleBits(a.f64) == doubleBits(b.f64);
    case Kind::Guid:
        return a.guid == b.guid;
    case Kind::Text:
        return a.text == b.text;
    case Kind::Texts:
        return a.texts == b.texts;
    case Kind::Blob:
        return a.bytes == b.bytes;
    case Kind::Ref:
        return a.hasRef == b.hasRef && (!a.hasRef || a.ref == b.ref);
    case Kind::Refs:
        return a.refs == b.refs;
    }
    return false;
}

} // namespace zelimage
