/*
 * Turns an SDL key event into the values a Win32 key message is made of. KeyMessageOf takes the
 * scan code from the key's position through a constant table, and the virtual key from
 * VirtualKeyOf, which asks the keyboard layout first and falls back on the same table. Both then
 * go, with the direction, repeat, Alt and Ctrl flags, to the core's function of the same name.
 * Nothing is remembered between calls, so whether a key was already down must be right in the
 * event handed in.
 */
#include "window/sdl/keys.h"

namespace sdl_layer {
namespace {

// One physical key. Several rows may share a code (both backslash positions give 0x2B), but each
// scancode has a single row, so the order of rows does not matter.
struct KeyEntry {
    SDL_Scancode scancode;
    BYTE code;
    // Tells apart keys that share a code: 0x47 is keypad 7 without it and Home with it, 0x45 is
    // Pause without it and Num Lock with it.
    bool extended;
    // The virtual key of this position, used when the layout does not settle it. The rows holding
    // 0 are the keypad's digits and point, whose virtual key depends on Num Lock.
    UINT virtualKey;  // 0: decided elsewhere (letters, digits, keypad)
};

// clang-format off
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_A, 0x1E, false, 'A'}, {SDL_SCANCODE_B, 0x30, false, 'B'},
    {SDL_SCANCODE_C, 0x2E, false, 'C'}, {SDL_SCANCODE_D, 0x20, false, 'D'},
    {SDL_SCANCODE_E, 0x12, false, 'E'}, {SDL_SCANCODE_F, 0x21, false, 'F'},
    {SDL_SCANCODE_G, 0x22, false, 'G'}, {SDL_SCANCODE_H, 0x23, false, 'H'},
    {SDL_SCANCODE_I, 0x17, false, 'I'}, {SDL_SCANCODE_J, 0x24, false, 'J'},
    {SDL_SCANCODE_K, 0x25, false, 'K'}, {SDL_SCANCODE_L, 0x26, false, 'L'},
    {SDL_SCANCODE_M, 0x32, false, 'M'}, {SDL_SCANCODE_N, 0x31, false, 'N'},
    {SDL_SCANCODE_O, 0x18, false, 'O'}, {SDL_SCANCODE_P, 0x19, false, 'P'},
    {SDL_SCANCODE_Q, 0x10, false, 'Q'}, {SDL_SCANCODE_R, 0x13, false, 'R'},
    {SDL_SCANCODE_S, 0x1F, false, 'S'}, {SDL_SCANCODE_T, 0x14, false, 'T'},
    {SDL_SCANCODE_U, 0x16, false, 'U'}, {SDL_SCANCODE_V, 0x2F, false, 'V'},
    {SDL_SCANCODE_W, 0x11, false, 'W'}, {SDL_SCANCODE_X, 0x2D, false, 'X'},
    {SDL_SCANCODE_Y, 0x15, false, 'Y'}, {SDL_SCANCODE_Z, 0x2C, false, 'Z'},
    {SDL_SCANCODE_1, 0x02, false, '1'}, {SDL_SCANCODE_2, 0x03, false, '2'},
    {SDL_SCANCODE_3, 0x04, false, '3'}, {SDL_SCANCODE_4, 0x05, false, '4'},
    {SDL_SCANCODE_5, 0x06, false, '5'}, {SDL_SCANCODE_6, 0x07, false, '6'},
    {SDL_SCANCODE_7, 0x08, false, '7'}, {SDL_SCANCODE_8, 0x09, false, '8'},
    {SDL_SCANCODE_9, 0x0A, false, '9'}, {SDL_SCANCODE_0, 0x0B, false, '0'},
    {SDL_SCANCODE_RETURN, 0x1C, false, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, 0x01, false, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false, VK_BACK},
    {SDL_SCANCODE_TAB, 0x0F, false, VK_TAB},
    {SDL_SCANCODE_SPACE, 0x39, false, VK_SPACE},
    {SDL_SCANCODE_MINUS, 0x0C, false, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, 0x0D, false, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, false, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, 0x2B, false, VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, 0x27, false, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, 0x29, false, VK_OEM_3},
    {SDL_SCANCODE_COMMA, 0x33, false, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, 0x34, false, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, 0x35, false, VK_OEM_2},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false, VK_OEM_102},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false, VK_CAPITAL},
    {SDL_SCANCODE_F1, 0x3B, false, VK_F1},       {SDL_SCANCODE_F2, 0x3C, false, VK_F1 + 1},
    {SDL_SCANCODE_F3, 0x3D, false, VK_F1 + 2},   {SDL_SCANCODE_F4, 0x3E, false, VK_F1 + 3},
    {SDL_SCANCODE_F5, 0x3F, false, VK_F1 + 4},   {SDL_SCANCODE_F6, 0x40, false, VK_F1 + 5},
    {SDL_SCANCODE_F7, 0x41, false, VK_F1 + 6},   {SDL_SCANCODE_F8, 0x42, false, VK_F1 + 7},
    {SDL_SCANCODE_F9, 0x43, false, VK_F1 + 8},   {SDL_SCANCODE_F10, 0x44, false, VK_F1 + 9},
    {SDL_SCANCODE_F11, 0x57, false, VK_F1 + 10}, {SDL_SCANCODE_F12, 0x58, false, VK_F1 + 11},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, 0x45, false, VK_PAUSE},
    {SDL_SCANCODE_INSERT, 0x52, true, VK_INSERT},
    {SDL_SCANCODE_HOME, 0x47, true, VK_HOME},
    {SDL_SCANCODE_PAGEUP, 0x49, true, VK_PRIOR},
    {SDL_SCANCODE_DELETE, 0x53, true, VK_DELETE},
    {SDL_SCANCODE_END, 0x4F, true, VK_END},
    {SDL_SCANCODE_PAGEDOWN, 0x51, true, VK_NEXT},
    {SDL_SCANCODE_RIGHT, 0x4D, true, VK_RIGHT},
    {SDL_SCANCODE_LEFT, 0x4B, true, VK_LEFT},
    {SDL_SCANCODE_DOWN, 0x50, true, VK_DOWN},
    {SDL_SCANCODE_UP, 0x48, true, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, true, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true, VK_RETURN},
    {SDL_SCANCODE_KP_1, 0x4F, false, 0}, {SDL_SCANCODE_KP_2, 0x50, false, 0},
    {SDL_SCANCODE_KP_3, 0x51, false, 0}, {SDL_SCANCODE_KP_4, 0x4B, false, 0},
    {SDL_SCANCODE_KP_5, 0x4C, false, 0}, {SDL_SCANCODE_KP_6, 0x4D, false, 0},
    {SDL_SCANCODE_KP_7, 0x47, false, 0}, {SDL_SCANCODE_KP_8, 0x48, false, 0},
    {SDL_SCANCODE_KP_9, 0x49, false, 0}, {SDL_SCANCODE_KP_0, 0x52, false, 0},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false, 0},
    {SDL_SCANCODE_APPLICATION, 0x5D, true, VK_APPS},
    {SDL_SCANCODE_LCTRL, 0x1D, false, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, 0x2A, false, VK_SHIFT},
    {SDL_SCANCODE_LALT, 0x38, false, VK_MENU},
    {SDL_SCANCODE_LGUI, 0x5B, true, VK_LWIN},
    {SDL_SCANCODE_RCTRL, 0x1D, true, VK_CONTROL},
    {SDL_SCANCODE_RSHIFT, 0x36, false, VK_SHIFT},
    {SDL_SCANCODE_RALT, 0x38, true, VK_MENU},
    {SDL_SCANCODE_RGUI, 0x5C, true, VK_RWIN},
};
// clang-format on

const KeyEntry* EntryOf(SDL_Scancode scancode) {
    for (const KeyEntry& entry : kKeys)
        if (entry.scancode == scancode) return &entry;
    // A key missing from the table is an ordinary case, so callers test for null.
    return nullptr;
}

// Keypad digits and the decimal point: numbers with Num Lock on, the navigation keys
// printed beside them with it off, as Win32 reports them.
UINT KeypadVirtualKey(SDL_Scancode scancode, bool numLock) {
    // Indexed by distance from SDL_SCANCODE_KP_1, so Insert, the partner of keypad 0, comes last.
    // The scancode must have passed IsKeypadDigitOrPoint, or the index leaves the array.
    static constexpr UINT kNavigation[] = {VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,  VK_CLEAR,
                                           VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR, VK_INSERT};
    // The point follows KP_0 in SDL's numbering and would give index 10, one past the table's end,
    // so it is answered first.
    if (scancode == SDL_SCANCODE_KP_PERIOD) return numLock ? VK_DECIMAL : VK_DELETE;
    int index = scancode - SDL_SCANCODE_KP_1;  // KP_1 .. KP_9, KP_0 in SDL's order
    // KP_7 has index 6 and gives digit 7 or Home; KP_0 has index 9 and gives digit 0 or Insert.
    int digit = index == 9 ? 0 : index + 1;
    return numLock ? VK_NUMPAD0 + digit : kNavigation[index];
}

bool IsKeypadDigitOrPoint(SDL_Scancode scancode) {
    // SDL numbers these eleven keys consecutively. The keypad's operators and Enter lie just below
    // the range and keep their table entries.
    return scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD;
}

// Keycodes that are characters and name a key of their own (remapped keys included).
UINT VirtualKeyOfCharacter(SDL_Keycode keycode) {
    switch (keycode) {
        case SDLK_RETURN: return VK_RETURN;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_DELETE: return VK_DELETE;
        // Other characters, punctuation among them, are left to the key's position.
        default: return 0;
    }
}

// Win32's scan code for a key: the PC (set 1) make code and the extended-key flag.
struct ScanCode {
    BYTE code;
    bool extended;
};

// The scan code of an SDL (USB) scancode; {0, false} for keys without one.
ScanCode PcScanCode(SDL_Scancode scancode) {
    // Looked up by position, not by layout: on a French keyboard the key that types A sits at
    // SDL_SCANCODE_Q and still gives 0x10.
    const KeyEntry* entry = EntryOf(scancode);
    return entry ? ScanCode{entry->code, entry->extended} : ScanCode{0, false};
}

}  // namespace

UINT VirtualKeyOf(const SDL_Keysym& key, UINT letter) {
    // Must come first: Num Lock alone decides these keys, and their table rows hold no virtual
    // key.
    if (IsKeypadDigitOrPoint(key.scancode))
        return KeypadVirtualKey(key.scancode, key.mod & KMOD_NUM);
    // The native event's letter outranks SDL's keycode; 0 fails this test and leaves the choice to
    // SDL.
    if (letter >= 'A' && letter <= 'Z') return letter;
    // SDL's letter keycodes are lower case, virtual keys upper case: SDLK_c is two past SDLK_a and
    // gives 'C'.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) return 'A' + (key.sym - SDLK_a);
    const KeyEntry* physical = EntryOf(key.scancode);
    // The number row keeps its digits whatever the layout prints on it, as on Win32.
    if (physical && physical->virtualKey >= '0' && physical->virtualKey <= '9')
        return physical->virtualKey;
    // Asked before the position, so a Caps Lock key remapped to Escape gives VK_ESCAPE, not
    // VK_CAPITAL.
    if (UINT named = VirtualKeyOfCharacter(key.sym)) return named;
    // Keycodes of keys without a character carry the scancode of the key they name.
    if (key.sym & SDLK_SCANCODE_MASK) {
        // Clearing the mask bit leaves a scancode: SDLK_F5, 0x4000003E, becomes 0x3E,
        // SDL_SCANCODE_F5, whose row gives VK_F1 + 4.
        const KeyEntry* named = EntryOf(static_cast<SDL_Scancode>(key.sym & ~SDLK_SCANCODE_MASK));
        // A keycode naming an unlisted key, or a row with 0, falls through to the position.
        if (named && named->virtualKey) return named->virtualKey;
    }
    // Punctuation ends here: the key right of L gives VK_OEM_1 whatever the layout prints on it.
    // An unlisted key gives 0.
    return physical ? physical->virtualKey : 0;
}

KeyMessage KeyMessageOf(const SDL_KeyboardEvent& event, UINT letter) {
    // An unlisted key has scan code 0 but still yields a message, since its virtual key may be
    // known from the layout.
    const ScanCode scan = PcScanCode(event.keysym.scancode);
    // Every type but SDL_KEYUP counts as a press. The repeat flag is passed on for presses only,
    // so a release reports false whatever its event holds.
    const bool keyUp = event.type == SDL_KEYUP;
    // SDL's modifier state already includes an Alt being pressed and excludes one being
    // released, which gives Win32's context bit for Alt itself too.
    return win32_core::KeyMessageOf({VirtualKeyOf(event.keysym, letter), scan.code, scan.extended,
                                     keyUp, !keyUp && event.repeat != 0,
                                     (event.keysym.mod & KMOD_ALT) != 0,
                                     (event.keysym.mod & KMOD_CTRL) != 0});
}

}  // namespace sdl_layer
