// A whole shared library that loads but has none of the mesh library's entry points.
extern "C" __attribute__((visibility("default"))) int emptymatrixversion() {
    return 1;
}
