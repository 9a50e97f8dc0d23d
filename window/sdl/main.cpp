// The Linux entry point: hands over to WinMain as Windows' start-up code does.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "window/platform.h"
#include "window/sdl/x11/display_guard.h"

namespace {

// A program started with standard input, output or error closed would hand those numbers
// to the next files it opens (the display guard's socket, an X connection), and
// whatever writes to "standard error" would write there. They are /dev/null instead.
void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

// NOTE: glibc maps a block above its threshold afresh on every allocation, and gives
// the heap's top back to the system once it holds more than its trim threshold; either
// way the next block of that size faults every page in again. Each frame frees and
// allocates the driver's storage of six textures (a new object for every picture), so
// glibc's defaults cost thousands of page faults a frame with pictures of 1024x1024 and
// up. Blocks up to 32 MiB (the largest threshold glibc takes) come from the heap, and the
// heap keeps up to 256 MiB it does not use.
void KeepLargeBlocks() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    KeepLargeBlocks();
    sdl_layer::StartDisplayGuard();  // before anything opens a display
    SDL_SetMainReady();
    // WinMain's command line: the arguments after the program's name, space-separated.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOW);
    SDL_Quit();
    return exitCode;
}
