// make_pictures OUTDIR [SIZE]: writes the hallway's five bitmaps (floor tiles, plaster
// wall, wood-panelled right wall, ceiling lamp panel off and lit).
// make_pictures --icon FILE.ico: writes the program's icon for Windows (cmake/hallway.ico).
// make_pictures --icon FILE.png SIZE: writes it as one PNG of SIZE x SIZE pixels, as
// desktops on Linux take it (the build makes them for the packages).
//
// The pictures are drawn in textures.cpp, the icon in icon.cpp, with the integer
// arithmetic of fixed_point.h only, so the files come out byte for byte the same from
// any compiler, platform or floating-point unit, and pic/ can be regenerated and
// compared with cmp.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/bmp_writer.h"
#include "tools/ico_file.h"
#include "tools/icon.h"
#include "tools/png_writer.h"
#include "tools/textures.h"

namespace {

// Every picture is a power of two from 16 to 2048 on a side. 128 as shipped: six
// uploads a frame into internal format 3 cost Mesa a conversion per texel, and at 256
// they alone cost more than a third of the cached frame (bench/README.md). The
// benchmarks make the other sizes with the optional SIZE argument.
constexpr int kShippedSide = 128;

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const bool ok = bmp_writer::WriteFile(path, bytes);
    if (!ok) std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--icon" && EndsWith(argv[2], ".ico")) {
        // The sizes a desktop asks for from Windows XP on: lists, the desktop, large views;
        // and from Vista on the extra large views.
        const std::vector<pictures::IconImage> sizes = {
            pictures::MakeIcon(16), pictures::MakeIcon(32), pictures::MakeIcon(48),
            pictures::MakeIcon(256)};
        return WriteFile(argv[2], pictures::EncodeIco(sizes)) ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "--icon" && EndsWith(argv[2], ".png")) {
        const int size = std::atoi(argv[3]);
        if (size >= 16 && size <= 1024) {
            const pictures::IconImage icon = pictures::MakeIcon(size);
            return WriteFile(argv[2], png_writer::Encode(size, size, icon.rgba)) ? 0 : 1;
        }
    }
    const int side = argc == 3 ? std::atoi(argv[2]) : kShippedSide;
    if ((argc != 2 && argc != 3) || side < 16 || side > 2048 || (side & (side - 1))) {
        std::fprintf(stderr,
                     "usage: make_pictures OUTDIR [SIZE]\n       make_pictures --icon FILE.ico\n"
                     "       make_pictures --icon FILE.png SIZE\n");
        return 2;
    }
    std::string dir = argv[1];
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    struct Output {
        const char* name;
        pictures::Texture (*make)(int side);
    };
    const Output outputs[] = {
        {"try.bmp", pictures::MakeFloor},
        {"wall.bmp", pictures::MakeWall},
        {"rightwall.bmp", pictures::MakeRightWall},
        {"ceilinglampday.bmp", pictures::MakeLampDay},
        {"ceilinglampnight.bmp", pictures::MakeLampNight},
    };
    for (const Output& o : outputs) {
        if (!WriteFile(dir + o.name, pictures::EncodeBmp(o.make(side)))) return 1;
    }
    return 0;
}
