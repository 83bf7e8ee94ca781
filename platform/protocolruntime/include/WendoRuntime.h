// The protocol runtime as the engine's protocol plug-ins see it: the functions they import by
// name, the objects it hands out, the interfaces they implement for it to call, and its records.
//
// Every interface is component-style: QueryInterface, AddRef and Release first, statuses signed
// 32-bit (0 or more is success). Handles carry addresses and are pointer-sized. Texts the runtime
// hands over are counted wide strings (zu/vor/osdep/CountedWideString.h); whoever receives one
// frees it with WendoFreeText, and a browse value buffer with WendoFreeBuffer.
//
// Threads: the runtime calls the plug-ins on its own threads, never from inside a call a plug-in
// made into it; no call into the runtime waits for the network.
#pragma once

#include "IAccessToken.h"
#include "wendo/qystatic/VarData.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/WChar.h"

#include <cstddef>
#include <cstdint>

// ---- Identifiers.
struct IID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
bool operator==(const IID& a, const IID& b) noexcept;
inline bool operator!=(const IID& a, const IID& b) noexcept {
    return !(a == b);
}

constexpr IID IID_IUnknown = {
    0x00000000u, 0x0000u, 0x0000u, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_ICEREALTIME = {
    0xB9F56D51u, 0x0D4Bu, 0x11D3u, {0xBC, 0xD5, 0x00, 0x00, 0xC0, 0xE5, 0x8B, 0xBE}};
constexpr IID IID_ICEREALTIME3 = {
    0x29246EBAu, 0x6828u, 0x43DEu, {0xB5, 0x60, 0x93, 0xD7, 0x63, 0xE6, 0x8C, 0x4C}};
constexpr IID IID_IWENDOREALTIMERECEIVER = {
    0x090FF7B4u, 0xFFA4u, 0x11D0u, {0xAA, 0x93, 0x00, 0xA0, 0x24, 0x9E, 0xA9, 0x9A}};
constexpr IID IID_IWENDOREALTIMERECEIVER3 = {
    0x75D367BAu, 0x8890u, 0x4169u, {0xBA, 0x8B, 0xAC, 0xFC, 0x7E, 0x82, 0xA0, 0xE6}};
constexpr IID IID_IWENDOREALTIMEPOINT3 = {
    0xCC88DCD8u, 0xC956u, 0x45FBu, {0x97, 0x8D, 0x7C, 0x40, 0x00, 0x2A, 0xFC, 0xC1}};
constexpr IID IID_IWENDOBROWSERRECEIVER = {
    0xFC915098u, 0xFF74u, 0x11D0u, {0x8D, 0xA6, 0x00, 0x00, 0xC0, 0xFB, 0x83, 0xD0}};
// The runtime's own objects; their identifiers are this runtime's.
constexpr IID IID_IWENDOREALTIME = {
    0x6F3A1C20u, 0x52D4u, 0x4E0Bu, {0x9A, 0x61, 0x2C, 0x7E, 0x10, 0x84, 0x3B, 0x55}};
constexpr IID IID_IWENDOBROWSER = {
    0x6F3A1C21u, 0x52D4u, 0x4E0Bu, {0x9A, 0x61, 0x2C, 0x7E, 0x10, 0x84, 0x3B, 0x55}};
constexpr IID IID_IPMPROCESS = {
    0x6F3A1C22u, 0x52D4u, 0x4E0Bu, {0x9A, 0x61, 0x2C, 0x7E, 0x10, 0x84, 0x3B, 0x55}};
constexpr IID IID_IHOSTS = {0x6F3A1C23u, 0x52D4u, 0x4E0Bu, {0x9A, 0x61, 0x2C, 0x7E, 0x10, 0x84, 0x3B, 0x55}};

// ---- Status codes the runtime answers.
namespace wendo {
constexpr std::int32_t k_OK = 0;
constexpr std::int32_t k_Fail = static_cast<std::int32_t>(0x80004005u);
constexpr std::int32_t k_NotImplemented = static_cast<std::int32_t>(0x80004001u);
constexpr std::int32_t k_NoInterface = static_cast<std::int32_t>(0x80004002u);
constexpr std::int32_t k_AlreadyRegistered = static_cast<std::int32_t>(0x8ABC0004u);
constexpr std::int32_t k_NoMoreItems = static_cast<std::int32_t>(0x8ABC0005u);
// Qualities the runtime itself reports to a client.
constexpr std::uint64_t k_QualityAccessDenied = 0x1000000u;
constexpr std::uint64_t k_QualityHostUnreachable = 0x80000u;
// Access bits: 1 read, 2 write, 16 the configuration's right 8.
constexpr std::uint16_t k_AccessRead = 1;
constexpr std::uint16_t k_AccessWrite = 2;
// What ResolveURL is asked.
constexpr std::int32_t k_ResolveSubscribe = 1;
constexpr std::int32_t k_ResolveBrowse = 2;
} // namespace wendo

using RUWHY = std::int32_t;

// ---- Records. Offsets are those of the 32-bit build; code uses the field names.
struct ITEMSTATE {
    std::uint32_t fieldMask; // bit 0: flags valid
    std::uint16_t flags;     // 0x20 create the missing tag, 0x08 active
    std::uint16_t reserved6;
    std::uint32_t reserved8[4];
    std::uint8_t syncMode; // offset 24
    std::uint8_t reserved25[3];
};

struct ITEMDETAILS {
    std::uint32_t fieldMask;     // 0
    std::uint32_t reserved4[3];  // 4
    std::uint32_t accessBits;    // 16, mask bit 0x4
    std::uint32_t reserved20[9]; // 20
    std::uint32_t firstLimit;    // 56, mask 0xE00
    std::uint32_t secondLimit;   // 60, mask 0xE00
    std::uint8_t thirdFlag;      // 64, mask 0xE00
    std::uint8_t fourthFlag;     // 65, mask 0x1000
    std::uint8_t reserved66[2];
};

struct BROWSEITEM {
    std::uint32_t fieldMask;     // 0
    zu::vor::WChar* name;        // 4, 0x1: counted wide text
    std::uint16_t separator;     // 8, 0x2
    std::uint16_t separatorEnd;  // 10, 0x2
    std::uint32_t reserved12[2]; // 12
    std::uint16_t flags;         // 20, 0x8 and 0x100
    std::uint16_t kind;          // 22, 0x80
    std::uint32_t reserved24;    // 24
    std::uint16_t typeCode;      // 28, 0x20
    std::uint16_t accessRights;  // 30, 0x40
    std::uint32_t reserved32[7]; // 32
    std::uint16_t typeHigh;      // 60, 0x2000
    std::uint16_t reserved62;    // 62
    std::uint32_t valueSize;     // 64, 0x4000
    std::uint8_t* value;         // 68, 0x4000: the value's length form (compact)
};

struct RURESPONSE {
    zu::vor::WChar* machine;
    zu::vor::WChar* environmentName;
    zu::vor::WChar* serviceClass;
    zu::vor::WChar* url;
    zu::vor::WChar* databaseName;
};

// Two words, low first: 100-ns intervals since 1601-01-01 00:00 UTC.
struct FILETIME {
    std::uint32_t dwLowDateTime;
    std::uint32_t dwHighDateTime;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ITEMSTATE) == 28 && offsetof(ITEMSTATE, flags) == 4 &&
                  offsetof(ITEMSTATE, syncMode) == 24,
              "item state layout");
static_assert(offsetof(ITEMDETAILS, accessBits) == 16 && offsetof(ITEMDETAILS, firstLimit) == 56 &&
                  offsetof(ITEMDETAILS, secondLimit) == 60 && offsetof(ITEMDETAILS, thirdFlag) == 64 &&
                  offsetof(ITEMDETAILS, fourthFlag) == 65,
              "item details layout");
static_assert(offsetof(BROWSEITEM, name) == 4 && offsetof(BROWSEITEM, separator) == 8 &&
                  offsetof(BROWSEITEM, separatorEnd) == 10 && offsetof(BROWSEITEM, flags) == 20 &&
                  offsetof(BROWSEITEM, kind) == 22 && offsetof(BROWSEITEM, typeCode) == 28 &&
                  offsetof(BROWSEITEM, accessRights) == 30 && offsetof(BROWSEITEM, typeHigh) == 60 &&
                  offsetof(BROWSEITEM, valueSize) == 64 && offsetof(BROWSEITEM, value) == 68,
              "browse item layout");
static_assert(offsetof(RURESPONSE, url) == 12 && offsetof(RURESPONSE, databaseName) == 16 &&
                  sizeof(RURESPONSE) == 20,
              "resolve response layout");
#endif
static_assert(sizeof(FILETIME) == 8, "file time layout");

// ---- Interfaces.
class IUnknown {
public:
    virtual std::int32_t QueryInterface(const IID& iid, void** out) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IHosts : public IUnknown {
public:
    virtual std::int32_t GetHostCount(std::uint32_t* count) = 0;

protected:
    ~IHosts() = default;
};

class IWendoBrowserReceiver : public IUnknown {
protected:
    ~IWendoBrowserReceiver() = default;
};

class IWendoBrowser : public IUnknown {
public:
    virtual std::int32_t SetCurrentFolder(const zu::vor::WChar* path) = 0;
    // A counted wide copy the caller frees.
    virtual std::int32_t GetCurrentFolder(zu::vor::WChar** folder) = 0;
    virtual std::int32_t Next(std::uint32_t fieldMask, BROWSEITEM* item) = 0;

protected:
    ~IWendoBrowser() = default;
};

// A control environment of the classic mode, called by the runtime.
class ICERealTime3 : public IUnknown {
public:
    virtual std::int32_t NewBrowser(const zu::vor::WChar* folder, IWendoBrowserReceiver* receiver,
                                    IWendoBrowser** browser) = 0;
    virtual std::int32_t Subscribe(const zu::vor::WChar* url, std::intptr_t clientHandle,
                                   const ITEMSTATE* state, std::intptr_t* serverHandle) = 0;
    virtual std::int32_t Unsubscribe(std::intptr_t serverHandle) = 0;
    virtual std::int32_t RequestDataChange(std::intptr_t serverHandle, const VarData* value) = 0;
    virtual std::int32_t SetState(std::intptr_t serverHandle, const ITEMSTATE* state) = 0;
    virtual std::int32_t GetAccessRights(std::intptr_t serverHandle, std::uint32_t* rights,
                                         zu::security::IAccessToken* token, std::uint16_t* bits) = 0;
    virtual std::int32_t OnConnectionChange(IHosts* hosts) = 0;
    // The token forms: the runtime uses only these for rights and writes.
    virtual std::int32_t getAccessRights(std::intptr_t serverHandle, zu::security::AccessTokenPtr token,
                                         std::uint16_t* bits) = 0;
    virtual std::int32_t requestDataChange(std::intptr_t serverHandle, const VarData* value,
                                           zu::security::AccessTokenPtr token) = 0;

protected:
    ~ICERealTime3() = default;
};

// The registration of a control environment (RegisterControlEnvTQ2).
class IWendoCERegistration : public IUnknown {
public:
    virtual std::int32_t Reserved3() = 0;
    virtual std::int32_t Reserved4() = 0;
    virtual std::int32_t Reserved5() = 0;
    virtual std::int32_t Reserved6() = 0;
    // 7: a new item of the environment.
    virtual std::int32_t ItemAdded(std::intptr_t clientHandle, std::int32_t count) = 0;
    // 8 and 9 bracket a server status change (16).
    virtual std::int32_t BeginStatusChange(std::int32_t which) = 0;
    virtual std::int32_t EndStatusChange(std::int32_t which) = 0;
    virtual std::int32_t Reserved10() = 0;
    virtual std::int32_t Reserved11() = 0;
    virtual std::int32_t Reserved12() = 0;
    virtual std::int32_t Reserved13() = 0;
    virtual std::int32_t Reserved14() = 0;
    // 15: the environment leaves the runtime.
    virtual std::int32_t Close() = 0;
    // 16
    virtual std::int32_t SetServerStatus(std::int32_t which, std::uint32_t code) = 0;

protected:
    ~IWendoCERegistration() = default;
};

// The runtime's receiver of a classic environment's reports (GetRealTimeReceiver).
class IWendoCEReceiver : public IUnknown {
public:
    virtual std::int32_t Reserved3() = 0;
    // 4
    virtual std::int32_t OnAttributeChange(std::intptr_t clientHandle, const ITEMDETAILS* details) = 0;
    // 5
    virtual std::int32_t OnAccessChange(std::intptr_t clientHandle) = 0;
    virtual std::int32_t Reserved6() = 0;
    virtual std::int32_t Reserved7() = 0;
    virtual std::int32_t Reserved8() = 0;
    virtual std::int32_t Reserved9() = 0;
    virtual std::int32_t Reserved10() = 0;
    virtual std::int32_t Reserved11() = 0;
    // 12: mask 1 value, 2 quality, 4 time, 8 status.
    virtual std::int32_t OnDataChange(std::intptr_t clientHandle, std::uint32_t mask, const VarData* value,
                                      std::uint64_t quality, std::uint32_t status, const FILETIME* time) = 0;

protected:
    ~IWendoCEReceiver() = default;
};

// A client's subscription, as IWendoRealTimePoint3.
class IWendoRealTimePoint3 : public IUnknown {
public:
    virtual std::int32_t Write(const VarData* value) = 0;
    virtual std::int32_t SetState(const ITEMSTATE* state) = 0;
    virtual std::int32_t GetState(ITEMSTATE* state) = 0;
    // The runtime's copy: mask as in the data change.
    virtual std::int32_t Read(std::uint32_t* mask, VarData* value, std::uint64_t* quality,
                              std::uint32_t* status, zu::vor::AbsTime* time) = 0;

protected:
    ~IWendoRealTimePoint3() = default;
};

class IWendoRealTime : public IUnknown {
public:
    // subscription answers IID_IWENDOREALTIMEPOINT3.
    virtual std::int32_t Subscribe(const zu::vor::WChar* url, std::intptr_t clientHandle,
                                   const ITEMSTATE* state, IUnknown** subscription) = 0;

protected:
    ~IWendoRealTime() = default;
};

class IWendoRealTimeReceiver : public IUnknown {
public:
    virtual std::int32_t OnDataChange(std::intptr_t clientHandle, std::uint32_t mask, const VarData& value,
                                      std::uint32_t quality, const FILETIME& time) = 0;
    virtual std::int32_t OnAttributeChange(std::intptr_t clientHandle, const ITEMDETAILS& details) = 0;
    virtual std::int32_t OnStatusChange(std::intptr_t clientHandle, std::uint32_t status) = 0;

protected:
    ~IWendoRealTimeReceiver() = default;
};

class IWendoRealTimeReceiverSync : public IWendoRealTimeReceiver {
public:
    virtual std::int32_t OnInSync(std::uint32_t count) = 0;

protected:
    ~IWendoRealTimeReceiverSync() = default;
};

class IWendoRealTimeReceiver3 : public IWendoRealTimeReceiverSync {
public:
    // The one the runtime calls.
    virtual std::int32_t OnDataChangeEx2(std::intptr_t clientHandle, std::uint32_t mask, const VarData& value,
                                         std::uint64_t quality, std::uint32_t status,
                                         const zu::vor::AbsTime& time) = 0;
    virtual ~IWendoRealTimeReceiver3() = default;
    virtual std::int32_t OnDataChangeEx(std::intptr_t clientHandle, std::uint32_t mask, const VarData& value,
                                        std::uint64_t quality, const FILETIME& time) = 0;
};

class IPMProcess : public IUnknown {
public:
    virtual std::int32_t NewBrowser(IWendoBrowserReceiver* receiver, IWendoBrowser** browser) = 0;
    virtual std::int32_t ResolveURL(RUWHY why, const zu::vor::WChar* url, RURESPONSE* response) = 0;

protected:
    ~IPMProcess() = default;
};

// The registration of a process (RegisterProcess).
class IWendoProcessRegistration : public IUnknown {
public:
    virtual std::int32_t Reserved3() = 0;
    // 4: the process leaves the runtime.
    virtual std::int32_t EndRegistration() = 0;

protected:
    ~IWendoProcessRegistration() = default;
};

// What CreateWendoClassifieds gives.
class IWendoClassifieds : public IUnknown {
protected:
    ~IWendoClassifieds() = default;
};

// ---- Functions.
extern "C" {
std::int32_t WendoSocketStartup();
std::int32_t WendoSocketCleanup();
std::int32_t CreateWendoClassifieds(IWendoClassifieds** classifieds);
std::int32_t RegisterControlEnvTQ2(const zu::vor::WChar* environmentName, const zu::vor::WChar* serviceName,
                                   const zu::vor::WChar* version, ICERealTime3* environment,
                                   IWendoCERegistration** registration, std::int32_t kind);
std::int32_t GetRealTimeReceiver(IWendoCERegistration* registration, IWendoCEReceiver** receiver);
std::int32_t NewWendoRealTime(std::int32_t options, IWendoRealTimeReceiver3* receiver,
                              IWendoRealTime** realTime);
std::int32_t RegisterProcess(const zu::vor::WChar* processName, const zu::vor::WChar* serviceName,
                             const zu::vor::WChar* version, IPMProcess* process,
                             IWendoProcessRegistration** registration);
// Frees a counted wide text or a browse value buffer the runtime or a plug-in handed over.
void WendoFreeText(zu::vor::WChar* text);
void WendoFreeBuffer(std::uint8_t* buffer);
}
