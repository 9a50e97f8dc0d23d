#include "render/bitmap_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "window/platform.h"

namespace {

// Every text the loader can show, by failure.
const char* FailureText(BitmapFailure failure) {
    switch (failure) {
        case BitmapFailure::OpenFailed: return "Failed to open DIB file %s.\n";
        case BitmapFailure::UnknownFormat: return "Unknown DIB file format.";
        case BitmapFailure::ConversionError: return "Image file conversion error.";
        case BitmapFailure::OutOfMemory: return "Out of memory.";
        case BitmapFailure::None: break;
    }
    return "";
}

std::string MessageFor(BitmapFailure failure, const char* path) {
    std::string text = FailureText(failure);
    const size_t slot = text.find("%s");
    if (slot != std::string::npos) text.replace(slot, 2, path);
    return text;
}

// The file's bytes. The frame loads six bitmaps every frame, so the buffer is kept from
// one load to the next and only grows; one that grew past kKeptBytes for an unusually
// large file is given back after that load.
struct FileBuffer {
    uint8_t* bytes = nullptr;
    size_t capacity = 0;
};
FileBuffer fileBuffer;
constexpr size_t kKeptBytes = size_t(64) << 20;

// No BMP field can point past 4 GiB; a larger "size" is a directory or a device.
constexpr long long kLargestFile = 0xFFFFFFFFll;

void ReleaseLargeBuffer() {
    if (fileBuffer.capacity <= kKeptBytes) return;
    std::free(fileBuffer.bytes);
    fileBuffer = FileBuffer{};
}

// Makes fileBuffer hold at least wanted bytes.
bool ReserveFileBuffer(size_t wanted) {
    if (wanted <= fileBuffer.capacity) return true;
    std::free(fileBuffer.bytes);
    fileBuffer.bytes = static_cast<uint8_t*>(std::malloc(wanted));
    fileBuffer.capacity = fileBuffer.bytes ? wanted : 0;
    return fileBuffer.bytes != nullptr;
}

#ifdef _WIN32
// Reads the whole file with one read into fileBuffer.
BitmapFailure ReadWholeFile(const char* path, size_t* size) {
    FILE* file = std::fopen(PlatformFilePath(path).c_str(), "rb");
    if (!file) return BitmapFailure::OpenFailed;
    // Unbuffered: the one read goes straight into our buffer, without stdio's copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
    long long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length <= 0 || length > kLargestFile || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return BitmapFailure::OpenFailed;
    }
    const size_t wanted = size_t(length);
    if (!ReserveFileBuffer(wanted)) {
        std::fclose(file);
        return BitmapFailure::OutOfMemory;
    }
    const size_t got = std::fread(fileBuffer.bytes, 1, wanted, file);
    std::fclose(file);
    if (got != wanted) return BitmapFailure::OpenFailed;
    *size = wanted;
    return BitmapFailure::None;
}
#else
// Reads the whole file into fileBuffer. Four system calls (open, fstat, read, close)
// where stdio's open, seeks and read take seven: a load is mostly the read itself, so
// the rest shows in six loads a frame.
BitmapFailure ReadWholeFile(const char* path, size_t* size) {
    const int fd = open(PlatformFilePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return BitmapFailure::OpenFailed;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > kLargestFile) {
        close(fd);
        return BitmapFailure::OpenFailed;
    }
    const size_t wanted = size_t(info.st_size);
    if (!ReserveFileBuffer(wanted)) {
        close(fd);
        return BitmapFailure::OutOfMemory;
    }
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n = read(fd, fileBuffer.bytes + got, wanted - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    if (got != wanted) return BitmapFailure::OpenFailed;
    *size = wanted;
    return BitmapFailure::None;
}
#endif

// Paths whose failure has been shown since their last successful load. The file is
// read again on every call all the same, so a repaired file shows at once; only the
// box is held back, which would otherwise come back six times a frame and keep the
// user from ever reaching the window.
std::vector<std::string> shownFailures;

bool FailureAlreadyShown(const char* path) {
    for (const std::string& shown : shownFailures)
        if (shown == path) return true;
    return false;
}

void ForgetFailure(const char* path) {
    for (size_t i = 0; i < shownFailures.size(); ++i)
        if (shownFailures[i] == path) {
            shownFailures.erase(shownFailures.begin() + std::ptrdiff_t(i));
            return;
        }
}

void ReportFailure(BitmapFailure failure, const char* path) {
    if (FailureAlreadyShown(path)) return;
    shownFailures.emplace_back(path);
    MessageBoxA(GetFocus(), MessageFor(failure, path).c_str(), "Error", MB_OK);
}

}  // namespace

LoadedImage* LoadBitmapImage(const char* path) {
    size_t size = 0;
    LoadedImage* image = nullptr;
    BitmapFailure failure = ReadWholeFile(path, &size);
    if (failure == BitmapFailure::None) failure = DecodeBitmap(fileBuffer.bytes, size, &image);
    ReleaseLargeBuffer();
    if (failure != BitmapFailure::None) {
        ReportFailure(failure, path);
        return nullptr;
    }
    if (!shownFailures.empty()) ForgetFailure(path);
    return image;
}
