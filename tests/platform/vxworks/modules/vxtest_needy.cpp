// A module that needs a function that nothing provides: it cannot be loaded.
extern "C" int zuVxTestProvidedByNobody();

extern "C" int zuVxTestNeedyValue() {
    return zuVxTestProvidedByNobody();
}
