// The contract's hooks on the tests' fake, with the messages Win32 itself sends turned on.
#include "contract/win32_contract.h"
#include "support/fake_platform.h"

namespace contract {

void ResetPlatform() {
    fake_platform::Reset();
    fake_platform::SendOwnMessages(true);
    // The rows take what is queued until nothing is: no script runs out here.
    fake_platform::SetIdleGuard(1000000);
}

void UserClosesWindow(HWND) { fake_platform::QueueMessage(WM_CLOSE); }

void AnswerNextBox(int button) { fake_platform::QueueBoxAnswer(button); }

}  // namespace contract
