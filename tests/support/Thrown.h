// What a call throws, as the class of the common library's exception family, its file and line,
// so that a table of failing cases states all three.
#pragma once

#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionBase.h"

#include <cstdint>
#include <functional>
#include <string>

namespace testsupport {

struct Thrown {
    std::string type; // empty when nothing was thrown
    std::string file;
    std::uint32_t line;
};

inline Thrown Catch(const std::function<void()>& f) {
    using namespace zu::vor::exception;
    const auto from = [](const char* type, const Exception& e) {
        return Thrown{type, e.file != nullptr ? e.file : "", e.line};
    };
    try {
        f();
    } catch (const SyntaxError& e) {
        return from("SyntaxError", e);
    } catch (const InvalidArgument& e) {
        return from("InvalidArgument", e);
    } catch (const OutOfRange& e) {
        return from("OutOfRange", e);
    } catch (const Exception& e) {
        return from("Exception", e);
    }
    return Thrown{"", "", 0};
}

} // namespace testsupport
