// The ways a slot can take its new image, side by side in the same frame at 640x480:
// why LoadSlotTexture does what it does. Each variant is the viewer's frame with a
// texture step of its own (frameTextureStep, render/hallway_frame.h).
//
//   upload_bench DIR [ROUNDS]     (DIR holds pic/, as for frame_bench)
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/cached_texture_step.h"
#include "render/bitmap_loader.h"
#include "render/gl.h"
#include "render/hallway_frame.h"
#include "render/render_state.h"
#include "render/texture_slots.h"
#include "shell/viewer_state.h"
#include "support/offscreen.h"

namespace {

uint32_t RespecifyTextureSlots[kTextureSlotCount];
uint32_t OneByOneTextureSlots[kTextureSlotCount];
uint32_t FreshTextureSlots[kTextureSlotCount];
uint32_t FreshNoDeleteTextureSlots[kTextureSlotCount];
uint32_t FreshRgbaTextureSlots[kTextureSlotCount];
uint32_t NoUploadTextureSlots[kTextureSlotCount];
uint32_t UploadUnusedTextureSlots[kTextureSlotCount];

void Filters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Upload(const LoadedImage& image, GLint internal = 3) {
    glTexImage2D(GL_TEXTURE_2D, 0, internal, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 image.pixels);
}

// Images decoded once, for the variants that leave out the file and the decoder.
const LoadedImage* Decoded(const char* path) {
    static std::map<std::string, LoadedImage*> images;
    LoadedImage*& image = images[path];
    if (!image) image = LoadBitmapImage(path, INT32_MAX, nullptr);
    return image;
}

void FreshName(GLuint& name) {
    if (name != 0) glDeleteTextures(1, &name);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
}

void SameName(GLuint& name) {
    if (name == 0) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
}

}  // namespace

// The slot's one object takes each new image as it is.
bool RespecifyLoadSlotTexture(const char* path, int slot) {
    LoadedImage* image = LoadBitmapImage(path, INT32_MAX, nullptr);
    if (!image) return false;
    SameName(RespecifyTextureSlots[slot]);
    Upload(*image);
    Filters();
    FreeLoadedImage(image);
    return true;
}

// The same object, given a 1x1 image first so that the full one gets new storage.
bool OneByOneLoadSlotTexture(const char* path, int slot) {
    LoadedImage* image = LoadBitmapImage(path, INT32_MAX, nullptr);
    if (!image) return false;
    SameName(OneByOneTextureSlots[slot]);
    const uint8_t black[4] = {};
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, black);
    Upload(*image);
    Filters();
    FreeLoadedImage(image);
    return true;
}

// Delete and generate, as the viewer does, in this binary's build.
bool FreshLoadSlotTexture(const char* path, int slot) {
    LoadedImage* image = LoadBitmapImage(path, INT32_MAX, nullptr);
    if (!image) return false;
    FreshName(FreshTextureSlots[slot]);
    Upload(*image);
    Filters();
    FreeLoadedImage(image);
    return true;
}

// New names that are never deleted (leaks, diagnostic only): is the delete the cost?
bool FreshNoDeleteLoadSlotTexture(const char* path, int slot) {
    const LoadedImage* image = Decoded(path);
    if (!image) return false;
    static std::vector<GLuint> old;
    GLuint& name = FreshNoDeleteTextureSlots[slot];
    if (name) old.push_back(name);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    Upload(*image);
    Filters();
    if (old.size() > 600) {  // keep the diagnostic bounded
        glDeleteTextures(GLsizei(old.size()), old.data());
        old.clear();
    }
    return true;
}

// Internal format 4 (diagnostic only: the viewer must ask for 3).
bool FreshRgbaLoadSlotTexture(const char* path, int slot) {
    const LoadedImage* image = Decoded(path);
    if (!image) return false;
    FreshName(FreshRgbaTextureSlots[slot]);
    Upload(*image, 4);
    Filters();
    return true;
}

// Reads and decodes each file but uploads nothing new: the loader's share of the frame.
bool NoUploadLoadSlotTexture(const char* path, int slot) {
    static std::map<std::string, GLuint> uploaded;
    LoadedImage* image = LoadBitmapImage(path, INT32_MAX, nullptr);
    if (!image) return false;
    GLuint& name = uploaded[path];
    if (name == 0) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        Upload(*image);
        Filters();
    }
    FreeLoadedImage(image);
    NoUploadTextureSlots[slot] = name;
    return true;
}

// Uploads as the viewer does, into objects of its own, but draws with the cached ones:
// the upload's cost without any sampling of fresh storage.
bool UploadUnusedLoadSlotTexture(const char* path, int slot) {
    static GLuint own[kTextureSlotCount];
    LoadedImage* image = LoadBitmapImage(path, INT32_MAX, nullptr);
    if (!image) return false;
    FreshName(own[slot]);
    Upload(*image);
    Filters();
    FreeLoadedImage(image);
    CachedLoadSlotTexture(path, slot);
    UploadUnusedTextureSlots[slot] = CachedTextureSlots[slot];
    return true;
}

namespace {

struct Variant {
    const char* name;
    TextureStepFunction step;  // the frame's texture step in this variant
    std::vector<double> samples = {}, submit = {};
    long faults = 0;
};

long MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

void TimeFrames(Variant& v, int frames) {
    const long faults = MinorFaults();
    for (int i = 0; i < frames; ++i) {
        const double start = NowMs();
        FrameWith(v.step);
        const double submitted = NowMs();
        glFinish();
        v.samples.push_back(NowMs() - start);
        v.submit.push_back(submitted - start);
    }
    v.faults += MinorFaults() - faults;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: upload_bench PROJECT_DIR [ROUNDS]\n");
        return 2;
    }
    std::filesystem::current_path(argv[1]);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    OffscreenContext context(640, 480);
    if (!context.ok()) {
        std::fprintf(stderr, "upload_bench: no offscreen context\n");
        return 1;
    }
    ResizeProjection(640, 480);
    InitRenderState();
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("LP_NUM_THREADS=%s\n", threads ? threads : "default");
    for (bool night : {false, true}) {
        viewerState.lightsOn = night;
        Variant variants[] = {
            {"viewer", ViewerTextureStep, {}},
            {"cached", StepOf<CachedLoadSlotTexture, CachedTextureSlots>, {}},
            {"respecify", StepOf<RespecifyLoadSlotTexture, RespecifyTextureSlots>, {}},
            {"1x1-first", StepOf<OneByOneLoadSlotTexture, OneByOneTextureSlots>, {}},
            {"delete+gen", StepOf<FreshLoadSlotTexture, FreshTextureSlots>, {}},
            {"d+g decoded", StepOf<MemoryLoadSlotTexture, MemoryTextureSlots>, {}},
            {"gen only", StepOf<FreshNoDeleteLoadSlotTexture, FreshNoDeleteTextureSlots>, {}},
            {"d+g rgba", StepOf<FreshRgbaLoadSlotTexture, FreshRgbaTextureSlots>, {}},
            {"load no upl", StepOf<NoUploadLoadSlotTexture, NoUploadTextureSlots>, {}},
            {"upl unused", StepOf<UploadUnusedLoadSlotTexture, UploadUnusedTextureSlots>, {}},
        };
        for (Variant& v : variants) TimeFrames(v, 10);
        for (Variant& v : variants) v.samples.clear(), v.submit.clear(), v.faults = 0;
        for (int r = 0; r < rounds; ++r)
            for (Variant& v : variants) TimeFrames(v, 10);
        const double cached = Summarise(variants[1].samples).median;
        for (const Variant& v : variants) {
            const Stats s = Summarise(v.samples);
            const double submit = Summarise(v.submit).median;
            std::printf(
                "%-5s %-12s min %6.3f  median %6.3f ms  x%.2f of cached  submit %6.3f"
                "  finish %6.3f ms  %5.1f faults/frame\n",
                night ? "night" : "day", v.name, s.min, s.median, s.median / cached, submit,
                s.median - submit, double(v.faults) / double(v.samples.size()));
        }
    }
    return 0;
}
