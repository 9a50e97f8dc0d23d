// The contract's hooks on the web layer. The table runs in headless chromium on a page of
// its own (web_contract.html); the user's close request is a click on the window's close
// button, and the user's answer a click on the box's button, both as the page gets them.
#include <emscripten.h>
#include <gtest/gtest.h>

#include "contract/win32_contract.h"
#include "window/web/layer.h"

namespace contract {

void ResetPlatform() {
    web_layer::ResetLayer();
    EM_ASM({ Module['nextAnswer'] = 1; });  // IDOK
}

void UserClosesWindow(HWND window) {
    ASSERT_NE(web_layer::FindWindow(window), nullptr);
    EM_ASM({ document.querySelector('#window-' + $0 + ' .close').click(); },
           web_layer::HandleNumber(window));
}

void AnswerNextBox(int button) {
    EM_ASM({ Module['nextAnswer'] = $0; }, button);
}

}  // namespace contract

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    EM_ASM({ Module['onContractDone']($0); }, result);
    return result;
}
