#include "window/files/picture_file.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace {

// FILETIME counts 100 ns steps since 1601; 1970 is this many of them later.
constexpr int64_t kFiletimeOf1970 = 116444736000000000ll;

int64_t Nanoseconds(const FILETIME& t) {
    const int64_t ticks = int64_t(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime);
    return (ticks - kFiletimeOf1970) * 100;
}

HANDLE HandleOf(const PictureFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

// Only a file on disk is a picture: a pipe or a device could make a read wait.
bool Stamp(HANDLE handle, PictureStamp* stamp) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    stamp->size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    stamp->modified = Nanoseconds(info.ftLastWriteTime);
    stamp->volume = info.dwVolumeSerialNumber;
    stamp->index = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

HANDLE OpenShared(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Notes why an open failed with the system's error `error`, where the caller asked.
void NoteFailure(DWORD error, OpenFailure* failure) {
    if (!failure) return;
    const bool shortOfResources =
        error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_NOT_ENOUGH_MEMORY ||
        error == ERROR_OUTOFMEMORY || error == ERROR_NO_SYSTEM_RESOURCES ||
        error == ERROR_NONPAGED_SYSTEM_RESOURCES || error == ERROR_PAGED_SYSTEM_RESOURCES;
    *failure = shortOfResources ? OpenFailure::NoResources : OpenFailure::NoFile;
}

}  // namespace

// NOTE: the runtime's fopen shares reading and writing but not deleting, and the test
// stream stays open while the loader reads: other programs' renames and deletes were
// refused about one time in ten. The stream is the runtime's, over a handle that
// shares everything.
FILE* OpenPictureStream(const char* path, OpenFailure* failure) {
    const HANDLE handle = OpenShared(path);
    if (handle == INVALID_HANDLE_VALUE) {
        NoteFailure(GetLastError(), failure);
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        NoteFailure(ERROR_FILE_NOT_FOUND, failure);
        CloseHandle(handle);
        return nullptr;
    }
    // The runtime's own descriptors and streams run out before the system's handles.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
    if (fd < 0) {
        NoteFailure(ERROR_TOO_MANY_OPEN_FILES, failure);
        CloseHandle(handle);
        return nullptr;
    }
    FILE* stream = _fdopen(fd, "r");
    if (!stream) {
        NoteFailure(ERROR_TOO_MANY_OPEN_FILES, failure);
        _close(fd);
    }
    return stream;
}

bool OpenPictureFile(const char* path, PictureFile* file, PictureStamp* stamp,
                     OpenFailure* failure) {
    const HANDLE handle = OpenShared(path);
    if (handle == INVALID_HANDLE_VALUE) {
        NoteFailure(GetLastError(), failure);
        return false;
    }
    if (!Stamp(handle, stamp)) {
        NoteFailure(ERROR_FILE_NOT_FOUND, failure);
        CloseHandle(handle);
        return false;
    }
    file->handle = reinterpret_cast<intptr_t>(handle);
    return true;
}

size_t ReadPictureFile(const PictureFile& file, uint8_t* into, size_t bytes) {
    size_t got = 0;
    while (got < bytes) {
        const DWORD chunk = bytes - got > 0x40000000 ? 0x40000000 : DWORD(bytes - got);
        DWORD n = 0;
        if (!ReadFile(HandleOf(file), into + got, chunk, &n, nullptr) || n == 0) break;
        got += n;
    }
    return got;
}

bool StampPictureFile(const PictureFile& file, PictureStamp* stamp) {
    return Stamp(HandleOf(file), stamp);
}

void ClosePictureFile(PictureFile* file) {
    if (file->handle != -1) CloseHandle(HandleOf(*file));
    file->handle = -1;
}

// NOTE: GetTickCount64 is not on XP; the performance counter is, and never goes back.
int64_t PictureClockNow() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    const int64_t perSecond = frequency.QuadPart;
    return count.QuadPart / perSecond * 1000000000 +
           count.QuadPart % perSecond * 1000000000 / perSecond;
}
