/*
 * Two texture steps for the frame benchmarks, each decoding a path once and remembering the result
 * in a static map. The first keeps one GL texture per path and points slots at it; the second
 * keeps pixels and uploads them into a new object on every call. Both need a current GL context.
 */
#include "bench/cached_texture_step.h"

#include <cstring>
#include <map>
#include <string>

#include "render/bitmap_loader.h"
#include "render/gl.h"

uint32_t CachedTextureSlots[kTextureSlotCount];

namespace {

// The image into a new texture object, with the viewer's filters; left bound.
void UploadNew(GLuint& name, const LoadedImage& image) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 image.pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace

bool CachedLoadSlotTexture(const char* path, int slot) {
    static std::map<std::string, GLuint> uploaded;
    // A new path starts at 0, which glGenTextures never hands out, so 0 means not uploaded; a
    // failed load leaves it 0 and the next call tries again.
    GLuint& name = uploaded[path];
    if (name == 0) {
        LoadedImage* image = LoadBitmapImage(path, INT32_MAX, nullptr);
        if (!image) return false;
        UploadNew(name, *image);
        FreeLoadedImage(image);
    }
    // Slots showing the same path share one name, so the slot's previous texture is not deleted
    // here.
    CachedTextureSlots[slot] = name;
    return true;
}

uint32_t MemoryTextureSlots[kTextureSlotCount];

namespace {

// A picture decoded once, in memory of its own: the loader's kept rows stay the loader's.
LoadedImage* DecodedCopy(const char* path) {
    LoadedImage* loaded = LoadBitmapImage(path, INT32_MAX, nullptr);
    if (!loaded) return nullptr;
    const size_t bytes = size_t(loaded->width) * size_t(loaded->height) * 3;
    LoadedImage* copy = new LoadedImage{loaded->width, loaded->height, new uint8_t[bytes]};
    std::memcpy(copy->pixels, loaded->pixels, bytes);
    FreeLoadedImage(loaded);
    return copy;
}

}  // namespace

bool MemoryLoadSlotTexture(const char* path, int slot) {
    static std::map<std::string, LoadedImage*> decoded;
    LoadedImage*& image = decoded[path];
    if (!image) image = DecodedCopy(path);
    if (!image) return false;
    GLuint& name = MemoryTextureSlots[slot];
    // Deleted first, since UploadNew overwrites the name and the old object could no longer be
    // freed.
    if (name != 0) glDeleteTextures(1, &name);
    UploadNew(name, *image);
    return true;
}
