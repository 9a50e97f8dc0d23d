// POSIX calls that the test support uses and mingw-w64's C runtime lacks. Forced into
// every file of the Windows build of the unit suite (cmake/mingw-i686-tests.cmake);
// the program itself needs none of them.
#pragma once

#ifdef __cplusplus
#include <direct.h>
#include <io.h>

// A fresh directory from a pattern ending in XXXXXX. Under Wine a path that starts
// with '/' lands on the drive that maps the Unix root, so "/tmp/..." is the host's /tmp.
inline char* mkdtemp(char* pattern) {
    return _mktemp(pattern) != nullptr && _mkdir(pattern) == 0 ? pattern : nullptr;
}
#endif
