// Modal message boxes: the layer's own box window inside the core's modal loop, which
// delivers the thread's messages meanwhile. Where no box can be shown the message goes
// to standard error and MessageBoxA gives 0, as Win32's does when it fails.
#include <cstdio>
#include <string>

#include "window/sdl/box_window.h"
#include "window/sdl/layer.h"

using namespace sdl_layer;

namespace {

struct Box {
    BoxWindow window;
    const char* caption;
    const char* text;
    UINT type;
    SDL_Window* owner;
    std::string error;  // why it could not be opened
};

bool OpenBox(void* box) {
    Box& b = *static_cast<Box*>(box);
    if (!OpenBoxWindow(b.window, b.caption, b.text, b.type, b.owner, b.error)) return false;
    // The box is the layer's to point at, whatever the display count says.
    SDL_ShowCursor(SDL_ENABLE);
    return true;
}

// The box's answer, or a short pause before the loop pumps SDL's events again. The
// first pause of the first box, the start-up question, loads the GL library, which the
// window after it needs: the question shows without waiting for it, and the user's
// answer comes later than the load ends.
//
// NOTE: SDL_WaitEventTimeout wakes itself by an X event sent on a second connection to
// the newest window, the box; the server may take it after the box's destruction on the
// first, and the X error ends the program (seen 1 run in 5 under load). A pause of a
// few milliseconds costs nothing a user sees.
int StepBox(void* box) {
    const int answer = static_cast<Box*>(box)->window.state.answer;
    if (answer == 0 && !HoldGlLibrary()) SDL_Delay(5);
    return answer;
}

void CloseBox(void* box) {
    CloseBoxWindow(static_cast<Box*>(box)->window);
    ApplyCursor();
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
    if (BoxButtonsOf(type).count == 0) {
        ReportOnStderr(caption, text, "style not offered");
        return 0;
    }
    Window* ownerWindow = FindWindow(owner);
    if (owner && !ownerWindow) {
        ReportOnStderr(caption, text, "no such owner window");
        return 0;
    }
    if (!EnsureVideo()) {
        ReportOnStderr(caption, text, "no video");
        return 0;
    }
    Box box{{}, caption, text, type, ownerWindow ? ownerWindow->sdl : nullptr, {}};
    const int answer = RunModalBox(owner, BoxSteps{OpenBox, StepBox, CloseBox}, &box);
    if (answer == 0) ReportOnStderr(caption, text, box.error);
    return answer;
}
