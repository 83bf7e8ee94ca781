// The only way the storage binding calls the storage service: each method through one checked
// routine that names it. A status of 0 or more is success (positive ones too) and gives the
// method's result; a negative one throws CzelException with the method's text and status, and
// the out-parameters are not looked at. A call that succeeds without the interface it hands out
// fails as 0x80004005 (only GetReference may hand out none); a call on no interface fails as
// 0x80004003.
#pragma once

#include "zel.h"
#include "zu/kestro/config/zel/ZelPtr.h"
#include "zu/vor/Guid.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {
namespace checked {

// The routine: status when it is 0 or more, else CzelException(method, interface, iid, status).
std::int32_t Check(std::int32_t status, const char* method, const void* interface, const ZELGUID& iid);

vor::Guid GetID(IzelObject* object);
ZelPtr<IzelStorage> GetStorage(IzelObject* object);
vor::Guid GetGuid(IzelObject* object, std::uint32_t prop);
std::int32_t GetI32(IzelObject* object, std::uint32_t prop);
std::int32_t SetI32(IzelObject* object, std::uint32_t prop, std::int32_t value);
std::uint32_t GetU32(IzelObject* object, std::uint32_t prop);
std::int32_t SetU32(IzelObject* object, std::uint32_t prop, std::uint32_t value);
double GetF64(IzelObject* object, std::uint32_t prop);
std::int32_t SetF64(IzelObject* object, std::uint32_t prop, double value);
// A text the service allocated (may be null), to be freed with YomFree.
char16_t* GetString(IzelObject* object, std::uint32_t prop);
std::int32_t SetString(IzelObject* object, std::uint32_t prop, const char16_t* text);
std::int32_t GetStringArray(IzelObject* object, std::uint32_t prop, std::uint32_t capacity, char16_t** texts,
                            std::uint32_t& count);
std::int32_t SetStringArray(IzelObject* object, std::uint32_t prop, std::uint32_t count,
                            const char16_t* const* texts);
ZelPtr<IzelBlob> GetBlob(IzelObject* object, std::uint32_t prop);
std::int32_t SetBytes(IzelBlob* blob, std::uint32_t size, const std::uint8_t* bytes);
// May hold no object.
ZelPtr<IzelObject> GetReference(IzelObject* object, std::uint32_t prop);
std::int32_t SetReference(IzelObject* object, std::uint32_t prop, IzelObject* value);
std::int32_t GetReferenceArray(IzelObject* object, std::uint32_t prop, std::uint32_t capacity,
                               IzelObject** objects, std::uint32_t& count);
std::int32_t GetReferenceArray(IzelFastObject* object, std::uint32_t prop, std::uint32_t capacity,
                               const vor::Guid& classId, IzelObject** objects, std::uint32_t& count);
std::int32_t SetReferenceArray(IzelObject* object, std::uint32_t prop, std::uint32_t count,
                               IzelObject* const* objects);

ZelPtr<IzelObject> CreateInstance(IzelStorage* storage, const vor::Guid& classId);
// The interface the service hands back is released unread.
std::int32_t RemoveObject(IzelStorage* storage, const vor::Guid& id);
ZelPtr<IzelObject> GetObject(IzelStorage* storage, const vor::Guid& id);
ZelPtr<IzelQuery> CreateObjectQuery(IzelStorage* storage, const vor::Guid& classId);
ZelPtr<IzelEnumID> EnumObjects(IzelStorage* storage, IzelQuery* query);
// One id per call; fetched is 0 at the end.
std::int32_t Next(IzelEnumID* ids, vor::Guid& id, std::uint32_t& fetched);
// The interface the service hands back is released unread.
std::int32_t Commit(IzelStorage* storage);
std::int32_t AddObserver(IzelStorage* storage, const vor::Guid& classId, IzelStorageObserver3* observer);
std::int32_t RemoveObserver(IzelStorage* storage, IzelStorageObserver3* observer);

bool CanClientTransact(IzelSynchronizedConfiguration* configuration);
std::int32_t ClientTransactionComplete(IzelSynchronizedConfiguration* configuration);

} // namespace checked
} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
