// Silent.mnd: a monad library whose entry answers null, a library without classes.
namespace zu {
namespace kestro {
namespace monad {
class IMonadLibrary;
} // namespace monad
} // namespace kestro
} // namespace zu

extern "C" zu::kestro::monad::IMonadLibrary* zu_monads_silent_NewMonadLibrary() {
    return nullptr;
}
