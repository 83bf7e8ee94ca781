// Golden byte images of the stored security records, and the properties every reader of them
// keeps on any input: a refusal is a DeserializationError that leaves the cursor where it was; an
// accepted record moves the cursor by exactly its stored size, and what it read, written again,
// reads back equal. Shared by the tests and the fuzz target.
#pragma once

#include "zu/security/ACE.h"
#include "zu/security/ACL.h"
#include "zu/security/AccessRights.h"
#include "zu/security/HostEntry.h"
#include "zu/vor/ExceptionBase.h"

#include "HexBytes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace securityrecords {

// Hexadecimal byte images, identical on every build.
namespace golden {
// AccessRights::readWriteAccess.
constexpr const char* k_ReadWrite = "10 00 00 00 03 00 00 00 03 00 00 00 00 00 00 00";
// Host "*" with full access.
constexpr const char* k_AnyHostFull = "1D 00 00 00 03 00 00 00 01 00 00 00 2A "
                                      "10 00 00 00 03 00 00 00 FF FF FF FF 00 00 00 00";
// Host "hôte" (ô in two UTF-8 bytes) with read-write access.
constexpr const char* k_NonAsciiHost = "21 00 00 00 03 00 00 00 05 00 00 00 68 C3 B4 74 65 "
                                       "10 00 00 00 03 00 00 00 03 00 00 00 00 00 00 00";
// Principal {01234567-89AB-CDEF-0123-456789ABCDEF}, rights granted 5 denied 2, domain
// {FEDCBA98-7654-3210-FEDC-BA9876543210}.
constexpr const char* k_GivenACE = "38 00 00 00 07 00 00 00 "
                                   "67 45 23 01 AB 89 EF CD 01 23 45 67 89 AB CD EF "
                                   "10 00 00 00 03 00 00 00 05 00 00 00 02 00 00 00 "
                                   "98 BA DC FE 54 76 10 32 FE DC BA 98 76 54 32 10";
// A default-constructed ACE: both ids null, every right unspecified.
constexpr const char* k_DefaultACE = "38 00 00 00 07 00 00 00 "
                                     "16 16 CB 5D DE 8A 96 44 8D 70 89 5D 84 03 4A 17 "
                                     "10 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 "
                                     "16 16 CB 5D DE 8A 96 44 8D 70 89 5D 84 03 4A 17";
// The default list: host "*" with full access.
constexpr const char* k_DefaultList = "29 00 00 00 02 00 00 00 01 00 00 00 "
                                      "1D 00 00 00 03 00 00 00 01 00 00 00 2A "
                                      "10 00 00 00 03 00 00 00 FF FF FF FF 00 00 00 00";
constexpr const char* k_EmptyList = "08 00 00 00 00 00 00 00";
// One ACE (k_GivenACE), hosts "*" (rights 1) and "10.1.*" (denied 2), denyUnresolvedHosts.
constexpr const char* k_FullList = "87 00 00 00 0B 00 00 00 "
                                   "01 00 00 00 "
                                   "38 00 00 00 07 00 00 00 "
                                   "67 45 23 01 AB 89 EF CD 01 23 45 67 89 AB CD EF "
                                   "10 00 00 00 03 00 00 00 05 00 00 00 02 00 00 00 "
                                   "98 BA DC FE 54 76 10 32 FE DC BA 98 76 54 32 10 "
                                   "02 00 00 00 "
                                   "1D 00 00 00 03 00 00 00 01 00 00 00 2A "
                                   "10 00 00 00 03 00 00 00 01 00 00 00 00 00 00 00 "
                                   "22 00 00 00 03 00 00 00 06 00 00 00 31 30 2E 31 2E 2A "
                                   "10 00 00 00 03 00 00 00 00 00 00 00 02 00 00 00";
} // namespace golden

using testsupport::Bytes;
using testsupport::FromHex;

// Bytes allocated beyond those live when a reading started, at their peak. Counted through the
// address sanitizer's allocation hooks; without the sanitizer nothing is counted.
#if defined(__SANITIZE_ADDRESS__)
#define ZU_SECURITYRECORDS_METER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZU_SECURITYRECORDS_METER 1
#endif
#endif

#ifdef ZU_SECURITYRECORDS_METER
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

#ifdef ZU_SECURITYRECORDS_METER
class MemoryMeter {
public:
    MemoryMeter() {
        static const int installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree);
        (void)installed;
        state().live.store(0);
        state().peak.store(0);
        state().on.store(true);
    }
    ~MemoryMeter() { state().on.store(false); }
    MemoryMeter(const MemoryMeter&) = delete;
    MemoryMeter& operator=(const MemoryMeter&) = delete;

    std::int64_t peak() const { return state().peak.load(); }

private:
    struct State {
        std::atomic<bool> on{false};
        std::atomic<std::int64_t> live{0};
        std::atomic<std::int64_t> peak{0};
    };
    static State& state() {
        static State s;
        return s;
    }
    static void onMalloc(const volatile void*, std::size_t size) {
        State& s = state();
        if (s.on.load()) {
            const std::int64_t now = s.live.fetch_add(static_cast<std::int64_t>(size)) + std::int64_t(size);
            std::int64_t peak = s.peak.load();
            while (now > peak && !s.peak.compare_exchange_weak(peak, now)) {
            }
        }
    }
    static void onFree(const volatile void* p) {
        State& s = state();
        if (s.on.load() && p != nullptr) {
            s.live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)));
        }
    }
};
#else
class MemoryMeter {
public:
    std::int64_t peak() const { return 0; }
};
#endif

// What reading an input may take: a small multiple of it, and a little for the values read.
constexpr std::int64_t k_MemoryPerInputByte = 32;
constexpr std::int64_t k_MemoryBase = 64 * 1024;

// The reader of each record kind, into a fresh value.
struct Reader {
    static void read(zu::security::AccessRights& v, const std::uint8_t*& c, const std::uint8_t* e) {
        v.deserialize(c, e);
    }
    static void read(zu::security::HostEntry& v, const std::uint8_t*& c, const std::uint8_t* e) {
        v.deserialize(c, e);
    }
    static void read(zu::security::ACE& v, const std::uint8_t*& c, const std::uint8_t* e) {
        v.deserialize(c, e);
    }
    static void read(zu::security::ACL& v, const std::uint8_t*& c, const std::uint8_t* e) {
        v = zu::security::ACL(c, e);
    }
};

template <typename T>
T Fresh() {
    return T();
}
template <>
inline zu::security::ACL Fresh<zu::security::ACL>() {
    return zu::security::ACL(false, false);
}

// What one reader does with [data, data + size): "accepted", "refused", or a description of the
// property it broke.
template <typename T>
std::string CheckReader(const std::uint8_t* data, std::size_t size, const char* kind) {
    const std::uint8_t* const end = data + size;
    const std::uint8_t* cursor = data;
    T value = Fresh<T>();
    try {
        Reader::read(value, cursor, end);
    } catch (const zu::vor::exception::DeserializationError&) {
        if (cursor != data) {
            return std::string(kind) + ": a refusal moved the cursor";
        }
        return "refused";
    } catch (const std::exception& e) {
        return std::string(kind) + ": refused with another exception: " + e.what();
    }
    // Accepted: at least the 8-byte frame, and exactly the stored size consumed.
    const std::uint32_t stored = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                                 std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24;
    if (std::size_t(cursor - data) != stored) {
        return std::string(kind) + ": the cursor did not move by the stored size";
    }
    Bytes written(value.getSerializedSize());
    std::uint8_t* out = written.data();
    value.serialize(out, written.data() + written.size());
    if (out != written.data() + written.size()) {
        return std::string(kind) + ": the writer did not fill its own size";
    }
    const std::uint8_t* again = written.data();
    T back = Fresh<T>();
    try {
        Reader::read(back, again, written.data() + written.size());
    } catch (const std::exception& e) {
        return std::string(kind) + ": its own form was refused: " + e.what();
    }
    if (!(back == value) || again != written.data() + written.size()) {
        return std::string(kind) + ": its own form did not read back equal";
    }
    return "accepted";
}

// Every reader on the same input; empty when every property held, else the first one broken.
inline std::string CheckReaders(const std::uint8_t* data, std::size_t size) {
    using Check = std::string (*)(const std::uint8_t*, std::size_t, const char*);
    const struct {
        Check check;
        const char* kind;
    } readers[] = {
        {&CheckReader<zu::security::AccessRights>, "AccessRights"},
        {&CheckReader<zu::security::HostEntry>, "HostEntry"},
        {&CheckReader<zu::security::ACE>, "ACE"},
        {&CheckReader<zu::security::ACL>, "ACL"},
    };
    for (const auto& r : readers) {
        std::string result;
        std::int64_t peak = 0;
        {
            MemoryMeter meter;
            result = r.check(data, size, r.kind);
            peak = meter.peak();
        }
        if (result != "accepted" && result != "refused") {
            return result;
        }
        if (peak > k_MemoryPerInputByte * std::int64_t(size) + k_MemoryBase) {
            return std::string(r.kind) + ": reading took " + std::to_string(peak) + " bytes for " +
                   std::to_string(size);
        }
    }
    return std::string();
}

} // namespace securityrecords
