#include "support/fake_platform.h"

#include <deque>

namespace {

std::vector<fake_platform::Box> boxes;
std::deque<int> boxAnswers;
HWND focusWindow = nullptr;

}  // namespace

namespace fake_platform {

std::vector<Box>& Boxes() { return boxes; }
void QueueBoxAnswer(int answer) { boxAnswers.push_back(answer); }
void SetFocusWindow(HWND window) { focusWindow = window; }

void Reset() {
    boxes.clear();
    boxAnswers.clear();
    focusWindow = nullptr;
}

}  // namespace fake_platform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    boxes.push_back({owner, text ? text : "", caption ? caption : "", type});
    if (!boxAnswers.empty()) {
        const int answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    }
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

HWND GetFocus(void) { return focusWindow; }
