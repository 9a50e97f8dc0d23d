// The GL call stream of a walk: WinMain on the fake platform answering No, 50 frames
// walking forward, 45 turning right, 20 walking back while turning left, a frame at night,
// then a close; one call a line, every float to the digits that tell it apart. The cross
// builds' stream must be the amd64 build's, byte for byte (tests/cross/test_cross_arch.py):
// the stepped camera and the geometry's loops round each float as stored, or it is not.
// Run from the folder that holds pic/.
#include <iostream>

#include "support/fake_platform.h"
#include "support/gl/gl_recorder.h"

namespace {

void Hold(WPARAM key, int frames) {
    fake_platform::QueueMessage(WM_KEYDOWN, key);
    fake_platform::QueueIdle(frames);
    fake_platform::QueueMessage(WM_KEYUP, key);
}

}  // namespace

int main() {
    fake_platform::Reset();
    gl_recorder::Reset();
    fake_platform::QueueBoxAnswer(IDNO);
    Hold(VK_UP, 50);
    Hold(VK_RIGHT, 45);
    fake_platform::QueueMessage(WM_KEYDOWN, VK_LEFT);
    Hold(VK_DOWN, 20);
    fake_platform::QueueMessage(WM_KEYUP, VK_LEFT);
    Hold('N', 1);
    fake_platform::QueueMessage(WM_CLOSE);
    char commandLine[] = "";
    WinMain(nullptr, nullptr, commandLine, SW_SHOW);
    for (const GlCall& call : gl_recorder::Calls()) {
        PrintTo(call, &std::cout);
        std::cout << '\n';
    }
    return fake_platform::GuardTripped() ? 1 : 0;
}
