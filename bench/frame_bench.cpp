// Milliseconds per frame on an offscreen Mesa context (640x480 unless given): the
// viewer's frame, the same frame with its textures uploaded once, the same frame
// uploading the same pictures decoded once and kept in memory, and the geometry alone;
// and the minor page faults each takes a frame.
//
//   frame_bench DIR [ROUNDS] [WIDTHxHEIGHT]
//
// DIR holds the pictures in pic/: the project itself, or pictures of another size made
// with make_pictures DIR/pic SIZE.
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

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

// Loads nothing, binds no texture: the geometry alone.
uint32_t GeometryTextureStep(const char*, int) { return 0; }

struct Variant {
    const char* name;
    TextureStepFunction step;  // the frame's texture step in this variant
    std::vector<double> samples;
    long faults = 0;  // minor page faults over the samples' frames
};

long MinorFaults() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void TimeFrames(Variant& v, int frames) {
    const long faults = MinorFaults();
    for (int i = 0; i < frames; ++i) {
        const double start = NowMs();
        FrameWith(v.step);
        glFinish();
        v.samples.push_back(NowMs() - start);
    }
    v.faults += MinorFaults() - faults;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: frame_bench DIR [ROUNDS] [WIDTHxHEIGHT]\n");
        return 2;
    }
    // The heap as the Linux program keeps it (window/sdl/main.cpp).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    std::filesystem::current_path(argv[1]);  // pic/ is read relative to it
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    int width = 640, height = 480;
    if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "frame_bench: not a size: %s\n", argv[3]);
        return 2;
    }
    OffscreenContext context(width, height);
    if (!context.ok()) {
        std::fprintf(stderr, "frame_bench: no offscreen context\n");
        return 1;
    }
    ResizeProjection(width, height);
    InitRenderState();
    const char* threads = std::getenv("LP_NUM_THREADS");
    int size = 0;
    if (LoadedImage* image = LoadBitmapImage("pic\\wall.bmp", INT32_MAX, nullptr)) {
        size = image->width;
        FreeLoadedImage(image);
    }

    for (bool night : {false, true}) {
        viewerState.lightsOn = night;
        Variant variants[] = {{"real", ViewerTextureStep, {}},
                              {"cached", StepOf<CachedLoadSlotTexture, CachedTextureSlots>, {}},
                              {"memory", StepOf<MemoryLoadSlotTexture, MemoryTextureSlots>, {}},
                              {"geometry", GeometryTextureStep, {}}};
        for (Variant& v : variants) TimeFrames(v, 10);  // warm up
        for (Variant& v : variants) {
            v.samples.clear();
            v.faults = 0;
        }
        // Interleaved blocks, so drift in the machine's speed touches every variant alike.
        for (int r = 0; r < rounds; ++r)
            for (Variant& v : variants) TimeFrames(v, 10);
        for (const Variant& v : variants) {
            const Stats s = Summarise(v.samples);
            std::printf("%-5s %-8s min %.3f ms  median %.3f ms  %.1f minor faults a frame\n",
                        night ? "night" : "day", v.name, s.min, s.median,
                        double(v.faults) / double(v.samples.size()));
        }
        const double real = Summarise(variants[0].samples).median;
        std::printf("%-5s real/cached %.2f (LP_NUM_THREADS=%s, pictures %dx%d, %dx%d)\n",
                    night ? "night" : "day", real / Summarise(variants[1].samples).median,
                    threads ? threads : "default", size, size, width, height);
        std::printf("%-5s real/memory %.2f (LP_NUM_THREADS=%s, pictures %dx%d, %dx%d)\n",
                    night ? "night" : "day", real / Summarise(variants[2].samples).median,
                    threads ? threads : "default", size, size, width, height);
    }
    return 0;
}
