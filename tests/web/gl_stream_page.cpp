// The recording GL stand-in in place of the web layer's GL: the page runs the program on
// the web layer as usual, and the test reads every GL call so far, one a line.
#include <emscripten.h>

#include <sstream>
#include <string>

#include "support/gl/gl_recorder.h"

extern "C" EMSCRIPTEN_KEEPALIVE const char* RecordedGlCalls() {
    static std::string text;
    std::ostringstream out;
    for (const GlCall& call : gl_recorder::Calls()) {
        PrintTo(call, &out);
        out << '\n';
    }
    text = out.str();
    return text.c_str();
}
