// The desktop's GL call stream of the start and the first two frames: WinMain on the fake
// platform answering No, two idle passes, then a close; one call a line, as the web
// build's recording page prints them (tests/web/gl_stream_page.cpp). Run from the folder
// that holds pic/.
#include <iostream>

#include "support/fake_platform.h"
#include "support/gl/gl_recorder.h"

int main() {
    fake_platform::Reset();
    gl_recorder::Reset();
    fake_platform::QueueBoxAnswer(IDNO);
    fake_platform::QueueIdle(2);
    fake_platform::QueueMessage(WM_CLOSE);
    char commandLine[] = "";
    WinMain(nullptr, nullptr, commandLine, SW_SHOW);
    for (const GlCall& call : gl_recorder::Calls()) {
        PrintTo(call, &std::cout);
        std::cout << '\n';
    }
    return fake_platform::GuardTripped() ? 1 : 0;
}
