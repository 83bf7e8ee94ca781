// A second loadable module.
extern "C" int zuTestBetaValue() {
    return 29;
}
