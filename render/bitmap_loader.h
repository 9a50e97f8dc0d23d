// Reads a Windows bitmap file into packed 24-bit RGB rows, bottom row first, through
// the decoder (render/bitmap_decode.h), and tells the user when a file is damaged.
#pragma once

#include <cstdint>

#include "render/bitmap_decode.h"
#include "render/loader_state.h"
#include "window/files/picture_file.h"

// A new image (free it with FreeLoadedImage), or null: after telling the user why in an
// "Error" box (also when the system had no descriptor or memory to open it), or
// silently when the file is not there, not a regular file, being
// written (FileBeingWritten), or a picture wider or taller than largestSide (then
// *tooLarge is set, when given): not damage, only more than the caller can use.
LoadedImage* LoadBitmapImage(const char* path, int32_t largestSide, bool* tooLarge);

// Starts a frame's loads: a failure already shown is shown again only after a success
// in a later frame than its last failure.
void BeginPictureFrame();

// Tells the user, in the loader's "Out of memory." box and once as for any failure of
// the file, that the picture at path could not be opened for want of descriptors or
// memory: unlike a missing file, that is a failure, not a picture taken away.
void ReportPictureWithoutResources(const char* path);

// How long a file shorter than its headers say must be seen unchanged (the same size,
// time and file) on the viewer's own clock before it counts as damaged rather than
// being written. A writer that truncates and then writes was seen to hold a file still
// for up to 1.53 s between the two (16,558 saves at a load average of 60 to 120); the
// file's own time says nothing here, as a stalled writer and a file server whose clock
// runs behind both show.
constexpr int64_t kWritingSettleNs = 4000000000;

// True when a load's failure comes from a file caught while being written: its stamp
// differs between the open (atOpen) and the end of the read (atEnd), or the read ended
// before the bytes the file held at its open (cutShort: a copier that rewrites it in
// place sets its old time back, and its size is the same again by the end), or it is
// shorter than its headers say (shortOfHeaders) and has not yet been seen with this
// stamp for kWritingSettleNs of the viewer's clock. `seen` is what was seen of the file
// before, now is the clock at this look; a short file's look is recorded in `seen`.
bool FileBeingWritten(const PictureStamp& atOpen, const PictureStamp& atEnd, bool cutShort,
                      bool shortOfHeaders, int64_t now, ShortFileSeen* seen);

// The clock the settle time is counted on: PictureClockNow, or a test's own.
extern int64_t (*pictureClock)();
