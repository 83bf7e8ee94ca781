// Flags that must not stay set when an exception passes: a flag set for a scope, and a flag
// cleared when a scope ends, however it ends.
#pragma once

namespace zu {
namespace monads {
namespace tag {

class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) noexcept : m_flag(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
};

class ClearOnExit {
public:
    explicit ClearOnExit(bool& flag) noexcept : m_flag(flag) {}
    ~ClearOnExit() { m_flag = false; }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

private:
    bool& m_flag;
};

} // namespace tag
} // namespace monads
} // namespace zu
