#include "zu/kestro/EngineSettings.h"

namespace zu {
namespace kestro {

zu::vor::WideString GetSystemDirectory() {
    return zu::vor::WideString(u"/c/zu-rt/system");
}

} // namespace kestro
} // namespace zu
