// Mute.mnd: a module in the system directory without the entry of a monad library
// (zu_monads_mute_NewMonadLibrary).
extern "C" int zuMuteModuleValue() {
    return 7;
}
