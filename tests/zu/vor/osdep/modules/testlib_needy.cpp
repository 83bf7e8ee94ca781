// A module that needs a function nothing provides: it cannot be loaded.
extern "C" int zuTestProvidedByNobody();

extern "C" int zuTestNeedyValue() {
    return zuTestProvidedByNobody();
}
