// The two platform calls the renderer makes, for benchmarks that have no window.
#include <cstdio>

#include "window/platform.h"

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return IDOK;
}

HWND GetFocus(void) { return nullptr; }
