// The failures of the variant value. They stand outside the engine's exception family:
// no error code and no source location.
#pragma once

#include <exception>

class TypeErrorException : public std::exception {
public:
    const char* what() const noexcept override { return "VarData type error"; }
};

class DeserializationErrorException : public std::exception {
public:
    const char* what() const noexcept override { return "VarData deserialization error"; }
};

// Declared for completeness; nothing throws it.
class KeyErrorException : public std::exception {
public:
    const char* what() const noexcept override { return "VarData key error"; }
};
