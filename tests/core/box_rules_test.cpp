// How a message box answers keys, clicks and the window's close, as Win32's MessageBoxA
// does: pure rules, no display. Each row is what a user does to a fresh box, in order.
#include <gtest/gtest.h>

#include <vector>

#include "window/win32_core/boxes.h"

namespace {

using namespace win32_core;

// Replays scripted user input against the box rules and checks what each script leaves behind. The
// style picks a button set through BoxButtonsOf, and Play hands that set and one BoxState to the
// key, mouse and close rules in turn. The state carries over from act to act within a row, so the
// order of acts is part of each case, but no row sees the state of another. A second test checks
// the button sets themselves, on which the rows' focus numbers and answers rest.
enum Kind { Down, ShiftDown, Up, Click, MouseDown, MouseUp, Close };

struct Act {
    Kind kind;
    // Close ignores this field, so its rows put 0 here.
    UINT key;  // the virtual key, or the button for the mouse (-1: beside the buttons)
};

// The two expectations are independent: pressing N answers IDNO with focus still 0, while a click
// on No gives the same answer and moves focus to 1.
struct BoxCase {
    const char* name;
    UINT type;
    std::vector<Act> acts;
    int answer;  // 0: still open
    // The index of the focused button counted from the left, not its id: in a Yes/No box 0 is Yes
    // and 1 is No.
    int focus;
};

// Plays every act even after one has answered. The row N, Y, Return depends on this: N sets IDNO,
// and the two later keys must leave it alone.
int Play(const BoxCase& c, BoxState& state) {
    const BoxButtons buttons = BoxButtonsOf(c.type);
    for (const Act& act : c.acts) {
        // Turns kNone back into -1 for the mouse rules. Key acts compute it too but pass act.key
        // itself.
        const int button = static_cast<int>(act.key);
        switch (act.kind) {
            case Down: BoxKeyDown(buttons, state, act.key, false); break;
            case ShiftDown: BoxKeyDown(buttons, state, act.key, true); break;
            // Releases need their own act because Space answers on the way up: Right, Space down,
            // Space up gives IDNO, yet with a Tab between down and up it gives nothing.
            case Up: BoxKeyUp(buttons, state, act.key); break;
            case MouseDown: BoxMouseDown(state, button); break;
            case MouseUp: BoxMouseUp(buttons, state, button); break;
            // Both halves land on the same button, which is what makes a press. Rows that press
            // and release in different places spell out MouseDown and MouseUp instead.
            case Click:
                BoxMouseDown(state, button);
                BoxMouseUp(buttons, state, button);
                break;
            case Close: BoxClose(buttons, state); break;
        }
    }
    return state.answer;
}

constexpr UINT kQuestion = MB_YESNO | MB_ICONQUESTION;  // the start-up question
constexpr UINT kNote = MB_OK;                           // the loader's box
// The cast is needed because a plain -1 in a braced Act would be a narrowing conversion to UINT,
// which does not compile.
constexpr UINT kNone = static_cast<UINT>(-1);

// clang-format off
const BoxCase kCases[] = {
    {"Return takes the first button, the default",  kQuestion, {{Down, VK_RETURN}}, IDYES, 0},
    {"Y presses Yes",                               kQuestion, {{Down, 'Y'}}, IDYES, 0},
    {"N presses No, wherever the focus is",         kQuestion, {{Down, 'N'}}, IDNO, 0},
    {"Tab moves to No; Return presses it",          kQuestion, {{Down, VK_TAB}, {Down, VK_RETURN}}, IDNO, 1},
    {"Tab goes round to Yes again",                 kQuestion, {{Down, VK_TAB}, {Down, VK_TAB}, {Down, VK_RETURN}}, IDYES, 0},
    {"Shift+Tab goes backwards, round to No",       kQuestion, {{ShiftDown, VK_TAB}}, 0, 1},
    {"Right and Down move forwards",                kQuestion, {{Down, VK_RIGHT}, {Down, VK_DOWN}}, 0, 0},
    {"Left and Up move backwards",                  kQuestion, {{Down, VK_LEFT}}, 0, 1},
    {"Up moves backwards",                          kQuestion, {{Down, VK_TAB}, {Down, VK_UP}}, 0, 0},
    {"Space presses the focused button on release", kQuestion, {{Down, VK_RIGHT}, {Down, VK_SPACE}, {Up, VK_SPACE}}, IDNO, 1},
    {"Space held is not yet a press",               kQuestion, {{Down, VK_SPACE}}, 0, 0},
    {"Space released after the focus moved: none",  kQuestion, {{Down, VK_SPACE}, {Down, VK_TAB}, {Up, VK_SPACE}}, 0, 1},
    {"a release of Space pressed elsewhere: none",  kQuestion, {{Up, VK_SPACE}}, 0, 0},
    {"Escape does nothing without Cancel",          kQuestion, {{Down, VK_ESCAPE}}, 0, 0},
    {"the close does nothing without Cancel",       kQuestion, {{Close, 0}}, 0, 0},
    {"other keys do nothing",                       kQuestion, {{Down, 'O'}, {Down, VK_F1}, {Down, 'A'}}, 0, 0},
    {"a click on No",                               kQuestion, {{Click, 1}}, IDNO, 1},
    {"a click on Yes",                              kQuestion, {{Click, 0}}, IDYES, 0},
    {"down on Yes, up on No: none",                 kQuestion, {{MouseDown, 0}, {MouseUp, 1}}, 0, 0},
    {"down beside the buttons, up on No: none",     kQuestion, {{MouseDown, kNone}, {MouseUp, 1}}, 0, 0},
    {"the first answer stays",                      kQuestion, {{Down, 'N'}, {Down, 'Y'}, {Down, VK_RETURN}}, IDNO, 0},
    {"OK: Return",                                  kNote, {{Down, VK_RETURN}}, IDOK, 0},
    {"OK: Space, on release",                       kNote, {{Down, VK_SPACE}, {Up, VK_SPACE}}, IDOK, 0},
    {"OK: Escape answers OK",                       kNote, {{Down, VK_ESCAPE}}, IDOK, 0},
    {"OK: the close answers OK",                    kNote, {{Close, 0}}, IDOK, 0},
    {"OK: Tab and the arrows stay on OK",           kNote, {{Down, VK_TAB}, {Down, VK_LEFT}, {Down, VK_DOWN}}, 0, 0},
    {"OK: Y and N are no letters of it",            kNote, {{Down, 'Y'}, {Down, 'N'}, {Down, 'O'}}, 0, 0},
    {"OK: a click",                                 kNote, {{Click, 0}}, IDOK, 0},
};
// clang-format on

TEST(BoxRules, KeysClicksAndCloseAnswerAsWin32) {
    for (const BoxCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each row starts with an unanswered box and focus on
        // button 0.
        BoxState state;
        EXPECT_EQ(Play(c, state), c.answer);
        EXPECT_EQ(state.focus, c.focus);
    }
}

TEST(BoxRules, ButtonSetsOfTheStyles) {
    // The icon bits share the type value with the button style, so they must be masked off before
    // the set is chosen.
    const BoxButtons yesNo = BoxButtonsOf(MB_YESNO | MB_ICONEXCLAMATION);
    // ASSERT rather than EXPECT: with a wrong count the test ends here, before it indexes the
    // buttons.
    ASSERT_EQ(yesNo.count, 2);
    EXPECT_EQ(yesNo.buttons[0].id, IDYES);
    EXPECT_STREQ(yesNo.buttons[0].label, "Yes");  // left of No
    EXPECT_EQ(yesNo.buttons[1].id, IDNO);
    // 0 means there is nothing to cancel with, so Escape and the close leave a Yes/No box open. A
    // box with only OK has IDOK here, and both answer it.
    EXPECT_EQ(yesNo.cancelAnswer, 0);
    const BoxButtons ok = BoxButtonsOf(MB_OK | MB_ICONSTOP);
    ASSERT_EQ(ok.count, 1);
    EXPECT_EQ(ok.buttons[0].id, IDOK);
    EXPECT_EQ(ok.cancelAnswer, IDOK);
    // These are the styles around MB_OK (0) and MB_YESNO (4). A count of 0 is how BoxButtonsOf
    // reports a style it has no buttons for.
    for (UINT type : {1u, 2u, 3u, 5u, 6u}) {  // OK/Cancel, Abort/Retry/Ignore, ...
        SCOPED_TRACE(type);
        EXPECT_EQ(BoxButtonsOf(type).count, 0);
    }
}

}  // namespace
