// The contract's hooks on the SDL layer. The suite runs on SDL's offscreen video driver,
// which needs no display; the user's close request is the event SDL reports for it, and
// the user's answer is the key press SDL reports in the box once it is on screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include "contract/win32_contract.h"
#include "window/sdl/box_window.h"
#include "window/sdl/layer.h"

namespace {

int nextAnswer = IDOK;

// The key that presses the button: its letter, or Return for OK.
void PressAnswer(const sdl_layer::BoxWindow& box) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = box.sdlId;
    event.key.state = SDL_PRESSED;
    const bool letter = nextAnswer == IDYES || nextAnswer == IDNO;
    event.key.keysym.scancode = !letter               ? SDL_SCANCODE_RETURN
                                : nextAnswer == IDYES ? SDL_SCANCODE_Y
                                                      : SDL_SCANCODE_N;
    event.key.keysym.sym = !letter ? SDLK_RETURN : nextAnswer == IDYES ? SDLK_y : SDLK_n;
    SDL_PushEvent(&event);
    nextAnswer = IDOK;
}

}  // namespace

namespace contract {

void ResetPlatform() {
    sdl_layer::ResetLayer();
    sdl_layer::boxShown = PressAnswer;
    nextAnswer = IDOK;
}

void UserClosesWindow(HWND window) {
    const sdl_layer::Window* record = sdl_layer::FindWindow(window);
    ASSERT_NE(record, nullptr);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = record->sdlId;
    SDL_PushEvent(&event);
}

void AnswerNextBox(int button) { nextAnswer = button; }

}  // namespace contract
