/*
 * Computes message parameters and pixel-format matches from the arguments alone, so calls share no
 * state and need no order. A keystroke is first sorted into a system or ordinary key message, then
 * its details are packed into lParam. The size and activation helpers pack two 16-bit halves for
 * the messages core.cpp delivers, and CanServe settles ChoosePixelFormat's answer.
 */
#include "window/win32_core/rules.h"

namespace win32_core {
namespace {

// lParam of a key message, as Win32 packs it; every stroke counts once.
LPARAM KeyLParam(const KeyStroke& stroke, bool altContext) {
    // Scan code 0x1E gives 0x001E0001 when first pressed, 0x401E0001 when repeated and 0xC01E0001
    // when released.
    uint32_t value = 1;  // the repeat count
    value |= uint32_t{stroke.scanCode} << 16;
    if (stroke.extended) value |= 1u << 24;
    if (altContext) value |= 1u << 29;
    if (stroke.keyUp || stroke.repeat) value |= 1u << 30;  // the key was down before
    if (stroke.keyUp) value |= 1u << 31;
    return static_cast<LPARAM>(value);
}

}  // namespace

// 800 by 600 gives 0x02580320: width in the low word, height in the high.
LPARAM SizeLParam(int clientWidth, int clientHeight) { return MAKELONG(clientWidth, clientHeight); }

WPARAM ActivateWParam(WORD state, bool minimized) {
    return static_cast<WPARAM>(MAKELONG(state, minimized ? 1 : 0));
}

KeyMessage KeyMessageOf(const KeyStroke& stroke) {
    const UINT key = stroke.virtualKey;
    // Message 0 tells the caller that the stroke makes no message.
    if (key == 0) return {0, 0, 0};
    // Ctrl keeps a stroke ordinary even with Alt held. F10 alone is a system key, but without the
    // Alt bit in lParam.
    const bool system = !stroke.ctrl && (stroke.alt || key == VK_MENU || key == VK_F10);
    const UINT message = system ? (stroke.keyUp ? WM_SYSKEYUP : WM_SYSKEYDOWN)
                                : (stroke.keyUp ? WM_KEYUP : WM_KEYDOWN);
    return {message, key, KeyLParam(stroke, system && stroke.alt)};
}

bool CanServe(const PIXELFORMATDESCRIPTOR& request, const OfferedFormat& format) {
    constexpr DWORD kRequired = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    constexpr DWORD kServable = kRequired | PFD_DOUBLEBUFFER;
    if ((request.dwFlags & kRequired) != kRequired || (request.dwFlags & ~kServable)) return false;
    if (request.iPixelType != PFD_TYPE_RGBA || request.iLayerType != PFD_MAIN_PLANE) return false;
    // Depths are minimums: a 24-bit request fits a 32-bit format, not the reverse.
    if (request.cColorBits > format.colorBits || request.cDepthBits > format.depthBits)
        return false;
    return request.cAlphaBits == 0 && request.cAccumBits == 0 && request.cAccumRedBits == 0 &&
           request.cAccumGreenBits == 0 && request.cAccumBlueBits == 0 &&
           request.cAccumAlphaBits == 0 && request.cStencilBits == 0 && request.cAuxBuffers == 0;
}

}  // namespace win32_core
