// Modal message boxes on SDL's box, with Win32's modal loop around it.
//
// NOTE: SDL's X11 box runs in a child process while the calling thread waits for it, so
// a box shown on the main thread would stop every window message until it closes. The
// box is therefore shown from a helper thread (SDL 2 makes Xlib thread-safe, and the box
// has its own X connection), while the main thread runs the modal loop that Win32 runs:
// it keeps taking SDL's events and dispatching the queued messages, so the window
// procedure runs nested inside MessageBoxA. The box's owner is disabled meanwhile: no
// keys or close requests reach it. WM_QUIT stays queued for the caller's own loop.
#include <cstdio>
#include <string>

#include "window/sdl/layer.h"

namespace sdl_layer {
int (*presentMessageBox)(const SDL_MessageBoxData*, int*) = SDL_ShowMessageBox;
}  // namespace sdl_layer

using namespace sdl_layer;

namespace {

struct BoxRun {
    const SDL_MessageBoxData* data = nullptr;
    int button = -1;
    bool shown = false;
    std::string error;
    SDL_atomic_t done{};
    Uint32 wakeEvent = SDL_USEREVENT;
};

int RunBox(void* argument) {
    BoxRun* run = static_cast<BoxRun*>(argument);
    run->shown = presentMessageBox(run->data, &run->button) == 0;
    if (!run->shown) run->error = SDL_GetError();
    SDL_AtomicSet(&run->done, 1);
    SDL_Event wake{};
    wake.type = run->wakeEvent;
    SDL_PushEvent(&wake);  // ends the modal loop's wait at once
    return 0;
}

Uint32 WakeEventType() {
    static Uint32 type = SDL_RegisterEvents(1);
    return type == static_cast<Uint32>(-1) ? static_cast<Uint32>(SDL_USEREVENT) : type;
}

// What is queued when the box opens is delivered before its answer, as on Win32.
void RunModalLoop(BoxRun& run) {
    for (;;) {
        PumpSdlEvents();
        MSG msg;
        while (TakeQueuedMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (SDL_AtomicGet(&run.done)) return;
        SDL_WaitEventTimeout(nullptr, 100);
    }
}

// Shows the box; false when none could be shown.
bool ShowBox(BoxRun& run) {
    LayerState& state = State();
    if (!MissingDisplay().empty()) {
        run.error = MissingDisplay();
        return false;
    }
    if (!state.videoReady) {
        // No window of ours exists yet, so there is nothing to deliver meanwhile.
        RunBox(&run);
        return run.shown;
    }
    PumpSdlEvents();  // what was typed before the box still goes to the windows
    HWND activeBefore = Core().activeWindow;
    // SDL's box shows the cursor and releases held keys on the thread that calls it;
    // done here on the main thread, SDL's own calls find nothing left to change.
    SDL_ShowCursor(SDL_ENABLE);
    SDL_ResetKeyboard();
    run.wakeEvent = WakeEventType();
    if (SDL_Thread* thread = SDL_CreateThread(RunBox, "message box", &run)) {
        RunModalLoop(run);
        SDL_WaitThread(thread, nullptr);
    } else {
        RunBox(&run);
    }
    ApplyCursor();
    // Win32 activates the window that was active before the box once it closes.
    Window* window = FindWindow(activeBefore);
    if (window && window->visible && Core().activeWindow != activeBefore) {
        SDL_SetWindowInputFocus(window->sdl);
        ActivateWindow(activeBefore, Delivery::Send);
    }
    return run.shown;
}

// Where no box can be shown, the message still reaches the user, after one line that
// says why when the display is the reason.
void ReportOnStderr(const char* caption, const char* text, const std::string& why) {
    if (!State().missingDisplaySaid && !MissingDisplay().empty()) {
        std::fprintf(stderr, "%s.\n", MissingDisplay().c_str());
        State().missingDisplaySaid = true;
    }
    std::string message(text);
    if (message.empty() || message.back() != '\n') message += '\n';
    // SDL's own words: why the box failed, and why its video did not start if it did not.
    std::string reason = why.empty() ? "unknown reason" : why;
    if (!MissingDisplay().empty())
        reason = "no display";  // said in full on the first line
    else if (!State().videoError.empty())
        reason += "; no video: " + State().videoError;
    std::fprintf(stderr, "%s: %s(no message box could be shown: %s)\n", caption, message.c_str(),
                 reason.c_str());
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!text) text = "";
    if (!caption) caption = "Error";  // Win32's caption for none
    BoxLayout layout = BoxLayoutOf(type);
    if (!layout.valid) {
        ReportOnStderr(caption, text, "style not offered");
        return 0;
    }
    Window* ownerWindow = FindWindow(owner);
    if (owner && !ownerWindow) {
        ReportOnStderr(caption, text, "no such owner window");
        return 0;
    }
    SDL_MessageBoxData data{};
    data.flags = layout.flags;
    data.window = ownerWindow ? ownerWindow->sdl : nullptr;  // parented to its owner
    data.title = caption;
    data.message = text;
    data.numbuttons = static_cast<int>(layout.buttons.size());
    data.buttons = layout.buttons.data();

    BoxRun run;
    run.data = &data;
    // Win32 disables the owner while its box is open: no input reaches it.
    if (ownerWindow) ++ownerWindow->ownedBoxes;
    bool shown = ShowBox(run);
    if (Window* stillThere = FindWindow(owner)) --stillThere->ownedBoxes;
    if (!shown) {
        ReportOnStderr(caption, text, run.error);
        return 0;
    }
    if (run.button >= 0) return run.button;
    // Closed by the window manager without a button: Escape's answer if the box has
    // one, otherwise its last button (No), as closing a question declines it.
    for (const SDL_MessageBoxButtonData& button : layout.buttons)
        if (button.flags & SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT) return button.buttonid;
    return layout.buttons.back().buttonid;
}
