// A library that may lie beside the program without the program's knowledge: the Windows tests
// check that it is never loaded by name once the program has narrowed its library search.

extern "C" __declspec(dllexport) int kiv_planted_library_marker() {
    return 42;
}
