// KESTRORT.mnd: a module in the system directory named after the engine. It carries no entry of
// its own, so the lookup of its entry (zu_monads_tag_NewMonadLibrary) finds the engine's.
extern "C" int zuEngineNamedModuleValue() {
    return 11;
}
