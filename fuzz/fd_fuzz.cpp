// The fd rules over any bytes, split by the first byte into a descriptor and the value behind it
// (the layout of a FlexData buffer): the descriptor and value sizes, measured with the value and
// without, readAs of every number code, and an unknown one, at the value and where it runs out,
// and the value library's reader of a FlexData payload over the same bytes.
// They refuse only with SyntaxError or OutOfRange; the base descriptor behind the modifiers lies
// inside the bytes; readAs of a known code succeeds exactly when its number's bytes remain.
// fuzz max_len: 2048
#include "FuzzCheck.h"
#include "wendo/qystatic/VarData.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/FlexDataConversion.h"
#include "zu/vor/fd.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using fuzzcheck::Require;
namespace vor = zu::vor;
namespace fd = zu::vor::fd;
namespace ex = zu::vor::exception;

namespace {

template <typename F>
bool Refused(F&& step) {
    try {
        step();
        return false;
    } catch (const ex::SyntaxError&) {
        return true;
    } catch (const ex::OutOfRange&) {
        return true;
    }
}

constexpr std::int16_t kNumberCodes[] = {fd::k_Int8,   fd::k_UInt8, fd::k_Int16, fd::k_UInt16, fd::k_Int32,
                                         fd::k_UInt32, fd::k_Float, fd::k_Int64, fd::k_UInt64, fd::k_Double};

void CheckReadAs(std::int16_t code, const std::uint8_t* p, const std::uint8_t* end, bool everyType) {
    const std::uint32_t need = fd::getScalarSize(code);
    const bool fits = need <= static_cast<std::size_t>(end - p);
    Require(Refused([&] { (void)vor::readAs<double>(code, p, end); }) == !fits,
            "readAs as double needs its bytes");
    if (!everyType)
        return;
    Require(Refused([&] { (void)vor::readAs<std::int64_t>(code, p, end); }) == !fits,
            "readAs as int64 needs its bytes");
    Require(Refused([&] { (void)vor::readAs<std::uint8_t>(code, p, end); }) == !fits,
            "readAs as uint8 needs its bytes");
}

// The value library's reader of a FlexData payload, given the descriptor and value as the buffer
// behind its 4-byte total. What it accepts it writes back byte for byte (the buffer as it stands).
void CheckFlexDataPayload(const std::uint8_t* begin, const std::uint8_t* end) {
    const auto total = static_cast<std::uint32_t>(4 + (end - begin));
    std::vector<std::uint8_t> element = {0x13,
                                         0x10,
                                         0x00,
                                         0x00,
                                         static_cast<std::uint8_t>(total),
                                         static_cast<std::uint8_t>(total >> 8),
                                         static_cast<std::uint8_t>(total >> 16),
                                         static_cast<std::uint8_t>(total >> 24)};
    element.insert(element.end(), begin, end);
    VarData value;
    const std::uint8_t* pos = element.data();
    try {
        VarData::readElement(value, pos, element.data() + element.size(), true);
    } catch (const ex::DeserializationError&) {
        Require(pos == element.data(), "a refused payload leaves the cursor");
        return;
    }
    Require(pos == element.data() + element.size(), "an accepted payload is read whole");
    Require(value.getTypeCode() == VarData::k_FlexData, "the payload gives a FlexData value");
    const std::uint32_t size = value.getSerializedSize(true);
    Require(size == element.size() + 4, "the FlexData value has the size it was read from");
    std::vector<std::uint8_t> back(size - 4);
    std::uint8_t* w = back.data();
    value.writeElement(w, back.data() + back.size(), size - 4, true);
    Require(back == element, "the FlexData value writes back its payload");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t* begin = data + 1;
    const std::uint8_t* end = data + size;
    const std::size_t split = size > 1 ? data[0] % size : 0;
    const std::uint8_t* value = begin + (split < static_cast<std::size_t>(end - begin) ? split : end - begin);

    // A modifier's size is its stored length, which may pass the end: only moving by it is checked.
    Refused([&] { (void)fd::getDescriptorSize(begin, end); });
    Refused([&] { (void)fd::getValueSize(begin, value, end); });
    Refused([&] { (void)fd::getValueSize(begin, nullptr, end); });
    const std::uint8_t* base = nullptr;
    if (!Refused([&] { base = fd::skipModifiers(begin, end); }))
        Require(base >= begin && end - base >= 2, "the base descriptor found lies inside");

    // Refusals are exceptions, which are slow: every code once at the value, and the code the
    // input names at every offset where the bytes run out.
    for (std::int16_t code : kNumberCodes)
        CheckReadAs(code, value, end, false);
    CheckFlexDataPayload(begin, end);
    if (size >= 3) {
        // The code named by the input's last two bytes: known codes obey the same rule, others are
        // refused as unknown before anything is read.
        const auto code = static_cast<std::int16_t>(data[size - 2] | (data[size - 1] << 8));
        bool known = false;
        for (std::int16_t c : kNumberCodes)
            known = known || c == code;
        if (known) {
            for (const std::uint8_t* p = end - std::min<std::ptrdiff_t>(8, end - value); p <= end; ++p)
                CheckReadAs(code, p, end, true);
        } else {
            bool unknown = false;
            try {
                (void)vor::readAs<double>(code, value, end);
            } catch (const ex::InvalidArgument&) {
                unknown = true;
            }
            Require(unknown, "readAs refuses a code it does not know");
        }
    }
    return 0;
}
