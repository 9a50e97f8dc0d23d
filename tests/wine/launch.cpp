// Starts a Windows program, waits for it and writes its exit code into a file, for the
// drivers that run programs under Wine.
//
//   launch.exe CODE_FILE PROGRAM [ARGUMENTS...]
//
// NOTE: Wine's own exit status is not the program's. wineserver ends a Wine process
// whose Windows side has exited but whose Linux side has not ended within about half a
// second with SIGKILL, so under load a clean exit shows as signal 9. The parent's
// GetExitCodeProcess gives the code the program itself ended with.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The command line after its first `words` words, quoted words counted as one.
const char* AfterWords(const char* line, int words) {
    for (int i = 0; i < words; ++i) {
        while (*line == ' ' || *line == '\t') ++line;
        bool quoted = false;
        for (; *line && (quoted || (*line != ' ' && *line != '\t')); ++line) {
            if (*line == '"') quoted = !quoted;
        }
    }
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: launch CODE_FILE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    std::string command = AfterWords(GetCommandLineA(), 2);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "launch: cannot start %s (error %lu)\n", argv[2], GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const BOOL known = GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!known) {
        std::fprintf(stderr, "launch: no exit code of %s (error %lu)\n", argv[2], GetLastError());
        return 2;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out || std::fprintf(out, "%lu\n", code) < 0 || std::fclose(out) != 0) {
        std::fprintf(stderr, "launch: cannot write %s\n", argv[1]);
        return 2;
    }
    return static_cast<int>(code);
}
