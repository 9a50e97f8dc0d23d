#include "window/sdl/x11/display_guard.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace sdl_layer {
namespace {

int guardSocket = -1;  // the program's end; -1 without a guard

// What a CRTC showed when the guard noted it.
struct CrtcConfig {
    RRCrtc crtc;
    int x, y;
    RRMode mode;
    Rotation rotation;
    std::vector<RROutput> outputs;
};

struct Noted {
    Display* display = nullptr;
    int width = 0, height = 0, widthMm = 0, heightMm = 0;
    std::vector<CrtcConfig> crtcs;
};

bool WriteAll(int fd, const std::string& data) {
    for (size_t done = 0; done < data.size();) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void Forget(Noted& noted) {
    if (noted.display) XCloseDisplay(noted.display);
    noted = Noted{};
}

// NOTE: Win32 gives back the mode the desktop keeps in the registry, whoever switched
// first. A CRTC that shows the very size asked for has been switched by another program
// (a second viewer started while the first is fullscreen): the desktop's own mode of
// its output is then the output's preferred mode, not the one it shows.
void NoteDesktopModes(Noted& noted, XRRScreenResources* resources, int width, int height) {
    auto sizeOf = [resources](RRMode id, int* w, int* h) {
        for (int i = 0; i < resources->nmode; ++i)
            if (resources->modes[i].id == id) {
                *w = static_cast<int>(resources->modes[i].width);
                *h = static_cast<int>(resources->modes[i].height);
                return true;
            }
        return false;
    };
    bool changed = false;
    for (CrtcConfig& config : noted.crtcs) {
        int w = 0, h = 0;
        if (config.outputs.empty() || !sizeOf(config.mode, &w, &h) || w != width || h != height)
            continue;
        XRROutputInfo* output = XRRGetOutputInfo(noted.display, resources, config.outputs[0]);
        // XRandR lists an output's preferred modes first; Xvfb marks none, and lists its
        // own screen's mode first.
        if (output && output->nmode > 0 && output->modes[0] != config.mode) {
            config.mode = output->modes[0];
            changed = true;
        }
        if (output) XRRFreeOutputInfo(output);
    }
    if (!changed) return;
    // The screen as big as its CRTCs at those modes, its millimetres in proportion.
    int screenWidth = 0, screenHeight = 0;
    for (const CrtcConfig& config : noted.crtcs) {
        int w = 0, h = 0;
        if (config.mode == None || !sizeOf(config.mode, &w, &h)) continue;
        bool sideways = config.rotation & (RR_Rotate_90 | RR_Rotate_270);
        screenWidth = std::max(screenWidth, config.x + (sideways ? h : w));
        screenHeight = std::max(screenHeight, config.y + (sideways ? w : h));
    }
    if (screenWidth <= 0 || screenHeight <= 0) return;
    noted.widthMm = noted.widthMm * screenWidth / std::max(1, noted.width);
    noted.heightMm = noted.heightMm * screenHeight / std::max(1, noted.height);
    noted.width = screenWidth;
    noted.height = screenHeight;
}

void Note(Noted& noted, const std::string& name, int width, int height) {
    Forget(noted);
    noted.display = XOpenDisplay(name.c_str());
    if (!noted.display) return;
    Display* display = noted.display;
    int screen = DefaultScreen(display);
    ::Window root = RootWindow(display, screen);
    noted.width = DisplayWidth(display, screen);
    noted.height = DisplayHeight(display, screen);
    noted.widthMm = DisplayWidthMM(display, screen);
    noted.heightMm = DisplayHeightMM(display, screen);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources) return;
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (!info) continue;
        noted.crtcs.push_back(
            {resources->crtcs[i], info->x, info->y, info->mode, info->rotation,
             std::vector<RROutput>(info->outputs, info->outputs + info->noutput)});
        XRRFreeCrtcInfo(info);
    }
    NoteDesktopModes(noted, resources, width, height);
    XRRFreeScreenResources(resources);
}

void SetCrtcs(Noted& noted, XRRScreenResources* resources) {
    for (CrtcConfig& config : noted.crtcs) {
        XRRCrtcInfo* now = XRRGetCrtcInfo(noted.display, resources, config.crtc);
        bool same = now && now->mode == config.mode && now->x == config.x && now->y == config.y &&
                    now->rotation == config.rotation;
        if (now) XRRFreeCrtcInfo(now);
        if (same) continue;
        XRRSetCrtcConfig(noted.display, resources, config.crtc, CurrentTime, config.x, config.y,
                         config.mode, config.rotation, config.outputs.data(),
                         static_cast<int>(config.outputs.size()));
    }
}

// Xvfb reports a screen of 0 mm, which XRRSetScreenSize refuses: 96 dpi then.
int Millimetres(int pixels, int noted) { return noted > 0 ? noted : pixels * 254 / 960; }

void SetScreenSize(Noted& noted, ::Window root) {
    XRRSetScreenSize(noted.display, root, noted.width, noted.height,
                     Millimetres(noted.width, noted.widthMm),
                     Millimetres(noted.height, noted.heightMm));
    XSync(noted.display, False);
}

// A refused request must not end the guard before the rest is given back.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Sets every CRTC and the screen's size back to what was noted.
void GiveBack(Noted& noted) {
    Display* display = noted.display;
    if (!display) return;
    XSetErrorHandler(IgnoreXError);
    int screen = DefaultScreen(display);
    ::Window root = RootWindow(display, screen);
    // The screen's size as the server has it now, not as Xlib learnt it at the note.
    ::Window ignoredRoot;
    int x = 0, y = 0;
    unsigned nowWidth = 0, nowHeight = 0, border = 0, depth = 0;
    XGetGeometry(display, root, &ignoredRoot, &x, &y, &nowWidth, &nowHeight, &border, &depth);
    int width = static_cast<int>(nowWidth), height = static_cast<int>(nowHeight);
    bool sizeChanged = width != noted.width || height != noted.height;
    // A screen grows before its CRTCs do and shrinks after them.
    bool grows = width <= noted.width && height <= noted.height;
    if (sizeChanged && grows) SetScreenSize(noted, root);
    if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
        SetCrtcs(noted, resources);
        XRRFreeScreenResources(resources);
    }
    if (sizeChanged && !grows) SetScreenSize(noted, root);
    XSync(display, False);
}

void OnProgramGone(int) {}  // only wakes the guard's wait

// The guard's life: notes and gives back as told, gives the mode back when the program
// is gone. Commands are lines: "S<width> <height> <display>" before a switch, "G" for a
// give-back; each is answered "K" once done.
[[noreturn]] void RunGuard(int fd, pid_t program) {
    Noted noted;
    std::string input;
    for (;;) {
        if (getppid() != program) break;  // the program is gone, and its box helpers hold fd
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, -1) < 0) continue;
        char buffer[256];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        input.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
            std::string line = input.substr(0, end);
            if (!line.empty() && line[0] == 'S') {
                int width = 0, height = 0, used = 0;
                if (std::sscanf(line.c_str() + 1, "%d %d %n", &width, &height, &used) >= 2)
                    Note(noted, line.substr(1 + used), width, height);
                WriteAll(fd, "K");
            } else if (line == "G") {
                GiveBack(noted);
                Forget(noted);
                WriteAll(fd, "K");
            }
        }
    }
    GiveBack(noted);
    Forget(noted);
    _exit(0);
}

void DetachFromProgram(int keep) {
    // Out of the program's process group and session: the terminal's Ctrl+C and a
    // kill of the group end the program, and the guard then does its work.
    setsid();
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    struct sigaction wake {};
    wake.sa_handler = OnProgramGone;
    sigaction(SIGUSR1, &wake, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGUSR1);
    if (chdir("/") != 0) {
        // Only so that it holds no directory busy; staying is harmless.
    }
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        if (null >= 0) dup2(null, fd);
    // Nothing of the program's stays open here but the guard's socket, now at 3.
    dup2(keep, 3);
    close_range(4, ~0u, 0);
}

// A descriptor of the guard's above the standard three, which the guard points at
// /dev/null: the same descriptor moved up, or -1.
int AboveStandard(int fd) {
    if (fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

}  // namespace

void StartDisplayGuard() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    ends[0] = AboveStandard(ends[0]);
    ends[1] = AboveStandard(ends[1]);
    if (ends[0] < 0 || ends[1] < 0) {
        if (ends[0] >= 0) close(ends[0]);
        if (ends[1] >= 0) close(ends[1]);
        return;
    }
    pid_t program = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    if (pid == 0) {
        DetachFromProgram(ends[1]);
        RunGuard(3, program);
    }
    close(ends[1]);
    guardSocket = ends[0];
}

namespace {

// Sends a command and waits for its answer.
void Tell(const std::string& command) {
    if (!WriteAll(guardSocket, command)) return;
    char answer = 0;
    while (recv(guardSocket, &answer, 1, 0) < 0 && errno == EINTR) {}
}

}  // namespace

void GuardDisplayMode(const char* display, int width, int height) {
    if (guardSocket < 0 || !display) return;
    // The switch waits for the note, so that the note is of the screen's own mode.
    Tell("S" + std::to_string(width) + " " + std::to_string(height) + " " + display + "\n");
}

void GiveDisplayModeBack() {
    if (guardSocket >= 0) Tell("G\n");
}

}  // namespace sdl_layer
