// The page's entry point: hands over to WinMain as Windows' start-up code does, and
// tells the page when the program has ended.
#include "window/platform.h"
#include "window/web/page.h"

int main() {
    char commandLine[] = "";
    const int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOW);
    web_program_ended(exitCode);
    return exitCode;
}
