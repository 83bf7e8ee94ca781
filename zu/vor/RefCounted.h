// Reference-counted interfaces, handed to and from other libraries.
//
// An interface I derives from RefCountedInterface<I>; its implementation derives from
// RefCountedImplementation<I, Policy> and implements I's own operations:
//     class IThing : public RefCountedInterface<IThing> { public: virtual void f() = 0; virtual ~IThing() {}
//     }; class Thing : public RefCountedImplementation<IThing, RefCountedThreadSafePolicy> { void f()
//     override; };
// A new object's count is 0: its first holder calls addRef(). The release() that brings the
// count to 0 deletes the object; the caller must not use it after its last release(). Objects
// are allocated with new: the policies take their memory from the module allocator.
#pragma once

#include "zu/vor/DLLAlloced.h"
#include "zu/vor/osdep/AtomicInt32.h"

#include <cstdint>

namespace zu {
namespace vor {

class IRefCounted {
public:
    virtual void addRef() = 0;
    virtual void release() = 0;

protected:
    // Not virtual, so it takes no slot: each interface built on this one declares its own
    // destructor after its operations. Protected: an object goes away through release().
    ~IRefCounted() = default;
};

template <typename I>
class RefCountedInterface : public IRefCounted {
protected:
    ~RefCountedInterface() = default;
};

// For objects used by one thread only (those of the message thread).
class RefCountedThreadUnsafePolicy : public DLLAlloced {
public:
    RefCountedThreadUnsafePolicy() noexcept : count_(0) {}
    // A copied count would never reach 0 for one of the two objects.
    RefCountedThreadUnsafePolicy(const RefCountedThreadUnsafePolicy&) = delete;
    RefCountedThreadUnsafePolicy& operator=(const RefCountedThreadUnsafePolicy&) = delete;
    virtual ~RefCountedThreadUnsafePolicy() = default;

protected:
    // Each returns the new count.
    std::int32_t incrementReferenceCount() noexcept { return ++count_; }
    std::int32_t decrementReferenceCount() noexcept { return --count_; }

private:
    std::int32_t count_;
};

// For objects whose references other threads hold: each step is atomic, and only the caller
// whose decrement gives 0 deletes.
class RefCountedThreadSafePolicy : public DLLAlloced {
public:
    RefCountedThreadSafePolicy() noexcept : count_(0) {}
    RefCountedThreadSafePolicy(const RefCountedThreadSafePolicy&) = delete;
    RefCountedThreadSafePolicy& operator=(const RefCountedThreadSafePolicy&) = delete;
    virtual ~RefCountedThreadSafePolicy() = default;

protected:
    std::int32_t incrementReferenceCount() noexcept { return count_.increment(); }
    std::int32_t decrementReferenceCount() noexcept { return count_.decrement(); }

private:
    osdep::AtomicInt32 count_;
};

template <typename I, typename Policy>
class RefCountedImplementation : public I, public Policy {
public:
    void addRef() override { Policy::incrementReferenceCount(); }
    void release() override {
        if (Policy::decrementReferenceCount() == 0) {
            // Through the policy's virtual destructor, which reaches the whole object and frees
            // it with the module allocator.
            delete static_cast<Policy*>(this);
        }
    }

protected:
    RefCountedImplementation() = default;
    ~RefCountedImplementation() override = default;
};

} // namespace vor
} // namespace zu
