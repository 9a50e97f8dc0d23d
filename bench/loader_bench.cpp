// LoadBitmapImage's throughput in MB of output per second, beside stb_image and
// SDL_LoadBMP on the same files and the loader's physical floor: open, fstat, read the
// whole file, close, and one memcpy of as many bytes as the output. The five pictures,
// then a generated 1024x1024 picture at every depth.
//
//   loader_bench PROJECT_DIR [ROUNDS]
//
// Every figure is the median over ROUNDS (200) interleaved rounds of one load, each round
// timing as many loads as fill about a millisecond. The files are read from the page
// cache, as the viewer's six loads a frame are.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_bitmaps.h"
#include "bench/bench_timing.h"
#include "render/bitmap_loader.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

namespace {

struct Case {
    std::string name;
    std::string path;
    bool pictureOrDepth24;  // counts for the 24-bit targets
    size_t outBytes = 0;
};

// One load (or copy) of the case; false when the reader refuses the file.
using Reader = std::function<bool(const Case&)>;

std::vector<uint8_t> copySource, copyTarget;

bool LoaderRead(const Case& c) {
    LoadedImage* image = LoadBitmapImage(c.path.c_str(), INT32_MAX, nullptr);
    if (!image) return false;
    FreeLoadedImage(image);
    return true;
}

bool StbRead(const Case& c) {
    int w, h, n;
    stbi_uc* p = stbi_load(c.path.c_str(), &w, &h, &n, 3);
    if (!p) return false;
    stbi_image_free(p);
    return true;
}

bool SdlRead(const Case& c) {
    SDL_Surface* s = SDL_LoadBMP(c.path.c_str());
    if (!s) return false;
    SDL_FreeSurface(s);
    return true;
}

// SDL's surface keeps the file's byte order; this is the same load ending in RGB rows.
bool SdlRgbRead(const Case& c) {
    SDL_Surface* s = SDL_LoadBMP(c.path.c_str());
    if (!s) return false;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(s);
    if (!rgb) return false;
    SDL_FreeSurface(rgb);
    return true;
}

// What no loader can avoid: the file's bytes read into memory once, and the output
// written once. The buffer is kept, as an allocator hands a loader back the same block,
// and starts on a cache line, where the kernel's copy into it runs fastest.
bool FloorRead(const Case& c) {
    static uint8_t* file = nullptr;
    static size_t capacity = 0;
    const int fd = open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    const size_t size = size_t(st.st_size);
    if (size > capacity) {
        std::free(file);
        capacity = (size + 63) / 64 * 64;
        file = static_cast<uint8_t*>(std::aligned_alloc(64, capacity));
    }
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, file + got, size - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    if (got != size) return false;
    // The output written once from what was read (a file smaller than its output, a
    // compressed or low-depth one, is copied from elsewhere for as many bytes).
    const uint8_t* from = size >= c.outBytes ? file + (size - c.outBytes) : copySource.data();
    std::memcpy(copyTarget.data(), from, c.outBytes);
    asm volatile("" : : "r"(copyTarget.data()), "r"(file) : "memory");
    return true;
}

struct Column {
    const char* name;
    Reader read;
};

// Seconds per call, timed over about a millisecond's worth of calls; negative when refused.
double TimeOne(const Reader& read, const Case& c, int calls) {
    const double start = NowMs();
    for (int i = 0; i < calls; ++i)
        if (!read(c)) return -1;
    return (NowMs() - start) / 1000.0 / calls;
}

// Does the loader give the same pixels as stb_image (whose rows run top-down)? Channels
// narrower than 8 bits may differ by one: the loader rounds v * 255 / max, stb_image
// repeats the top bits.
const char* Agreement(const Case& c) {
    LoadedImage* image = LoadBitmapImage(c.path.c_str(), INT32_MAX, nullptr);
    int w, h, n;
    stbi_uc* p = stbi_load(c.path.c_str(), &w, &h, &n, 3);
    const char* verdict = "stb_image refuses it";
    if (image && p) {
        verdict = "same pixels as stb_image";
        if (w != image->width || h != image->height) verdict = "SIZE DIFFERS FROM stb_image";
        const size_t row = size_t(w) * 3;
        for (int y = 0; y < h; ++y) {
            const uint8_t* a = image->pixels + row * size_t(y);
            const uint8_t* b = p + row * size_t(h - 1 - y);
            for (size_t i = 0; i < row; ++i) {
                const int d = std::abs(int(a[i]) - int(b[i]));
                if (d > 1) verdict = "PIXELS DIFFER FROM stb_image";
                if (d == 1 && verdict[0] == 's') verdict = "pixels within 1 of stb_image";
            }
        }
    }
    if (!image) verdict = "THE LOADER REFUSES IT";
    FreeLoadedImage(image);
    stbi_image_free(p);
    return verdict;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: loader_bench PROJECT_DIR [ROUNDS]\n");
        return 2;
    }
    const std::string project = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("hallway-loader-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    std::vector<Case> cases;
    for (const char* p : {"try", "wall", "rightwall", "ceilinglampday", "ceilinglampnight"})
        cases.push_back({std::string("pic/") + p + ".bmp", project + "/pic/" + p + ".bmp", true});
    for (const BenchBitmap& b : WriteBenchBitmaps(dir.string(), 1024))
        cases.push_back({b.name, b.path, b.bits == 24 && !b.rle});

    const Column columns[] = {{"LoadBitmapImage", LoaderRead},
                              {"stb_image", StbRead},
                              {"SDL_LoadBMP", SdlRead},
                              {"SDL_LoadBMP+RGB", SdlRgbRead},
                              {"floor", FloorRead}};
    constexpr int kColumns = sizeof columns / sizeof columns[0];

    std::printf("%-24s %8s  %s\n", "file", "out MB", "MB of output per second (median)");
    std::printf("%-24s %8s ", "", "");
    for (const Column& col : columns) std::printf(" %15s", col.name);
    std::printf("  %9s %9s\n", "vs stb", "vs floor");

    double worstStb24 = 1e9, worstFloor24 = 0, worstStbOther = 1e9;
    std::string worstStbOtherName;
    for (Case& c : cases) {
        LoadedImage* image = LoadBitmapImage(c.path.c_str(), INT32_MAX, nullptr);
        if (!image) {
            std::printf("%-24s the loader refuses it\n", c.name.c_str());
            continue;
        }
        c.outBytes = size_t(image->width) * size_t(image->height) * 3;
        FreeLoadedImage(image);
        copySource.assign(c.outBytes, 0x5A);
        copyTarget.assign(c.outBytes, 0);

        // Calls per timing so that one timing lasts about a millisecond for each reader.
        int calls[kColumns];
        for (int k = 0; k < kColumns; ++k) {
            const double once = TimeOne(columns[k].read, c, 3);
            calls[k] = once <= 0 ? 1 : std::max(1, std::min(10000, int(0.001 / once)));
        }
        // The loader and its floor are timed next to each other in every round, in turn
        // one first and the other, and compared round by round: whatever slows one
        // millisecond (another program, the clock) slows the next one too.
        std::vector<double> samples[kColumns], overFloor;
        constexpr int kFloor = kColumns - 1;
        for (int r = 0; r < rounds; ++r) {
            const int pair[2] = {r % 2 ? kFloor : 0, r % 2 ? 0 : kFloor};
            for (int k : pair) samples[k].push_back(TimeOne(columns[k].read, c, calls[k]));
            for (int k = 1; k < kFloor; ++k)
                samples[k].push_back(TimeOne(columns[k].read, c, calls[k]));
            overFloor.push_back(samples[0].back() / samples[kFloor].back());
        }
        std::sort(overFloor.begin(), overFloor.end());

        double rate[kColumns];
        std::printf("%-24s %8.3f ", c.name.c_str(), c.outBytes / 1e6);
        for (int k = 0; k < kColumns; ++k) {
            std::sort(samples[k].begin(), samples[k].end());
            const double t = samples[k][samples[k].size() / 2];
            rate[k] = t > 0 ? c.outBytes / 1e6 / t : -1;
            if (rate[k] < 0)
                std::printf(" %15s", "refuses");
            else
                std::printf(" %15.0f", rate[k]);
        }
        const double vsStb = rate[1] > 0 ? rate[0] / rate[1] : 0;
        // Time over the floor's time, the median of the rounds': 1 is as fast as reading
        // and writing can be.
        const double vsFloor = overFloor[overFloor.size() / 2];
        if (rate[1] > 0)
            std::printf("  %9.2f", vsStb);
        else
            std::printf("  %9s", "-");
        std::printf(" %9.2f   %s\n", vsFloor, Agreement(c));
        if (c.pictureOrDepth24) {
            worstStb24 = std::min(worstStb24, vsStb);
            worstFloor24 = std::max(worstFloor24, vsFloor);
        } else if (rate[1] > 0 && vsStb < worstStbOther) {
            worstStbOther = vsStb;
            worstStbOtherName = c.name;
        }
    }
    std::filesystem::remove_all(dir);

    // The worst ratios over the 24-bit files (the five pictures and the large one): the
    // smallest speed-up over stb_image, the largest time over the floor.
    std::printf("loader 24-bit vs stb_image: %.2f\n", worstStb24);
    std::printf("loader 24-bit vs floor: %.2f\n", worstFloor24);
    std::printf("loader other depths vs stb_image, lowest: %.2f (%s)\n", worstStbOther,
                worstStbOtherName.c_str());
    return 0;
}
