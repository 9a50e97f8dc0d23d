// The Linux entry point: hands over to WinMain as Windows' start-up code does.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <string>

#include "window/platform.h"
#include "window/sdl/x11/display_guard.h"

int main(int argc, char** argv) {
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
