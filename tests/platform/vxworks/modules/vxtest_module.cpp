// A loadable module with one global function.
extern "C" int zuVxTestModuleValue() {
    return 41;
}
