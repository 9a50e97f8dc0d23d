#include "render/bitmap_loader.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "window/platform.h"

namespace {

// Every text the loader can show, by failure.
const char* FailureText(BitmapFailure failure) {
    switch (failure) {
        case BitmapFailure::OpenFailed: return "Failed to open DIB file %s.\n";
        case BitmapFailure::UnknownFormat: return "Unknown DIB file format.";
        case BitmapFailure::ConversionError: return "Image file conversion error.";
        case BitmapFailure::OutOfMemory: return "Out of memory.";
        case BitmapFailure::None:
        case BitmapFailure::TooLarge: break;
    }
    return "";
}

std::string MessageFor(BitmapFailure failure, const char* path) {
    std::string text = FailureText(failure);
    const size_t slot = text.find("%s");
    if (slot != std::string::npos) text.replace(slot, 2, path);
    return text;
}

// No BMP field can point past 4 GiB; a larger file is not one.
constexpr uint64_t kLargestFile = 0xFFFFFFFFull;

// Files up to this size are read in one call: for a picture this small a second system
// call costs more than the bytes a refused one need not have read.
constexpr uint64_t kOneReadBytes = 256 << 10;

// The file buffer only grows, but for an unusually large file (TrimKeptBuffer).
bool ReserveFileBuffer(size_t wanted, size_t lined, size_t kept) {
    return ReserveKeptBuffer(&loaderState.file, wanted, lined, kept);
}

// One read of a file: what it held, and how it looked at its open and after the read.
struct FileRead {
    BitmapFailure failure = BitmapFailure::None;
    size_t size = 0;  // bytes in the file buffer
    PictureStamp atOpen, atEnd;
    bool cutShort = false;  // fewer bytes came than the file held at its open
    bool shortOfHeaders = false;
};

// Gives the decoder the file as far as its headers say the image reaches. A large file
// is read headers first and then only that far, so one its headers refuse costs no more
// than them, however large it is; a small one is read whole in one call.
void ReadBitmapFile(const PictureFile& file, int32_t largestSide, FileRead* read) {
    const uint64_t fileSize = read->atOpen.size;
    if (fileSize > kLargestFile) {
        read->failure = BitmapFailure::OpenFailed;
        return;
    }
    const size_t head = fileSize < kBitmapHeadBytes ? size_t(fileSize) : kBitmapHeadBytes;
    const bool oneRead = fileSize <= kOneReadBytes;
    const size_t first = oneRead ? size_t(fileSize) : head;
    if (!ReserveFileBuffer(first > kBitmapHeadBytes ? first : kBitmapHeadBytes, oneRead ? 0 : head,
                           0)) {
        read->failure = BitmapFailure::OutOfMemory;
        return;
    }
    size_t got = ReadPictureFile(file, loaderState.file.bytes, first);
    const BitmapExtent extent =
        MeasureBitmap(loaderState.file.bytes, got < head ? got : head, largestSide);
    read->shortOfHeaders = fileSize < extent.needed;
    // A file shorter than its headers say is refused from them alone; a longer one is
    // read no further than the decoder can use.
    const uint64_t reach = extent.reach < fileSize ? extent.reach : fileSize;
    const size_t wanted = !read->shortOfHeaders && reach > head ? size_t(reach) : head;
    if (got == head && got < wanted) {
        if (!ReserveFileBuffer(wanted, head, got)) {
            read->failure = BitmapFailure::OutOfMemory;
            return;
        }
        got += ReadPictureFile(file, loaderState.file.bytes + got, wanted - got);
    }
    read->size = got < wanted ? got : wanted;
    // Never more is wanted than the file held at its open, so a read that ends sooner
    // met the file truncated meanwhile.
    read->cutShort = got < wanted;
    // Short of what the headers need, or empty: nothing to decode.
    if (got < wanted || got == 0) read->failure = BitmapFailure::OpenFailed;
}

// A failure is shown once until the path's next successful load in a later frame than
// its last failure. The file is read again on every call all the same, so a repaired
// file shows at once; only the box is held back, which would otherwise come back six
// times a frame and keep the user from ever reaching the window. The frame loads each
// wall picture twice, and a file whose two reads differ (damaged, then whole) would
// otherwise bring its box after every OK.
ShownFailure* ShownFailureOf(const char* path) {
    for (ShownFailure& shown : loaderState.shownFailures)
        if (shown.path == path) return &shown;
    return nullptr;
}

void ForgetFailure(const char* path) {
    std::vector<ShownFailure>& shown = loaderState.shownFailures;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].path == path) {
            if (shown[i].lastFailedFrame != loaderState.frame)
                shown.erase(shown.begin() + std::ptrdiff_t(i));
            return;
        }
}

ShortFileSeen* ShortFileAt(const char* path) {
    for (auto& entry : loaderState.shortFiles)
        if (entry.first == path) return &entry.second;
    loaderState.shortFiles.emplace_back(path, ShortFileSeen{});
    return &loaderState.shortFiles.back().second;
}

void ForgetShortFile(const char* path) {
    auto& watched = loaderState.shortFiles;
    for (size_t i = 0; i < watched.size(); ++i)
        if (watched[i].first == path) {
            watched.erase(watched.begin() + std::ptrdiff_t(i));
            return;
        }
}

bool SameStamp(const PictureStamp& a, const PictureStamp& b) {
    return a.size == b.size && a.modified == b.modified && a.volume == b.volume &&
           a.index == b.index;
}

void ReportFailure(BitmapFailure failure, const char* path) {
    if (ShownFailure* shown = ShownFailureOf(path)) {
        shown->lastFailedFrame = loaderState.frame;
        return;
    }
    loaderState.shownFailures.push_back({path, loaderState.frame});
    MessageBoxA(GetFocus(), MessageFor(failure, path).c_str(), "Error", MB_OK);
}

}  // namespace

void BeginPictureFrame() { ++loaderState.frame; }

void ReportPictureWithoutResources(const char* path) {
    ReportFailure(BitmapFailure::OutOfMemory, path);
}

int64_t (*pictureClock)() = PictureClockNow;

bool FileBeingWritten(const PictureStamp& atOpen, const PictureStamp& atEnd, bool cutShort,
                      bool shortOfHeaders, int64_t now, ShortFileSeen* seen) {
    if (cutShort || !SameStamp(atOpen, atEnd)) return true;
    if (!shortOfHeaders) return false;
    if (!seen->seen || !SameStamp(seen->stamp, atEnd)) *seen = ShortFileSeen{true, atEnd, now};
    return now - seen->since < kWritingSettleNs;
}

LoadedImage* LoadBitmapImage(const char* path, int32_t largestSide, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    // The open test found the file a moment ago: one that is gone now, or is no longer
    // a regular file, is being replaced, and the next frame reads it again.
    PictureFile file;
    FileRead read;
    OpenFailure openFailure = OpenFailure::NoFile;
    if (!OpenPictureFile(path, &file, &read.atOpen, &openFailure)) {
        if (openFailure == OpenFailure::NoResources) ReportPictureWithoutResources(path);
        return nullptr;
    }
    ReadBitmapFile(file, largestSide, &read);
    LoadedImage* image = nullptr;
    BitmapFailure failure = read.failure;
    if (failure == BitmapFailure::None)
        failure = DecodeBitmap(loaderState.file.bytes, read.size, largestSide, &image);
    TrimKeptBuffer(&loaderState.file);
    if (failure == BitmapFailure::TooLarge && tooLarge) *tooLarge = true;
    if (failure == BitmapFailure::None || failure == BitmapFailure::TooLarge) {
        // A file that decodes, or one too large to use, is taken as it is even if it
        // changed meanwhile: the next frame reads it again. Only failures need the
        // second look, which six loads a frame would otherwise pay for.
        ClosePictureFile(&file);
        if (!loaderState.shownFailures.empty()) ForgetFailure(path);
        if (!loaderState.shortFiles.empty()) ForgetShortFile(path);
        return image;
    }
    // Caught while being written: silent, and read again on the next frame. The clock is
    // read before the second look, so a change after it shows in the stamp: a viewer held
    // up between the two never takes a file still being written for one left alone.
    const int64_t now = read.shortOfHeaders ? pictureClock() : 0;
    const bool stamped = StampPictureFile(file, &read.atEnd);
    ClosePictureFile(&file);
    if (!stamped) return nullptr;
    ShortFileSeen ignored;
    if (FileBeingWritten(read.atOpen, read.atEnd, read.cutShort, read.shortOfHeaders, now,
                         read.shortOfHeaders ? ShortFileAt(path) : &ignored))
        return nullptr;
    ReportFailure(failure, path);
    return nullptr;
}
