// SDL key events as Win32 key messages: virtual-key codes, message kinds and lParam.
#include <gtest/gtest.h>

#include "window/sdl/keys.h"

namespace {

using sdl_layer::KeyMessage;
using sdl_layer::KeyMessageOf;

// One row of the table: the fields of an SDL key event, then the three fields of the Win32 message
// it must become. A new row needs both halves, and its name is what a failure prints.
struct KeyCase {
    const char* name;
    Uint32 type;
    // The key's physical place. It supplies the scan code in lParam, and the virtual key too where
    // the keycode is no Latin letter: 0x0430 on the F key gives 'F'.
    SDL_Scancode scancode;
    // What the layout makes of the key. For Latin letters it outranks the place: SDLK_a on the Q
    // key gives 'A', while lParam keeps Q's scan code 0x10.
    SDL_Keycode keycode;
    // The modifiers as the event itself carries them. Alt's own release comes with KMOD_NONE, so
    // bit 29 is clear there (0xC0380001), while its press has it set (0x20380001). Control
    // together with Alt cancels the system key: plain WM_KEYDOWN and no bit 29.
    Uint16 modifiers;
    bool repeat;
    UINT message;
    WPARAM virtualKey;
    // Low word 1 is the repeat count, bits 16 to 23 the scan code, bit 24 the extended flag, and
    // the top bits Alt (29), down before (30) and released (31). Thus 0xC1500001 is scan code
    // 0x50, extended, down before and now released. The up arrow and keypad 8 without Num Lock
    // share VK_UP and scan code 0x48; only bit 24 tells 0x01480001 from 0x00480001.
    uint32_t lParam;
};

constexpr Uint32 kDown = SDL_KEYDOWN;
constexpr Uint32 kUp = SDL_KEYUP;

// clang-format off
const KeyCase kKeyCases[] = {
    // Letters are the capitals' codes; the layout decides which letter a key is.
    {"a", kDown, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, false, WM_KEYDOWN, 'A', 0x001E0001},
    {"z released", kUp, SDL_SCANCODE_Z, SDLK_z, KMOD_NONE, false, WM_KEYUP, 'Z', 0xC02C0001},
    {"d", kDown, SDL_SCANCODE_D, SDLK_d, KMOD_NONE, false, WM_KEYDOWN, 'D', 0x00200001},
    {"n", kDown, SDL_SCANCODE_N, SDLK_n, KMOD_NONE, false, WM_KEYDOWN, 'N', 0x00310001},
    {"shifted a", kDown, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, false, WM_KEYDOWN, 'A', 0x001E0001},
    {"a on an AZERTY layout", kDown, SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, false, WM_KEYDOWN, 'A', 0x00100001},
    {"non-Latin layout: by place", kDown, SDL_SCANCODE_F, 0x0430, KMOD_NONE, false, WM_KEYDOWN, 'F', 0x00210001},
    // Digits by their place in the number row, whatever the layout prints on them.
    {"0", kDown, SDL_SCANCODE_0, SDLK_0, KMOD_NONE, false, WM_KEYDOWN, '0', 0x000B0001},
    {"5", kDown, SDL_SCANCODE_5, SDLK_5, KMOD_NONE, false, WM_KEYDOWN, '5', 0x00060001},
    {"1 on an AZERTY layout", kDown, SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_NONE, false, WM_KEYDOWN, '1', 0x00020001},
    // Arrows and the navigation block are extended keys.
    {"left", kDown, SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, false, WM_KEYDOWN, VK_LEFT, 0x014B0001},
    {"up", kDown, SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, false, WM_KEYDOWN, VK_UP, 0x01480001},
    {"right", kDown, SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, false, WM_KEYDOWN, VK_RIGHT, 0x014D0001},
    {"down released", kUp, SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, false, WM_KEYUP, VK_DOWN, 0xC1500001},
    {"home", kDown, SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, false, WM_KEYDOWN, VK_HOME, 0x01470001},
    {"end", kDown, SDL_SCANCODE_END, SDLK_END, KMOD_NONE, false, WM_KEYDOWN, VK_END, 0x014F0001},
    {"page up", kDown, SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, false, WM_KEYDOWN, VK_PRIOR, 0x01490001},
    {"page down", kDown, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, false, WM_KEYDOWN, VK_NEXT, 0x01510001},
    {"insert", kDown, SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, false, WM_KEYDOWN, VK_INSERT, 0x01520001},
    {"delete", kDown, SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, false, WM_KEYDOWN, VK_DELETE, 0x01530001},
    // Function keys: F11 and F12 have scan codes apart from the others.
    {"F1", kDown, SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, false, WM_KEYDOWN, VK_F1, 0x003B0001},
    {"F1 released", kUp, SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, false, WM_KEYUP, VK_F1, 0xC03B0001},
    {"F5", kDown, SDL_SCANCODE_F5, SDLK_F5, KMOD_NONE, false, WM_KEYDOWN, 0x74, 0x003F0001},
    {"F11", kDown, SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, false, WM_KEYDOWN, 0x7A, 0x00570001},
    {"F12", kDown, SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, false, WM_KEYDOWN, VK_F12, 0x00580001},
    {"escape", kDown, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, false, WM_KEYDOWN, VK_ESCAPE, 0x00010001},
    {"return", kDown, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, false, WM_KEYDOWN, VK_RETURN, 0x001C0001},
    {"space", kDown, SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, false, WM_KEYDOWN, VK_SPACE, 0x00390001},
    {"tab", kDown, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, false, WM_KEYDOWN, VK_TAB, 0x000F0001},
    {"backspace", kDown, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, false, WM_KEYDOWN, VK_BACK, 0x000E0001},
    {"caps lock remapped to escape", kDown, SDL_SCANCODE_CAPSLOCK, SDLK_ESCAPE, KMOD_NONE, false, WM_KEYDOWN, VK_ESCAPE, 0x003A0001},
    {"semicolon", kDown, SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_1, 0x00270001},
    // Shift and Control are reported as the generic keys, told apart by scan code.
    {"left shift", kDown, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, false, WM_KEYDOWN, VK_SHIFT, 0x002A0001},
    {"right shift", kDown, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, false, WM_KEYDOWN, VK_SHIFT, 0x00360001},
    {"left control", kDown, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, false, WM_KEYDOWN, VK_CONTROL, 0x001D0001},
    {"right control", kDown, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, false, WM_KEYDOWN, VK_CONTROL, 0x011D0001},
    // The keypad: Enter is VK_RETURN with the extended bit; digits follow Num Lock.
    {"keypad enter", kDown, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, false, WM_KEYDOWN, VK_RETURN, 0x011C0001},
    {"keypad 8, num lock on", kDown, SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, false, WM_KEYDOWN, VK_NUMPAD0 + 8, 0x00480001},
    {"keypad 8, num lock off", kDown, SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, false, WM_KEYDOWN, VK_UP, 0x00480001},
    {"keypad 0, num lock on", kDown, SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, false, WM_KEYDOWN, VK_NUMPAD0, 0x00520001},
    {"keypad 5, num lock off", kDown, SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, false, WM_KEYDOWN, VK_CLEAR, 0x004C0001},
    {"keypad point, num lock off", kDown, SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, false, WM_KEYDOWN, VK_DELETE, 0x00530001},
    {"keypad point, num lock on", kDown, SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, false, WM_KEYDOWN, VK_DECIMAL, 0x00530001},
    {"keypad divide", kDown, SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NONE, false, WM_KEYDOWN, VK_DIVIDE, 0x01350001},
    {"keypad plus", kDown, SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, false, WM_KEYDOWN, VK_ADD, 0x004E0001},
    // System keys: F10, Alt itself and keys pressed with Alt; bit 29 says Alt is down.
    {"F10", kDown, SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, false, WM_SYSKEYDOWN, VK_F10, 0x00440001},
    {"F10 released", kUp, SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, false, WM_SYSKEYUP, VK_F10, 0xC0440001},
    {"alt", kDown, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, false, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
    {"alt released", kUp, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE, false, WM_SYSKEYUP, VK_MENU, 0xC0380001},
    {"right alt", kDown, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, false, WM_SYSKEYDOWN, VK_MENU, 0x21380001},
    {"alt+x", kDown, SDL_SCANCODE_X, SDLK_x, KMOD_LALT, false, WM_SYSKEYDOWN, 'X', 0x202D0001},
    {"alt+x, x released", kUp, SDL_SCANCODE_X, SDLK_x, KMOD_LALT, false, WM_SYSKEYUP, 'X', 0xE02D0001},
    {"alt+F4", kDown, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, false, WM_SYSKEYDOWN, VK_F4, 0x203E0001},
    {"alt+up", kDown, SDL_SCANCODE_UP, SDLK_UP, KMOD_RALT, false, WM_SYSKEYDOWN, VK_UP, 0x21480001},
    {"ctrl+alt+x is AltGr, no system key", kDown, SDL_SCANCODE_X, SDLK_x, KMOD_LCTRL | KMOD_LALT, false, WM_KEYDOWN, 'X', 0x002D0001},
    {"ctrl+c", kDown, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, false, WM_KEYDOWN, 'C', 0x002E0001},
    // Auto-repeat: further key-downs with bit 30, the key was already down.
    {"up repeated", kDown, SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, true, WM_KEYDOWN, VK_UP, 0x41480001},
    {"F1 repeated", kDown, SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, true, WM_KEYDOWN, VK_F1, 0x403B0001},
    {"alt+x repeated", kDown, SDL_SCANCODE_X, SDLK_x, KMOD_LALT, true, WM_SYSKEYDOWN, 'X', 0x602D0001},
};
// clang-format on

SDL_KeyboardEvent EventOf(const KeyCase& c) {
    // Zeroed first, so fields the table doesn't cover, such as the timestamp and window ID, are
    // the same for every row.
    SDL_KeyboardEvent event{};
    event.type = c.type;
    // Kept in step with the type, as in the events SDL sends.
    event.state = c.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.repeat = c.repeat ? 1 : 0;
    event.keysym.scancode = c.scancode;
    event.keysym.sym = c.keycode;
    event.keysym.mod = c.modifiers;
    return event;
}

// Passes no layout letter, so the virtual key here rests on SDL's event alone; the next test
// covers the letter. The checks are EXPECT, so one wrong field doesn't hide the others or the
// remaining rows.
TEST(KeyTranslation, MessageVirtualKeyAndLParamAsWin32) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        KeyMessage message = KeyMessageOf(EventOf(c));
        EXPECT_EQ(message.message, c.message);
        EXPECT_EQ(message.wParam, c.virtualKey);
        // LPARAM is signed, so a release, which has bit 31 set, could otherwise compare as a
        // negative number. The cast keeps the low 32 bits.
        EXPECT_EQ(static_cast<uint32_t>(message.lParam), c.lParam);
    }
}

// The letter the window system says a key types in the layout in use, where SDL's keycode
// still has the layout it read the keymap in.
TEST(KeyTranslation, TheLetterOfTheLayoutInUseIsTheVirtualKey) {
    // A letter of 0 means that the window system named none, and then SDL's keycode decides.
    struct LayoutCase {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        UINT letter;
        UINT expected;
    };
    // A given letter wins even over a key that SDL takes for punctuation: the semicolon key,
    // VK_OEM_1 in the table above, becomes 'S'. It doesn't win over the keypad: 'A' is ignored for
    // keypad 1, which is VK_END because the event has no Num Lock modifier.
    const LayoutCase cases[] = {
        {"l where SDL read the keymap, n in use", SDL_SCANCODE_L, SDLK_l, 'N', 'N'},
        {"a semicolon where SDL read it, s in use", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 'S',
         'S'},
        {"no letter in use: SDL's", SDL_SCANCODE_Q, SDLK_q, 0, 'Q'},
        {"a keypad digit stays one", SDL_SCANCODE_KP_1, SDLK_KP_1, 'A', VK_END},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_KeyboardEvent event{};
        event.type = SDL_KEYDOWN;
        event.keysym.scancode = c.scancode;
        event.keysym.sym = c.keycode;
        // Only the virtual key is compared, since the letter is what varies here.
        EXPECT_EQ(KeyMessageOf(event, c.letter).wParam, c.expected);
    }
}

// Message number 0 stands for "no message", so code that uses KeyMessageOf has to test for it
// before passing anything on.
TEST(KeyTranslation, KeysWithoutVirtualKeyMakeNoMessage) {
    for (SDL_Scancode scancode : {SDL_SCANCODE_AUDIOPLAY, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_F20}) {
        SCOPED_TRACE(scancode);
        SDL_KeyboardEvent event{};
        event.type = SDL_KEYDOWN;
        event.keysym.scancode = scancode;
        // The macro sets SDL's scancode bit in the keycode, so it can't be mistaken for a
        // character.
        event.keysym.sym = SDL_SCANCODE_TO_KEYCODE(scancode);
        EXPECT_EQ(KeyMessageOf(event).message, 0u);
    }
}

// Calls VirtualKeyOf directly, without building a message, and covers F1 to F12 as well as the
// letters and digits. Adding an index works because SDL's scancodes and keycodes for a to z run in
// unbroken order.
TEST(KeyTranslation, EveryLetterAndDigitKeyHasItsCode) {
    for (int i = 0; i < 26; ++i) {
        SDL_Keysym key{};
        key.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
        key.sym = SDLK_a + i;
        EXPECT_EQ(sdl_layer::VirtualKeyOf(key), static_cast<UINT>('A' + i));
    }
    for (int i = 0; i < 10; ++i) {  // SDL orders the row 1 .. 9, 0
        SDL_Keysym key{};
        key.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i);
        // The last step needs its own case: SDL_SCANCODE_1 + 9 is the 0 key, but SDLK_1 + 9 would
        // be the character after '9', a colon.
        key.sym = i == 9 ? SDLK_0 : SDLK_1 + i;
        EXPECT_EQ(sdl_layer::VirtualKeyOf(key), static_cast<UINT>(i == 9 ? '0' : '1' + i));
    }
    // SDL numbers F1 to F12 in one run and F13 onwards elsewhere, so raising this limit would
    // reach other keys. The virtual keys run on too: index 4 is F5, 0x70 + 4 = 0x74, as in the
    // table.
    for (int i = 0; i < 12; ++i) {
        SDL_Keysym key{};
        key.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i);
        key.sym = SDL_SCANCODE_TO_KEYCODE(key.scancode);
        EXPECT_EQ(sdl_layer::VirtualKeyOf(key), static_cast<UINT>(VK_F1 + i));
    }
}

}  // namespace
