// Reports what Windows itself knows of the visible top-level windows, as one JSON
// object a line: title, class, styles, outer and client rectangles in screen
// coordinates, and the texts of child controls (a message box's text and buttons).
// The last line gives the display's current mode. Run in the same Wine prefix as
// the program under test; X alone shows neither styles nor a box's text.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Json(const char* text) {
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p);
        } else if (*p < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", *p);
            out += escaped;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

std::string Rect(const RECT& r) {
    char text[64];
    std::snprintf(text, sizeof text, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right, r.bottom);
    return text;
}

BOOL CALLBACK AddChildText(HWND child, LPARAM list) {
    char text[1024] = "";
    GetWindowTextA(child, text, sizeof text);
    std::string& out = *reinterpret_cast<std::string*>(list);
    if (out.size() > 1) out += ", ";
    out += Json(text);
    return TRUE;
}

BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (!IsWindowVisible(window) || process == GetCurrentProcessId()) return TRUE;
    char title[512] = "", className[256] = "";
    GetWindowTextA(window, title, sizeof title);
    GetClassNameA(window, className, sizeof className);
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&client, origin.x, origin.y);
    std::string texts = "[";
    EnumChildWindows(window, AddChildText, reinterpret_cast<LPARAM>(&texts));
    texts += "]";
    std::printf(
        "{\"title\": %s, \"class\": %s, \"style\": %lu, \"exstyle\": %lu, \"window\": %s, "
        "\"client\": %s, \"foreground\": %s, \"texts\": %s}\n",
        Json(title).c_str(), Json(className).c_str(),
        static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
        static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)), Rect(outer).c_str(),
        Rect(client).c_str(), GetForegroundWindow() == window ? "true" : "false", texts.c_str());
    return TRUE;
}

}  // namespace

int main() {
    EnumWindows(PrintWindow, 0);
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    std::printf("{\"display\": [%lu, %lu, %lu]}\n", static_cast<unsigned long>(mode.dmPelsWidth),
                static_cast<unsigned long>(mode.dmPelsHeight),
                static_cast<unsigned long>(mode.dmBitsPerPel));
    std::fflush(stdout);
    return 0;
}
