// An owning pointer made of three policies: how a copy is made, how the pointee is given up,
// how it is stored. The two combinations in use:
//     SmartPtr<T, NoncopyableSPCopyPolicy<T>, DeletingSPReleasePolicy<T>, PointerSPStoragePolicy<T>>
//         the single owner of an object that it deletes; not copyable, ownership passes with
//         surrender();
//     SmartPtr<T, AddRefCopyPolicy<T>, RefCountedReleasePolicy<T>, PointerSPStoragePolicy<T>>
//         one reference to a counted object: a copy calls addRef(), giving up calls release().
// Construction from a raw pointer and reset() adopt it: they take over a reference (or the
// ownership) that the caller holds, and count nothing themselves.
#pragma once

#include <utility>

namespace zu {
namespace vor {

template <typename T>
class PointerSPStoragePolicy {
public:
    using StoredType = T*;

    PointerSPStoragePolicy() noexcept : pointee_(nullptr) {}
    explicit PointerSPStoragePolicy(T* p) noexcept : pointee_(p) {}

    T* get() const noexcept { return pointee_; }
    void set(T* p) noexcept { pointee_ = p; }
    void swap(PointerSPStoragePolicy& other) noexcept { std::swap(pointee_, other.pointee_); }

private:
    T* pointee_;
};

template <typename T>
struct NoncopyableSPCopyPolicy {
    static constexpr bool k_Copyable = false;
};

template <typename T>
struct AddRefCopyPolicy {
    static constexpr bool k_Copyable = true;
    static T* clone(T* p) {
        if (p != nullptr) {
            p->addRef();
        }
        return p;
    }
};

template <typename T>
struct DeletingSPReleasePolicy {
    static void giveUp(T* p) noexcept { delete p; }
};

template <typename T>
struct RefCountedReleasePolicy {
    static void giveUp(T* p) {
        if (p != nullptr) {
            p->release();
        }
    }
};

template <typename T, typename CopyPolicy, typename ReleasePolicy, typename StoragePolicy>
class SmartPtr {
public:
    SmartPtr() noexcept = default;
    explicit SmartPtr(T* p) noexcept : storage_(p) {}
    SmartPtr(const SmartPtr& other) : storage_(copyOf(other)) {}
    SmartPtr& operator=(const SmartPtr& other) {
        SmartPtr copy(other);
        swap(copy);
        return *this;
    }
    ~SmartPtr() { ReleasePolicy::giveUp(storage_.get()); }

    T* get() const noexcept { return storage_.get(); }
    T* operator->() const noexcept { return storage_.get(); }
    T& operator*() const noexcept { return *storage_.get(); }
    explicit operator bool() const noexcept { return storage_.get() != nullptr; }

    // Hands the pointee (and what this pointer held of it) to the caller and leaves this empty.
    T* surrender() noexcept {
        T* p = storage_.get();
        storage_.set(nullptr);
        return p;
    }
    // Gives up the old pointee and adopts p.
    void reset(T* p = nullptr) {
        SmartPtr adopted(p);
        swap(adopted);
    }
    void swap(SmartPtr& other) noexcept { storage_.swap(other.storage_); }

private:
    static T* copyOf(const SmartPtr& other) {
        static_assert(CopyPolicy::k_Copyable,
                      "this pointer is the single owner: pass it on with surrender()");
        return CopyPolicy::clone(other.get());
    }

    StoragePolicy storage_;
};

} // namespace vor
} // namespace zu
