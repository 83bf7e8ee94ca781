#pragma once

namespace zu {
namespace vor {

// A base that forbids copying: threads, timers and other owners of OS resources.
class Noncopyable {
protected:
    Noncopyable() = default;
    ~Noncopyable() = default;

public:
    Noncopyable(const Noncopyable&) = delete;
    Noncopyable& operator=(const Noncopyable&) = delete;
};

} // namespace vor
} // namespace zu
