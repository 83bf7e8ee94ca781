// A store object of the tests' own, for answers the storage service stand-in does not give: a
// chosen status (positive ones too), success without an interface, null entries in a list, and
// a record of the calls made. Its references are counted; the test owns the object.
#pragma once

#include "zel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelfake {

// Tests set the public fields to choose the answers and read the recorded calls afterwards. One
// set of QueryInterface, AddRef and Release serves both bases, so references taken through either
// interface land in the same count.
class FakeObject final : public IzelObject, public IzelFastObject {
public:
    // Only the first part of the GUID varies, so two fakes are distinct exactly when their numbers
    // differ.
    explicit FakeObject(std::uint32_t data1)
        : id{data1, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA}} {}

    // The out pointer is cleared before the choice, so a refusal leaves null and counts nothing;
    // only a granted interface adds a reference.
    ZELSTATUS QueryInterface(const ZELGUID& iid, void** out) override {
        *out = nullptr;
        // With two interface bases the cast decides which address is handed out. IzelUnknown is
        // answered with the IzelObject side, so both requests give the same pointer.
        if (iid == IID_IzelObject || iid == IID_IzelUnknown)
            *out = static_cast<IzelObject*>(this);
        else if (iid == IID_IzelFastObject && offersFast)
            *out = static_cast<IzelFastObject*>(this);
        else
            return ZEL_E_NOINTERFACE;
        ++refs;
        return ZEL_S_OK;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
    // Never deletes, since the test owns the object; the count stays readable after the last
    // holder is gone.
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }

    // Has a status of its own, so a test can make the identity fail while the other calls succeed,
    // or the reverse. The GUID is filled in either way.
    ZELSTATUS GetID(ZELGUID* out) override {
        calls.push_back("GetID");
        *out = id;
        return idStatus;
    }
    // Null with whatever status is set: under the default ZEL_S_OK this is a success that hands
    // out nothing.
    ZELSTATUS GetStorage(IzelStorage** s) override {
        *s = nullptr;
        return status;
    }
    ZELSTATUS GetGuid(std::uint32_t, ZELGUID* value) override {
        *value = id;
        return status;
    }
    // Ignores the chosen status and fails in every case.
    ZELSTATUS SetGuid(std::uint32_t, const ZELGUID&) override { return ZEL_E_NOTIMPL; }
    // The value is written even under a failing status, so a caller that overlooks the status gets
    // a plausible 7.
    ZELSTATUS GetI32(std::uint32_t, std::int32_t* value) override {
        *value = 7;
        return status;
    }
    ZELSTATUS SetI32(std::uint32_t, std::int32_t) override { return status; }
    ZELSTATUS GetU32(std::uint32_t, std::uint32_t* value) override {
        *value = 7;
        return status;
    }
    ZELSTATUS SetU32(std::uint32_t, std::uint32_t) override { return status; }
    ZELSTATUS GetF64(std::uint32_t, double* value) override {
        *value = 7.5;
        return status;
    }
    ZELSTATUS SetF64(std::uint32_t, double) override { return status; }
    ZELSTATUS GetString(std::uint32_t, char16_t** text) override {
        *text = nullptr;
        return status;
    }
    ZELSTATUS SetString(std::uint32_t, const char16_t*) override { return status; }
    ZELSTATUS GetStringArray(std::uint32_t, std::uint32_t, char16_t**, std::uint32_t* count) override {
        *count = 0;
        return status;
    }
    // Records the count and whether an array was passed at all: a count of 0 with a null pointer
    // becomes "SetStringArray 0 none".
    ZELSTATUS SetStringArray(std::uint32_t, std::uint32_t count, const char16_t* const* texts) override {
        calls.push_back("SetStringArray " + std::to_string(count) + (texts != nullptr ? " array" : " none"));
        return status;
    }
    ZELSTATUS GetBlob(std::uint32_t, IzelBlob** blob) override {
        *blob = nullptr;
        return status;
    }
    // A negative status hands out null. Otherwise the caller gets its own counted reference, or
    // null with a success status if no reference was set.
    ZELSTATUS GetReference(std::uint32_t, IzelObject** object) override {
        *object = status < 0 ? nullptr : reference;
        if (*object != nullptr)
            reference->AddRef();
        return status;
    }
    ZELSTATUS SetReference(std::uint32_t, IzelObject*) override { return status; }
    ZELSTATUS GetReferenceArray(std::uint32_t, std::uint32_t capacity, IzelObject** objects,
                                std::uint32_t* count) override {
        return list("plain", capacity, objects, count);
    }
    // Serves the same entries as the plain form and ignores the class GUID; only the recorded word
    // tells a test which of the two was used.
    ZELSTATUS GetReferenceArray(std::uint32_t, std::uint32_t capacity, const ZELGUID&, IzelObject** objects,
                                std::uint32_t* count) override {
        return list("fast", capacity, objects, count);
    }
    // Keeps the bare pointers without counting them, so they are good only for comparing while the
    // objects live. A null array is acceptable only with a count of 0.
    ZELSTATUS SetReferenceArray(std::uint32_t, std::uint32_t count, IzelObject* const* objects) override {
        written.assign(objects, objects + count);
        writtenWithArray = objects != nullptr;
        return status;
    }

    ZELGUID id;
    int refs = 1; // the test's own
    ZELSTATUS status = ZEL_S_OK;
    ZELSTATUS idStatus = ZEL_S_OK;
    // Set to false, QueryInterface refuses IzelFastObject, and the fake passes for an object with
    // the plain interface only.
    bool offersFast = true;
    IzelObject* reference = nullptr;
    // The list both array reads serve; a null entry is handed out as null.
    std::vector<IzelObject*> entries;
    std::vector<std::string> calls;
    std::vector<IzelObject*> written;
    bool writtenWithArray = false;

private:
    // Works in two steps: capacity 0 asks for the total and leaves the array alone, a larger
    // capacity copies entries. With three entries and capacity 2, two are copied and the count
    // becomes 2. The chosen status changes neither step.
    ZELSTATUS list(const char* form, std::uint32_t capacity, IzelObject** objects, std::uint32_t* count) {
        // Logged before anything else, so that "plain 0" followed by "plain 3" shows both the
        // order of the calls and the room offered.
        calls.push_back(std::string(form) + " " + std::to_string(capacity));
        const std::uint32_t n = static_cast<std::uint32_t>(entries.size());
        if (capacity == 0) {
            *count = n;
            return status;
        }
        const std::uint32_t m = n < capacity ? n : capacity;
        for (std::uint32_t i = 0; i < m; ++i) {
            // Each copied object gets a reference that the caller must release; a null entry still
            // takes up its place and is included in the count.
            objects[i] = entries[i];
            if (objects[i] != nullptr)
                objects[i]->AddRef();
        }
        *count = m;
        return status;
    }
};

} // namespace zelfake
