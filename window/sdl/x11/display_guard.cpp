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
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace sdl_layer {
namespace {

int guardSocket = -1;       // the program's end; -1 without a guard
std::string noGuardReason;  // why there is none, when one could not start
unsigned lastCommand = 0;   // the number of the last command sent

// How long the program waits for the guard's answer before it takes the guard for
// absent for that command: a note or a give-back takes milliseconds, and a guard
// stopped (SIGSTOP) or starved must not hold F1 for ever.
constexpr int kAnswerMs = 2000;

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

// False when the display cannot be opened: nothing is noted.
bool Note(Noted& noted, const std::string& name, int width, int height) {
    Forget(noted);
    noted.display = XOpenDisplay(name.c_str());
    if (!noted.display) return false;
    Display* display = noted.display;
    int screen = DefaultScreen(display);
    ::Window root = RootWindow(display, screen);
    noted.width = DisplayWidth(display, screen);
    noted.height = DisplayHeight(display, screen);
    noted.widthMm = DisplayWidthMM(display, screen);
    noted.heightMm = DisplayHeightMM(display, screen);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources) return true;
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
    return true;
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
// is gone. Commands are lines, each with its number n: "S<n> <width> <height> <display>"
// before a switch, "G<n>" for a give-back, "F<n>" to forget what was noted (the program
// stopped waiting for the note). S and G are answered "K<n>\n" once done, and S with
// "N<n>\n" instead when the display could not be opened.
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
            const std::string line = input.substr(0, end);
            unsigned number = 0;
            int used = 0;
            if (line.empty() || std::sscanf(line.c_str() + 1, "%u%n", &number, &used) < 1) continue;
            const std::string numbered = std::to_string(number) + "\n";
            if (line[0] == 'S') {
                int width = 0, height = 0, more = 0;
                const char* rest = line.c_str() + 1 + used;
                bool done = std::sscanf(rest, " %d %d %n", &width, &height, &more) >= 2 &&
                            Note(noted, rest + more, width, height);
                WriteAll(fd, (done ? "K" : "N") + numbered);
            } else if (line[0] == 'G') {
                GiveBack(noted);
                Forget(noted);
                WriteAll(fd, "K" + numbered);
            } else if (line[0] == 'F') {
                Forget(noted);
            }
        }
    }
    GiveBack(noted);
    Forget(noted);
    _exit(0);
}

// NOTE: the guard leaves the working folder, so that it holds no folder busy; a relative
// XAUTHORITY (or a relative HOME, whose .Xauthority Xlib reads without one) would then
// name no file, the guard could not open the display, and the mode would stay switched.
// They are made absolute while the working folder is still the program's.
void ResolveAuthority() {
    char here[4096];
    if (!getcwd(here, sizeof here)) return;
    const char* authority = std::getenv("XAUTHORITY");
    const char* home = std::getenv("HOME");
    std::string absolute;
    if (authority && *authority && *authority != '/')
        absolute = std::string(here) + "/" + authority;
    else if ((!authority || !*authority) && home && *home && *home != '/')
        absolute = std::string(here) + "/" + home + "/.Xauthority";
    if (!absolute.empty()) setenv("XAUTHORITY", absolute.c_str(), 1);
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
    ResolveAuthority();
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
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        noGuardReason = std::string("socketpair: ") + std::strerror(errno);
        return;
    }
    ends[0] = AboveStandard(ends[0]);
    ends[1] = AboveStandard(ends[1]);
    if (ends[0] < 0 || ends[1] < 0) {
        noGuardReason = std::string("fcntl: ") + std::strerror(errno);
        if (ends[0] >= 0) close(ends[0]);
        if (ends[1] >= 0) close(ends[1]);
        return;
    }
    pid_t program = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        // At the user's process limit (ulimit -u), for one.
        noGuardReason = std::string("fork: ") + std::strerror(errno);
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

enum class Answer { Done, NoDisplay, Silent };

// Waits up to the rest of kAnswerMs from `start` for the answer to command `number`,
// passing over the late answers to earlier commands.
Answer AwaitAnswer(unsigned number, const timespec& start) {
    std::string input;
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long spent =
            (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (spent >= kAnswerMs) return Answer::Silent;
        pollfd wait{guardSocket, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(kAnswerMs - spent));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Answer::Silent;
        char buffer[64];
        const ssize_t n = recv(guardSocket, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Answer::Silent;
        input.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
            unsigned answered = 0;
            if (end < 2 || std::sscanf(input.c_str() + 1, "%u", &answered) != 1) continue;
            if (answered == number) return input[0] == 'K' ? Answer::Done : Answer::NoDisplay;
        }
    }
}

// Sends a command, numbered, and waits a short time for its answer.
Answer Tell(char command, const std::string& arguments) {
    const unsigned number = ++lastCommand;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    if (!WriteAll(guardSocket, command + std::to_string(number) + arguments + "\n"))
        return Answer::Silent;
    return AwaitAnswer(number, start);
}

void Warn(const std::string& why) {
    std::fprintf(stderr,
                 "hallway: %s: a viewer killed in fullscreen would leave the screen in its "
                 "mode\n",
                 why.c_str());
}

}  // namespace

void GuardDisplayMode(const char* display, int width, int height) {
    if (!display) return;
    if (guardSocket < 0) {
        // Said once: without a guard the switch goes on, and the normal ends give the
        // mode back.
        if (!noGuardReason.empty())
            Warn("no display-mode guard could start (" + noGuardReason + ")");
        noGuardReason.clear();
        return;
    }
    // The switch waits for the note, so that the note is of the screen's own mode.
    const Answer answer =
        Tell('S', " " + std::to_string(width) + " " + std::to_string(height) + " " + display);
    if (answer == Answer::NoDisplay)
        Warn(std::string("the display-mode guard could not open the display '") + display + "'");
    if (answer != Answer::Silent) return;
    // A note taken after the switch would be of the switched mode: forgotten, once the
    // guard comes to it.
    WriteAll(guardSocket, "F" + std::to_string(lastCommand) + "\n");
    Warn("the display-mode guard did not answer");
}

void GiveDisplayModeBack() {
    if (guardSocket >= 0) Tell('G', "");
}

}  // namespace sdl_layer
