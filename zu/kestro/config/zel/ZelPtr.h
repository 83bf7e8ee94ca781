// A held reference on an interface of the storage service. A copy takes a reference of its own;
// assignment takes the new reference before it releases the old one, so assigning a holder its
// own pointer is harmless.
#pragma once

namespace zu {
namespace kestro {
namespace config {
namespace zel {

template <class T>
class ZelPtr {
public:
    ZelPtr() noexcept = default;
    // Takes a reference of its own on p.
    explicit ZelPtr(T* p) noexcept : m_p(p) {
        if (m_p)
            m_p->AddRef();
    }
    ZelPtr(const ZelPtr& other) noexcept : ZelPtr(other.m_p) {}
    ZelPtr(ZelPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ZelPtr& operator=(const ZelPtr& other) noexcept {
        reset(other.m_p);
        return *this;
    }
    ZelPtr& operator=(ZelPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_p = other.m_p;
            other.m_p = nullptr;
        }
        return *this;
    }
    ~ZelPtr() { reset(); }

    // Takes over a reference that the caller holds (one handed out by the service).
    static ZelPtr adopt(T* p) noexcept {
        ZelPtr r;
        r.m_p = p;
        return r;
    }

    void reset(T* p = nullptr) noexcept {
        if (p)
            p->AddRef();
        T* old = m_p;
        m_p = p;
        if (old)
            old->Release();
    }
    // For an out-parameter: drops what it holds and gives the slot, which receives a reference.
    T** out() noexcept {
        reset();
        return &m_p;
    }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
