// offscreen_frames PICTURES FRAMES: draws the viewer's own frame FRAMES times on an
// offscreen Mesa context, the first half by day and the second by night, from a
// temporary working directory that holds a copy of the PICTURES folder as pic/, with
// rightwall.bmp missing and wall.bmp damaged. Meant to run under valgrind (see
// CMakeLists.txt), which judges the memory; this program judges the rest and exits 1
// when a frame fails, the damaged file is not reported exactly once, the missing one is
// reported at all, or more texture objects than slots are alive at the end.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "render/gl.h"
#include "render/hallway_frame.h"
#include "render/render_state.h"
#include "render/texture_slots.h"
#include "shell/viewer_state.h"
#include "support/fake_platform.h"
#include "support/offscreen.h"
#include "support/work_dir.h"
#include "tools/bmp_writer.h"

namespace {

namespace fs = std::filesystem;

// A quarter of the window's size each way: under valgrind the rasteriser dominates the
// run, and nothing the viewer's code does depends on the size.
constexpr int kWidth = 160, kHeight = 120;

int failures = 0;

void Check(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "offscreen_frames: %s\n", what.c_str());
    ++failures;
}

// An RLE8 wall whose stream runs past its first row: the loader has made the image by
// the time it finds out, so the failure's clean-up path runs on every frame.
std::vector<uint8_t> DamagedWall() {
    bmp_writer::Bitmap b;
    b.width = b.height = 64;
    b.bitCount = 8;
    b.compression = bmp_writer::kBiRle8;
    b.palette = {{200, 180, 160}};
    b.useRawBits = true;
    b.rawBits.assign(400, 0);
    for (size_t i = 0; i < b.rawBits.size(); i += 2) b.rawBits[i] = 60;  // runs of 60
    return bmp_writer::Build(b);
}

// Texture names that name a live texture object, of those handed out so far.
int LiveTextures() {
    GLuint highest = 0;
    for (GLuint name : textureSlots) highest = name > highest ? name : highest;
    int live = 0;
    for (GLuint name = 1; name <= highest; ++name) live += glIsTexture(name) == GL_TRUE;
    return live;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: offscreen_frames PICTURES FRAMES\n");
        return 2;
    }
    const fs::path pictures = fs::absolute(argv[1]);
    const int frames = std::atoi(argv[2]);
    {
        ScopedWorkDir dir;
        fs::copy(pictures, "pic");
        fs::remove("pic/rightwall.bmp");
        Check(bmp_writer::WriteFile("pic/wall.bmp", DamagedWall()), "cannot damage pic/wall.bmp");

        OffscreenContext context(kWidth, kHeight);
        Check(context.ok(), "no offscreen context");
        if (!context.ok()) return 1;
        ResizeProjection(kWidth, kHeight);
        InitRenderState();
        for (int frame = 0; frame < frames; ++frame) {
            viewerState.lightsOn = frame >= frames / 2;
            if (!RenderHallwayFrame(viewerState.cameraYaw, viewerState.cameraDepth,
                                    viewerState.lightsOn))
                Check(false, "frame " + std::to_string(frame) + " failed");
        }
        glFinish();

        const std::vector<fake_platform::Box>& boxes = fake_platform::Boxes();
        Check(boxes.size() == 1, std::to_string(boxes.size()) + " boxes instead of one");
        for (const fake_platform::Box& box : boxes)
            Check(box.text == "Image file conversion error.", "a box saying " + box.text);
        const int live = LiveTextures();
        Check(live <= kTextureSlotCount, std::to_string(live) + " texture objects alive");
    }
    fake_platform::Reset();
    if (failures == 0) std::printf("offscreen_frames: %d frames, day and night\n", frames);
    return failures == 0 ? 0 : 1;
}
