// A stand-in product library: says which copy of it was bound.
extern "C" __attribute__((visibility("default"))) const char* zvTestLibraryTag() { return ZV_TEST_LIBRARY_TAG; }
