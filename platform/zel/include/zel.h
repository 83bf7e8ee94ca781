// The configuration storage service: its entry points and the interfaces its configuration
// object hands out.
//
// Statuses are signed 32-bit values; zero or more is success. Counts and property ids are
// 32-bit. Texts are NUL-terminated 16-bit units. An interface pointer handed out carries one
// reference for the receiver, who ends it with Release.
#pragma once

#include <cstdint>

typedef std::int32_t ZELSTATUS;

#define ZEL_S_OK 0
#define ZEL_E_NOTIMPL static_cast<ZELSTATUS>(0x80004001u)
#define ZEL_E_NOINTERFACE static_cast<ZELSTATUS>(0x80004002u)
#define ZEL_E_POINTER static_cast<ZELSTATUS>(0x80004003u)
#define ZEL_E_FAIL static_cast<ZELSTATUS>(0x80004005u)
#define ZEL_E_INVALIDARG static_cast<ZELSTATUS>(0x80070057u)
#define ZEL_E_NOCONFIGURATION static_cast<ZELSTATUS>(0x80040313u)
// A property read as a kind other than the one it holds.
#define ZEL_E_WRONGKIND static_cast<ZELSTATUS>(0x80040301u)
// No object with that GUID, or the object was removed.
#define ZEL_E_NOOBJECT static_cast<ZELSTATUS>(0x80040302u)
// The store could not write its image, or could not be opened.
#define ZEL_E_STORE static_cast<ZELSTATUS>(0x80040303u)
// An object of another client, or of a store that was closed.
#define ZEL_E_FOREIGN static_cast<ZELSTATUS>(0x80040304u)

// A 16-byte identifier, laid out as the engine's own: Data1, Data2, Data3, then eight bytes.
struct ZELGUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

inline bool operator==(const ZELGUID& a, const ZELGUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool operator!=(const ZELGUID& a, const ZELGUID& b) {
    return !(a == b);
}
// Field by field as numbers.
inline bool operator<(const ZELGUID& a, const ZELGUID& b) {
    if (a.Data1 != b.Data1)
        return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2)
        return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3)
        return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return a.Data4[i] < b.Data4[i];
    return false;
}

// Property that holds an object's class GUID.
#define ZEL_PROP_CLASSID 0xE0C10003u

// Interface ids.
constexpr ZELGUID IID_IzelUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr ZELGUID IID_IzelObject = {
    0xF43DF302, 0xFF3D, 0x11D2, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
constexpr ZELGUID IID_IzelStorage = {
    0xF43DF304, 0xFF3D, 0x11D2, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
constexpr ZELGUID IID_IzelEnumID = {
    0xF43DF307, 0xFF3D, 0x11D2, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
constexpr ZELGUID IID_IzelBlob = {
    0x1E1D57D1, 0x2B2D, 0x11D3, {0x80, 0x01, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
constexpr ZELGUID IID_IzelFastObject = {
    0x9524E331, 0x1E94, 0x48F9, {0x9F, 0xD5, 0x53, 0xED, 0x34, 0x71, 0x9F, 0x00}};
constexpr ZELGUID IID_IzelSynchronizedConfiguration = {
    0xD6DE0D39, 0x16A8, 0x47DA, {0x84, 0x8C, 0xDD, 0x2D, 0xDA, 0x76, 0xD8, 0x23}};
constexpr ZELGUID IID_IzelConfiguration3 = {
    0x764991A6, 0xC499, 0x4885, {0x9F, 0x68, 0x8C, 0xCB, 0x37, 0xB2, 0x02, 0xF2}};
constexpr ZELGUID IID_IzelStorageObserver = {
    0xF43DF305, 0xFF3D, 0x11D2, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
constexpr ZELGUID IID_IzelStorageObserver2 = {
    0x3B5E96D1, 0xE0F0, 0x11D4, {0xAA, 0x68, 0x00, 0x50, 0x04, 0xD1, 0x31, 0xEE}};
constexpr ZELGUID IID_IzelStorageObserver3 = {
    0xC5732C41, 0xA660, 0x4D11, {0x9E, 0x87, 0x74, 0xE6, 0xAE, 0xBE, 0xC1, 0xB7}};

struct IzelUnknown {
    virtual ZELSTATUS QueryInterface(const ZELGUID& iid, void** out) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IzelUnknown() = default;
};

struct IzelStorage;

// The bytes of a blob property. GetBytes with size 0 and no buffer reports the size; with a
// buffer it copies at most size bytes and reports how many. SetBytes replaces the bytes whole.
struct IzelBlob : IzelUnknown {
    virtual ZELSTATUS GetBytes(std::uint32_t size, std::uint8_t* bytes, std::uint32_t* got) = 0;
    virtual ZELSTATUS SetBytes(std::uint32_t size, const std::uint8_t* bytes) = 0;

protected:
    ~IzelBlob() = default;
};

// One GUID per call; S_FALSE-like status 1 with fetched 0 at the end.
struct IzelEnumID : IzelUnknown {
    virtual ZELSTATUS Next(std::uint32_t count, ZELGUID* ids, std::uint32_t* fetched) = 0;

protected:
    ~IzelEnumID() = default;
};

// A query over the objects of one class.
struct IzelQuery : IzelUnknown {
protected:
    ~IzelQuery() = default;
};

// One store object as a client sees it. An unwritten property reads as the empty value of the
// kind asked (0, the empty text, no texts, no bytes, no object); a property of another kind
// fails with ZEL_E_WRONGKIND. Texts handed out are freed with zelFree.
// Array reads: capacity 0 and no array report the count; otherwise at most capacity entries
// are filled and the count filled is reported.
struct IzelObject : IzelUnknown {
    virtual ZELSTATUS GetID(ZELGUID* id) = 0;
    virtual ZELSTATUS GetStorage(IzelStorage** storage) = 0;
    virtual ZELSTATUS GetGuid(std::uint32_t prop, ZELGUID* value) = 0;
    virtual ZELSTATUS SetGuid(std::uint32_t prop, const ZELGUID& value) = 0;
    virtual ZELSTATUS GetI32(std::uint32_t prop, std::int32_t* value) = 0;
    virtual ZELSTATUS SetI32(std::uint32_t prop, std::int32_t value) = 0;
    virtual ZELSTATUS GetU32(std::uint32_t prop, std::uint32_t* value) = 0;
    virtual ZELSTATUS SetU32(std::uint32_t prop, std::uint32_t value) = 0;
    virtual ZELSTATUS GetF64(std::uint32_t prop, double* value) = 0;
    virtual ZELSTATUS SetF64(std::uint32_t prop, double value) = 0;
    virtual ZELSTATUS GetString(std::uint32_t prop, char16_t** text) = 0;
    virtual ZELSTATUS SetString(std::uint32_t prop, const char16_t* text) = 0;
    virtual ZELSTATUS GetStringArray(std::uint32_t prop, std::uint32_t capacity, char16_t** texts,
                                     std::uint32_t* count) = 0;
    virtual ZELSTATUS SetStringArray(std::uint32_t prop, std::uint32_t count,
                                     const char16_t* const* texts) = 0;
    virtual ZELSTATUS GetBlob(std::uint32_t prop, IzelBlob** blob) = 0;
    virtual ZELSTATUS GetReference(std::uint32_t prop, IzelObject** object) = 0;
    virtual ZELSTATUS SetReference(std::uint32_t prop, IzelObject* object) = 0;
    virtual ZELSTATUS GetReferenceArray(std::uint32_t prop, std::uint32_t capacity, IzelObject** objects,
                                        std::uint32_t* count) = 0;
    virtual ZELSTATUS SetReferenceArray(std::uint32_t prop, std::uint32_t count,
                                        IzelObject* const* objects) = 0;

protected:
    ~IzelObject() = default;
};

// The faster list read; the class id is accepted and not used.
struct IzelFastObject : IzelUnknown {
    virtual ZELSTATUS GetReferenceArray(std::uint32_t prop, std::uint32_t capacity, const ZELGUID& classId,
                                        IzelObject** objects, std::uint32_t* count) = 0;

protected:
    ~IzelFastObject() = default;
};

struct IzelClass;

// Implemented by the store's clients. Every callback returns a status that the store ignores.
struct IzelStorageObserver3 : IzelUnknown {
    virtual ZELSTATUS BeginNotifications(std::uint32_t flags) = 0;
    virtual ZELSTATUS EndNotifications(std::uint32_t flags) = 0;
    virtual ZELSTATUS NotifyStorageCommitted(IzelStorage* storage) = 0;
    virtual ZELSTATUS NotifyObjectAdded(IzelStorage* storage, IzelObject* object) = 0;
    virtual ZELSTATUS NotifyObjectRemoved(IzelStorage* storage, ZELGUID id, IzelEnumID* ids) = 0;
    virtual ZELSTATUS NotifyObjectCommitted(IzelStorage* storage, IzelObject* object, std::uint32_t count,
                                            std::uint32_t* props) = 0;
    virtual ZELSTATUS NotifyClassNotFound(IzelStorage* storage, ZELGUID classId, IzelClass** out) = 0;
    virtual ZELSTATUS NotifyObjectRemoving(IzelStorage* storage, IzelObject* object) = 0;
    virtual ZELSTATUS NotifyClassesUpgraded(IzelStorage* storage, std::uint32_t from, std::uint32_t to) = 0;
    virtual ZELSTATUS BeginNotifications3(ZELGUID transaction) = 0;
    virtual ZELSTATUS EndNotifications3(ZELGUID transaction) = 0;

protected:
    ~IzelStorageObserver3() = default;
};

// The configuration object: one client of the store. Its writes stay pending, seen by itself
// only, until Commit applies them at once; its release discards what it did not commit.
struct IzelStorage : IzelUnknown {
    virtual ZELSTATUS CreateInstance(const ZELGUID& classId, std::uint32_t flags, IzelObject** object) = 0;
    virtual ZELSTATUS RemoveObject(const ZELGUID& id, IzelUnknown** out) = 0;
    virtual ZELSTATUS GetObject(const ZELGUID& id, IzelObject** object) = 0;
    virtual ZELSTATUS CreateObjectQuery(const ZELGUID& classId, std::uint32_t a, std::uint32_t b,
                                        IzelQuery** query) = 0;
    // The objects of the query's class, in creation order.
    virtual ZELSTATUS EnumObjects(IzelQuery* query, IzelEnumID** ids) = 0;
    virtual ZELSTATUS Commit(std::uint32_t flags, IzelUnknown** out) = 0;
    // The class id is accepted and not used: an observer hears of every commit.
    virtual ZELSTATUS AddObserver(std::uint32_t flags, const ZELGUID& classId,
                                  IzelStorageObserver3* observer) = 0;
    virtual ZELSTATUS RemoveObserver(IzelStorageObserver3* observer) = 0;

protected:
    ~IzelStorage() = default;
};

// The lock between clients: CanClientTransact takes it when no other client holds it.
struct IzelSynchronizedConfiguration : IzelUnknown {
    virtual ZELSTATUS CanClientTransact(bool* granted) = 0;
    virtual ZELSTATUS ClientTransactionComplete() = 0;

protected:
    ~IzelSynchronizedConfiguration() = default;
};

// The GUID that marks this client's own transactions in notifications.
struct IzelConfiguration3 : IzelUnknown {
    virtual ZELSTATUS GetClientID(ZELGUID* id) = 0;

protected:
    ~IzelConfiguration3() = default;
};

// The request a client fills to ask for its configuration object; size holds sizeof the record
// (60 bytes on the controller's 32-bit build). Fields the client does not set are zero.
struct ZELCONFIGREQUEST {
    std::uint32_t size;
    std::uint32_t flags;  // 0x1 when name is given
    const char16_t* name; // the client's name, NUL-terminated
    std::uint32_t value;  // 0x1840
    std::uint8_t reserved1[12];
    const char16_t* group; // the group whose clients share the lock, NUL-terminated
    std::uint8_t reserved2[28];
};

// Entry points, found by name once the modules are loaded.
extern "C" {
// zelutils.out
typedef void (*ZEL_FREE_FUNC)(void* memory);
typedef ZELSTATUS (*ZEL_U32_TO_STRING_FUNC)(std::uint32_t value, char16_t** text);
typedef ZELSTATUS (*ZEL_GUID_FROM_STRING_FUNC)(const char16_t* text, ZELGUID* id);
typedef ZELSTATUS (*ZEL_GUID_TO_STRING_FUNC)(const ZELGUID* id, char16_t** text);
// zel.out
typedef ZELSTATUS (*ZEL_INITIALIZE_FUNC)(std::uint32_t flags);
typedef ZELSTATUS (*ZEL_FINALIZE_FUNC)();
typedef ZELSTATUS (*ZEL_GET_CONFIGURATION_FUNC)(const void* request, IzelStorage** storage);
typedef ZELSTATUS (*ZEL_GET_CONFIGURATION_EX_FUNC)(const void* request, IzelStorage** storage);
}
