// The contract's hooks on the SDL layer. The suite runs on SDL's offscreen video driver,
// which needs no display; the user's close request is the event SDL reports for it, and
// the user's answer comes from a box presenter of the test's own.
#include <SDL.h>
#include <gtest/gtest.h>

#include "contract/win32_contract.h"
#include "window/sdl/layer.h"

namespace {

int nextAnswer = IDOK;

int AnswerBox(const SDL_MessageBoxData*, int* button) {
    *button = nextAnswer;
    nextAnswer = IDOK;
    return 0;
}

}  // namespace

namespace contract {

void ResetPlatform() {
    sdl_layer::ResetLayer();
    sdl_layer::presentMessageBox = AnswerBox;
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
