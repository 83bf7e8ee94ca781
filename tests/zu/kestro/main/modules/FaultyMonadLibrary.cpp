// Faulty.mnd: a monad library whose entry throws a standard exception.
#include <stdexcept>

namespace zu {
namespace kestro {
namespace monad {
class IMonadLibrary;
} // namespace monad
} // namespace kestro
} // namespace zu

extern "C" zu::kestro::monad::IMonadLibrary* zu_monads_faulty_NewMonadLibrary() {
    throw std::runtime_error("faulty monad library");
}
