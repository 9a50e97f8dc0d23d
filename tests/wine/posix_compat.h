// POSIX calls that the test support uses and mingw-w64's C runtime lacks. Forced into
// every file of the Windows build of the unit suite (cmake/mingw-i686-tests.cmake);
// the program itself needs none of them.
#pragma once

#ifdef __cplusplus
#include <direct.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <random>

// A fresh directory from a pattern ending in XXXXXX. Under Wine a path that starts
// with '/' lands on the drive that maps the Unix root, so "/tmp/..." is the host's /tmp.
// NOTE: _mktemp's names come from the process id, which Wine counts per prefix, so two
// suites in two prefixes at once asked for the same directory; random names are tried
// until one is new, as mkdtemp does.
inline char* mkdtemp(char* pattern) {
    const size_t length = std::strlen(pattern);
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) return nullptr;
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = length - 6; i < length; ++i) pattern[i] = kCharacters[random() % 36];
        if (_mkdir(pattern) == 0) return pattern;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}
#endif
