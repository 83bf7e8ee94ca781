// A loadable module whose function another module's lookup finds.
extern "C" int zuTestAlphaValue() {
    return 17;
}
