/*
 * Wraps calls on the storage interfaces so that a failure status becomes a CzelException and the
 * caller needs no status tests of its own. Each wrapper passes its call as a lambda to Checked,
 * which guards against a null interface and lets Check judge the status. Handed builds on Checked
 * for calls that must yield an interface. Single values come back as return values, arrays go into
 * the caller's buffers, and setters return the status that passed. Guids are converted between
 * vor::Guid and ZELGUID on the way in and out.
 */
#include "zu/kestro/config/zel/CheckedCalls.h"

#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/ZelGuid.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {
namespace checked {

namespace {

// The lambda runs only for a non-null interface; for a null one ZEL_E_POINTER takes the place of
// the status and goes through the same check. The lambda runs before this returns, so it may
// capture the wrapper's locals by reference. The method and iid serve only the error report and
// must match the call made in the lambda.
template <class I, class Call>
std::int32_t Checked(const char* method, I* interface, const ZELGUID& iid, Call call) {
    return Check(interface != nullptr ? call(interface) : ZEL_E_POINTER, method, interface, iid);
}

// A method that hands out an interface: success without one is a failure.
template <class T, class I, class Call>
ZelPtr<T> Handed(const char* method, I* interface, const ZELGUID& iid, Call call) {
    T* handed = nullptr;
    Checked(method, interface, iid, [&](I* i) { return call(i, &handed); });
    // The call reported success but left the pointer null, so the status is replaced by ZEL_E_FAIL
    // and reported under the same method name.
    if (handed == nullptr)
        Check(ZEL_E_FAIL, method, interface, iid);
    return ZelPtr<T>::adopt(handed);
}

} // namespace

std::int32_t Check(std::int32_t status, const char* method, const void* interface, const ZELGUID& iid) {
    // Only negative values are failures. A status of 0 or 1 is returned as it is, so a caller can
    // still tell one kind of success from another, while -1 throws.
    if (status < 0)
        throw CzelException(method, interface, iid, status);
    return status;
}

vor::Guid GetID(IzelObject* object) {
    // Zeroed first, so that the conversion below never reads indeterminate bytes, even if a
    // successful call writes nothing.
    ZELGUID id{};
    Checked("IzelObject::GetID", object, IID_IzelObject, [&](IzelObject* o) { return o->GetID(&id); });
    return ToGuid(id);
}

// The storage is required: a null result counts as a failure, unlike in GetReference.
ZelPtr<IzelStorage> GetStorage(IzelObject* object) {
    return Handed<IzelStorage>("IzelObject::GetStorage", object, IID_IzelObject,
                               [](IzelObject* o, IzelStorage** out) { return o->GetStorage(out); });
}

vor::Guid GetGuid(IzelObject* object, std::uint32_t prop) {
    ZELGUID value{};
    Checked("IzelObject::GetGuid", object, IID_IzelObject,
            [&](IzelObject* o) { return o->GetGuid(prop, &value); });
    return ToGuid(value);
}

std::int32_t GetI32(IzelObject* object, std::uint32_t prop) {
    // The value returned if the call succeeds without writing one.
    std::int32_t value = 0;
    Checked("IzelObject::GetI32", object, IID_IzelObject,
            [&](IzelObject* o) { return o->GetI32(prop, &value); });
    return value;
}

std::int32_t SetI32(IzelObject* object, std::uint32_t prop, std::int32_t value) {
    return Checked("IzelObject::SetI32", object, IID_IzelObject,
                   [&](IzelObject* o) { return o->SetI32(prop, value); });
}

std::uint32_t GetU32(IzelObject* object, std::uint32_t prop) {
    std::uint32_t value = 0;
    Checked("IzelObject::GetU32", object, IID_IzelObject,
            [&](IzelObject* o) { return o->GetU32(prop, &value); });
    return value;
}

std::int32_t SetU32(IzelObject* object, std::uint32_t prop, std::uint32_t value) {
    return Checked("IzelObject::SetU32", object, IID_IzelObject,
                   [&](IzelObject* o) { return o->SetU32(prop, value); });
}

double GetF64(IzelObject* object, std::uint32_t prop) {
    double value = 0;
    Checked("IzelObject::GetF64", object, IID_IzelObject,
            [&](IzelObject* o) { return o->GetF64(prop, &value); });
    return value;
}

std::int32_t SetF64(IzelObject* object, std::uint32_t prop, double value) {
    return Checked("IzelObject::SetF64", object, IID_IzelObject,
                   [&](IzelObject* o) { return o->SetF64(prop, value); });
}

// Returns the raw pointer the call gave, without copying or wrapping it. Null is possible when the
// call succeeds without a text, so the caller has to test for it.
char16_t* GetString(IzelObject* object, std::uint32_t prop) {
    char16_t* text = nullptr;
    Checked("IzelObject::GetString", object, IID_IzelObject,
            [&](IzelObject* o) { return o->GetString(prop, &text); });
    return text;
}

std::int32_t SetString(IzelObject* object, std::uint32_t prop, const char16_t* text) {
    return Checked("IzelObject::SetString", object, IID_IzelObject,
                   [&](IzelObject* o) { return o->SetString(prop, text); });
}

// The count goes to the call by address and is not reset here: what the caller put in it is what
// the call sees, and it keeps that value if nothing is written. The returned status is the one
// that passed the check.
std::int32_t GetStringArray(IzelObject* object, std::uint32_t prop, std::uint32_t capacity, char16_t** texts,
                            std::uint32_t& count) {
    return Checked("IzelObject::GetStringArray", object, IID_IzelObject,
                   [&](IzelObject* o) { return o->GetStringArray(prop, capacity, texts, &count); });
}

std::int32_t SetStringArray(IzelObject* object, std::uint32_t prop, std::uint32_t count,
                            const char16_t* const* texts) {
    return Checked("IzelObject::SetStringArray", object, IID_IzelObject,
                   [&](IzelObject* o) { return o->SetStringArray(prop, count, texts); });
}

// Goes through Handed, so the caller gets a blob or an exception and need not test for null.
ZelPtr<IzelBlob> GetBlob(IzelObject* object, std::uint32_t prop) {
    return Handed<IzelBlob>("IzelObject::GetBlob", object, IID_IzelObject,
                            [&](IzelObject* o, IzelBlob** out) { return o->GetBlob(prop, out); });
}

// Works on the blob itself, so a null blob is reported under IID_IzelBlob rather than as a fault
// of the object it came from.
std::int32_t SetBytes(IzelBlob* blob, std::uint32_t size, const std::uint8_t* bytes) {
    return Checked("IzelBlob::SetBytes", blob, IID_IzelBlob,
                   [&](IzelBlob* b) { return b->SetBytes(size, bytes); });
}

// Does not use Handed, because a reference may be unset: success with a null pointer is a valid
// answer here and gives an empty ZelPtr. Callers must test the result before using it.
ZelPtr<IzelObject> GetReference(IzelObject* object, std::uint32_t prop) {
    IzelObject* handed = nullptr;
    Checked("IzelObject::GetReference", object, IID_IzelObject,
            [&](IzelObject* o) { return o->GetReference(prop, &handed); });
    return ZelPtr<IzelObject>::adopt(handed);
}

// Only the object is tested for null; the value is passed on as given.
std::int32_t SetReference(IzelObject* object, std::uint32_t prop, IzelObject* value) {
    return Checked("IzelObject::SetReference", object, IID_IzelObject,
                   [&](IzelObject* o) { return o->SetReference(prop, value); });
}

std::int32_t GetReferenceArray(IzelObject* object, std::uint32_t prop, std::uint32_t capacity,
                               IzelObject** objects, std::uint32_t& count) {
    return Checked("IzelObject::GetReferenceArray", object, IID_IzelObject,
                   [&](IzelObject* o) { return o->GetReferenceArray(prop, capacity, objects, &count); });
}

// The overload for the fast interface also takes a class id, converted before the call. Its errors
// carry the fast interface's name and iid, which keeps them apart from those of the overload
// above.
std::int32_t GetReferenceArray(IzelFastObject* object, std::uint32_t prop, std::uint32_t capacity,
                               const vor::Guid& classId, IzelObject** objects, std::uint32_t& count) {
    const ZELGUID id = ToZelGuid(classId);
    return Checked("IzelFastObject::GetReferenceArray", object, IID_IzelFastObject, [&](IzelFastObject* o) {
        return o->GetReferenceArray(prop, capacity, id, objects, &count);
    });
}

std::int32_t SetReferenceArray(IzelObject* object, std::uint32_t prop, std::uint32_t count,
                               IzelObject* const* objects) {
    return Checked("IzelObject::SetReferenceArray", object, IID_IzelObject,
                   [&](IzelObject* o) { return o->SetReferenceArray(prop, count, objects); });
}

// The new object is handed out through the last argument, and a success without one throws.
ZelPtr<IzelObject> CreateInstance(IzelStorage* storage, const vor::Guid& classId) {
    const ZELGUID id = ToZelGuid(classId);
    return Handed<IzelObject>(
        "IzelStorage::CreateInstance", storage, IID_IzelStorage,
        [&](IzelStorage* s, IzelObject** out) { return s->CreateInstance(id, 1, out); });
}

std::int32_t RemoveObject(IzelStorage* storage, const vor::Guid& id) {
    const ZELGUID object = ToZelGuid(id);
    IzelUnknown* handedBack = nullptr;
    const std::int32_t status = Checked("IzelStorage::RemoveObject", storage, IID_IzelStorage,
                                        [&](IzelStorage* s) { return s->RemoveObject(object, &handedBack); });
    // The caller gets only the status, so the reference handed back is released here; nothing else
    // would release it. The call may also leave it null.
    if (handedBack != nullptr)
        handedBack->Release();
    return status;
}

// A successful status with no object still throws, so a caller cannot use an empty result as a
// test for existence.
ZelPtr<IzelObject> GetObject(IzelStorage* storage, const vor::Guid& id) {
    const ZELGUID object = ToZelGuid(id);
    return Handed<IzelObject>("IzelStorage::GetObject", storage, IID_IzelStorage,
                              [&](IzelStorage* s, IzelObject** out) { return s->GetObject(object, out); });
}

ZelPtr<IzelQuery> CreateObjectQuery(IzelStorage* storage, const vor::Guid& classId) {
    const ZELGUID id = ToZelGuid(classId);
    return Handed<IzelQuery>(
        "IzelStorage::CreateObjectQuery", storage, IID_IzelStorage,
        [&](IzelStorage* s, IzelQuery** out) { return s->CreateObjectQuery(id, 1, 0, out); });
}

// The storage is tested for null before the call, the query is not. The result is the enumerator
// that Next reads from.
ZelPtr<IzelEnumID> EnumObjects(IzelStorage* storage, IzelQuery* query) {
    return Handed<IzelEnumID>("IzelStorage::EnumObjects", storage, IID_IzelStorage,
                              [&](IzelStorage* s, IzelEnumID** out) { return s->EnumObjects(query, out); });
}

// Fetches one id per call. A loop should go by fetched and not by id: when a call yields one id,
// fetched is 1 and id is overwritten; when a later call yields none, fetched is 0 and id still
// holds the previous one.
std::int32_t Next(IzelEnumID* ids, vor::Guid& id, std::uint32_t& fetched) {
    ZELGUID value{};
    // Cleared before the call, so a count left from the previous round cannot pass for a new id.
    fetched = 0;
    const std::int32_t status = Checked("IzelEnumID::Next", ids, IID_IzelEnumID,
                                        [&](IzelEnumID* e) { return e->Next(1, &value, &fetched); });
    if (fetched != 0)
        id = ToGuid(value);
    return status;
}

std::int32_t Commit(IzelStorage* storage) {
    IzelUnknown* handedBack = nullptr;
    const std::int32_t status = Checked("IzelStorage::Commit", storage, IID_IzelStorage,
                                        [&](IzelStorage* s) { return s->Commit(0, &handedBack); });
    // As in RemoveObject, the interface handed back is of no use to the caller and its reference
    // is dropped here.
    if (handedBack != nullptr)
        handedBack->Release();
    return status;
}

// The observer pointer is passed through unchanged, so the same pointer can be given to
// RemoveObserver later.
std::int32_t AddObserver(IzelStorage* storage, const vor::Guid& classId, IzelStorageObserver3* observer) {
    const ZELGUID id = ToZelGuid(classId);
    return Checked("IzelStorage::AddObserver", storage, IID_IzelStorage,
                   [&](IzelStorage* s) { return s->AddObserver(11, id, observer); });
}

std::int32_t RemoveObserver(IzelStorage* storage, IzelStorageObserver3* observer) {
    return Checked("IzelStorage::RemoveObserver", storage, IID_IzelStorage,
                   [&](IzelStorage* s) { return s->RemoveObserver(observer); });
}

bool CanClientTransact(IzelSynchronizedConfiguration* configuration) {
    // Starts as a refusal: a call that succeeds without writing an answer grants nothing. A
    // refusal is a normal result of false, while a failed call throws.
    bool granted = false;
    Checked("IzelSynchronizedConfiguration::CanClientTransact", configuration,
            IID_IzelSynchronizedConfiguration,
            [&](IzelSynchronizedConfiguration* c) { return c->CanClientTransact(&granted); });
    return granted;
}

// Returns the passing status and throws on failure, so a caller running this during cleanup must
// be ready for an exception.
std::int32_t ClientTransactionComplete(IzelSynchronizedConfiguration* configuration) {
    return Checked("IzelSynchronizedConfiguration::ClientTransactionComplete", configuration,
                   IID_IzelSynchronizedConfiguration,
                   [](IzelSynchronizedConfiguration* c) { return c->ClientTransactionComplete(); });
}

} // namespace checked
} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
