/*
 * Keeps a status code with an optional message and optional links, both created on first use.
 * Create and Destroy are the matching pair for these objects, and a null pointer means absent.
 * Storing a code drops the message, so setMessage() has to come after setCode() or reset().
 */
#include "zu/vor/StatusChain.h"

#include "zu/vor/DLLAlloced.h"

#include <new>
#include <utility>

namespace zu {
namespace vor {

namespace {

// Objects of the chain live in the module allocator, like every block handed across libraries.
template <typename T, typename... Args>
T* Create(Args&&... args) {
    void* block = DLLAlloced::allocate(sizeof(T));
    try {
        return new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        // No object exists yet when the constructor throws, so only the raw block is given back.
        DLLAlloced::deallocate(block);
        throw;
    }
}

// Takes the pointer by reference to null the owner's field, so a repeated call does nothing.
template <typename T>
void Destroy(T*& p) noexcept {
    if (p != nullptr) {
        p->~T();
        DLLAlloced::deallocate(p);
        p = nullptr;
    }
}

} // namespace

StatusChain::StatusChain() noexcept : StatusChain(exception::k_GeneralFailure) {}

StatusChain::StatusChain(std::int32_t code) noexcept : code_(code), message_(nullptr), links_(nullptr) {}

StatusChain::~StatusChain() {
    freeMessage();
    freeChain();
}

void StatusChain::reset(std::int32_t code) noexcept {
    freeChain();
    code_ = code;
    freeMessage();
}

void StatusChain::setCode(std::int32_t code) noexcept {
    code_ = code;
    freeMessage();
}

void StatusChain::setMessage(const WideString& text) {
    if (message_ != nullptr) {
        *message_ = text;
    } else {
        message_ = Create<WideString>(text);
    }
}

void StatusChain::addLink(std::int32_t code, const WideString* message) {
    if (links_ == nullptr) {
        links_ = Create<Vector<StatusLink>>();
    }
    StatusLink link{code, message != nullptr ? Create<WideString>(*message) : nullptr};
    try {
        links_->push_back(link);
    } catch (...) {
        // StatusLink has no destructor, so the copied message belongs to this function until
        // push_back succeeds.
        Destroy(link.message);
        throw;
    }
}

void StatusChain::freeMessage() noexcept {
    Destroy(message_);
}

void StatusChain::freeChain() noexcept {
    if (links_ == nullptr) {
        return;
    }
    // Destroying the vector would not free the messages, so they go first.
    for (StatusLink& link : *links_) {
        Destroy(link.message);
    }
    Destroy(links_);
}

} // namespace vor
} // namespace zu
