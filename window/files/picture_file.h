// The picture files as the renderer reads them, on the platform's own file calls.
//
// Opening never waits: a path that names anything but a regular file (a named pipe, a
// device, a directory) is one that cannot be opened. On Windows every sharing mode is
// given, so other programs can save, rename or delete a picture while it is read.
// posix.cpp and win32.cpp beside it implement it; the build picks one
// (window/files/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// An open picture file; handle is the platform's, -1 when none is held.
struct PictureFile {
    intptr_t handle = -1;
};

// What changes when a file is written or replaced: its size, its last modification (in
// nanoseconds since 1970, on the file system's clock) and which file it is (its volume
// and its number there).
struct PictureStamp {
    uint64_t size = 0;
    int64_t modified = 0;
    uint64_t volume = 0;
    uint64_t index = 0;
};

// Why an open failed: nothing that can be read is at the path (missing, not a regular
// file, not readable), or the system had no descriptor or memory left to open it,
// whether or not the file is there.
enum class OpenFailure { NoFile, NoResources };

// The open test: the standard library's stream over the file at path (the stored '\'
// separators are taken), or null when it cannot be opened or is not a regular file,
// with why in *failure when given. Close it with fclose; it is never read.
FILE* OpenPictureStream(const char* path, OpenFailure* failure = nullptr);

// Opens the file at path for reading and gives its stamp; false as OpenPictureStream.
bool OpenPictureFile(const char* path, PictureFile* file, PictureStamp* stamp,
                     OpenFailure* failure = nullptr);

// Reads up to bytes bytes at the file's position; fewer only at its end or on an error.
size_t ReadPictureFile(const PictureFile& file, uint8_t* into, size_t bytes);

// The open file's stamp now; false when it cannot be had.
bool StampPictureFile(const PictureFile& file, PictureStamp* stamp);

void ClosePictureFile(PictureFile* file);

// The viewer's own clock, in nanoseconds from a start of its own: it only ever moves
// forward, whatever is done to the wall clock or to a file's times.
int64_t PictureClockNow();
