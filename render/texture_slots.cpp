#include "render/texture_slots.h"

#include <cstdio>

#include "render/bitmap_loader.h"
#include "render/gl.h"
#include "window/files/picture_file.h"

uint32_t textureSlots[kTextureSlotCount];

namespace {

// Internal format 3: three colour components, as OpenGL 1.0 spelled it.
constexpr GLint kRgbComponents = 3;

void UploadImage(const LoadedImage& image) {
    // Rows are packed; only a width that is not a multiple of 4 needs byte alignment,
    // and the context's default of 4 is put back for everything else.
    const bool packedRowsAligned = (image.width * 3) % 4 == 0;
    if (!packedRowsAligned) glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, kRgbComponents, image.width, image.height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, image.pixels);
    if (!packedRowsAligned) glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}  // namespace

// NOTE: an image past the limit is never handed to OpenGL: Mesa's llvmpipe refuses some
// such sizes and aborts the process on others (33,554,432 x 1 among them).
void ReadTextureLimit() {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    loaderState.largestTextureSide = largest;
}

bool LoadSlotTexture(const char* path, int slot) {
    // A file that is not there is silent: the slot keeps whatever it last showed. One
    // the system had no descriptor or memory to open is a failure the user is told of.
    OpenFailure failure = OpenFailure::NoFile;
    FILE* probe = OpenPictureStream(path, &failure);
    if (!probe) {
        if (failure == OpenFailure::NoResources) ReportPictureWithoutResources(path);
        return false;
    }
    // The loader turns a picture past the limit away from its header, before it costs
    // what no texture of this context could show.
    bool tooLarge = false;
    LoadedImage* image = LoadBitmapImage(path, loaderState.largestTextureSide, &tooLarge);
    std::fclose(probe);
    if (!image && !tooLarge) return false;

    // A fresh object for every image: respecifying one that draws still queued in this
    // frame sample makes a deferred renderer flush and wait. The slot still owns one.
    GLuint& name = textureSlots[slot];
    if (name != 0) glDeleteTextures(1, &name);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    if (image) UploadImage(*image);
    // Nearest when drawn smaller, bilinear when drawn larger; no mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    FreeLoadedImage(image);
    return true;
}
