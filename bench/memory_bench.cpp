// Resident size and live GL texture objects of the viewer's frame on an offscreen Mesa
// context: after 10 and after 10,000 frames, then across 100 re-creations of the
// context with a frame in each (what an F1 toggle does to the renderer). The toggles of
// the real program on an X server are measured by bench/whole_program.py.
//
//   memory_bench PROJECT_DIR [FRAMES]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "render/gl.h"
#include "render/hallway_frame.h"
#include "render/render_state.h"
#include "render/texture_slots.h"
#include "shell/viewer_state.h"
#include "support/offscreen.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
using Context = std::unique_ptr<OffscreenContext>;

// A new current context in place of the old one, which goes once the new one is current.
void NewContext(Context* context) {
    Context fresh = std::make_unique<OffscreenContext>(kWidth, kHeight);
    if (!fresh->ok()) {
        std::fprintf(stderr, "memory_bench: no offscreen context\n");
        std::exit(1);
    }
    *context = std::move(fresh);
    ResizeProjection(kWidth, kHeight);
    InitRenderState();
}

double ResidentMiB() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Names that are texture objects in the current context, probed from 1 to well past
// the highest name a slot holds (names are not reused at once, so they climb).
int LiveTextures() {
    GLuint highest = 0;
    for (uint32_t name : textureSlots) highest = name > highest ? name : highest;
    int live = 0;
    for (GLuint name = 1; name <= highest + 4096; ++name) live += glIsTexture(name) ? 1 : 0;
    return live;
}

void Frames(int n) {
    for (int i = 0; i < n; ++i) {
        viewerState.lightsOn = i % 2 == 1;  // day and night in turns: both lamp pictures
        RenderHallwayFrame(viewerState.cameraYaw, viewerState.cameraDepth, viewerState.lightsOn);
        glFinish();
    }
}

void Report(const char* when) {
    std::printf("%-34s RSS %7.2f MiB  texture objects %d  slots %u %u %u\n", when, ResidentMiB(),
                LiveTextures(), textureSlots[0], textureSlots[1], textureSlots[2]);
}

// A context toggle with nothing of the viewer in it: what Mesa itself keeps per context.
void BareToggles(Context* context, int n) {
    for (int t = 0; t < n; ++t) {
        NewContext(context);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
    }
}

void ViewerToggles(Context* context, int n) {
    for (int t = 0; t < n; ++t) {
        NewContext(context);
        Frames(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: memory_bench PROJECT_DIR [FRAMES]\n");
        return 2;
    }
    std::filesystem::current_path(argv[1]);
    const int frames = argc > 2 ? std::atoi(argv[2]) : 10000;
    Context context;
    NewContext(&context);
    Frames(10);
    Report("after 10 frames");
    const double rss10 = ResidentMiB();
    const int textures10 = LiveTextures();
    int done = 10;
    for (int mark : {100, 1000, frames}) {
        if (mark <= done) continue;
        Frames(mark - done);
        done = mark;
        char label[64];
        std::snprintf(label, sizeof label, "after %d frames", mark);
        Report(label);
    }
    const double rssMany = ResidentMiB();
    const int texturesMany = LiveTextures();

    // Toggles: a first batch that lets Mesa's per-context caches settle, then two
    // batches of 50 each measured, with the viewer's frames, and bare contexts beside.
    ViewerToggles(&context, 20);
    Report("after 20 toggles (settling)");
    const double rss0 = ResidentMiB();
    ViewerToggles(&context, 50);
    Report("after 50 more toggles");
    const double rss50 = ResidentMiB();
    ViewerToggles(&context, 50);
    Report("after 50 more toggles again");
    const double rss100 = ResidentMiB();
    BareToggles(&context, 100);
    Report("after 100 bare context toggles");
    const double rssBare = ResidentMiB();
    context.reset();

    std::printf("memory frames: RSS %+.2f MiB, texture objects %+d between 10 and %d frames\n",
                rssMany - rss10, texturesMany - textures10, frames);
    std::printf(
        "memory toggles: RSS %+.2f MiB over the first 50 toggles, %+.2f MiB over the next"
        " 50; %+.2f MiB over 100 toggles of bare contexts\n",
        rss50 - rss0, rss100 - rss50, rssBare - rss100);
    return 0;
}
