#include "window/files/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace {

// The stored paths use the Windows separator; this file system uses '/'.
std::string NativePath(const char* path) {
    std::string native(path);
    for (char& c : native)
        if (c == '\\') c = '/';
    return native;
}

int64_t Nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool Stamp(int fd, PictureStamp* stamp) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    stamp->size = uint64_t(info.st_size);
    stamp->modified = Nanoseconds(info.st_mtim);
    stamp->volume = uint64_t(info.st_dev);
    stamp->index = uint64_t(info.st_ino);
    return true;
}

// Notes why the call that set errno failed, where the caller asked.
void NoteFailure(OpenFailure* failure) {
    if (!failure) return;
    const bool shortOfResources = errno == EMFILE || errno == ENFILE || errno == ENOMEM;
    *failure = shortOfResources ? OpenFailure::NoResources : OpenFailure::NoFile;
}

// NOTE: opening a named pipe for reading waits for a writer unless O_NONBLOCK is given;
// a regular file reads the same with it.
int OpenRegular(const char* path, PictureStamp* stamp, OpenFailure* failure) {
    const int fd = open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        NoteFailure(failure);
        return -1;
    }
    PictureStamp ignored;
    errno = 0;
    if (!Stamp(fd, stamp ? stamp : &ignored)) {
        NoteFailure(failure);  // errno 0: there but not a regular file
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

FILE* OpenPictureStream(const char* path, OpenFailure* failure) {
    const int fd = OpenRegular(path, nullptr, failure);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, "r");
    if (!stream) {
        NoteFailure(failure);
        close(fd);
    }
    return stream;
}

bool OpenPictureFile(const char* path, PictureFile* file, PictureStamp* stamp,
                     OpenFailure* failure) {
    file->handle = OpenRegular(path, stamp, failure);
    return file->handle >= 0;
}

size_t ReadPictureFile(const PictureFile& file, uint8_t* into, size_t bytes) {
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = read(int(file.handle), into + got, bytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    return got;
}

bool StampPictureFile(const PictureFile& file, PictureStamp* stamp) {
    return Stamp(int(file.handle), stamp);
}

void ClosePictureFile(PictureFile* file) {
    if (file->handle >= 0) close(int(file->handle));
    file->handle = -1;
}

int64_t PictureClockNow() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Nanoseconds(now);
}
