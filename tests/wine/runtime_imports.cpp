// The Windows build of the fake platform defines GetModuleHandleA itself, for the code
// under test. The C runtime's start-up code (crtbegin, winpthread) calls GetModuleHandleA
// too, through kernel32's import slot; but kernel32's import library defines the slot
// and the plain name in one member, which would clash with the fake's. The slot is
// given here instead, pointing at kernel32's own function: the runtime gets the real
// call, the code under test the fake's, and a name defined twice stays a link error.
#include <windows.h>

namespace {

using GetModuleHandleFunction = HMODULE(WINAPI*)(LPCSTR);

HMODULE WINAPI Kernel32GetModuleHandleA(LPCSTR moduleName) {
    // NOTE: no static: the runtime calls it before the program's own start-up has run.
    FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetModuleHandleA");
    // Through void (*)(), the one function type a cast between kinds of function keeps.
    auto real = reinterpret_cast<GetModuleHandleFunction>(reinterpret_cast<void (*)()>(found));
    return real ? real(moduleName) : nullptr;
}

}  // namespace

extern "C" {
GetModuleHandleFunction kernel32GetModuleHandleASlot asm("__imp__GetModuleHandleA@4") =
    Kernel32GetModuleHandleA;
}
