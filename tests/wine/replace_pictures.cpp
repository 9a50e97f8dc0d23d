// Renames and deletes a picture as another Windows program would while the viewer runs:
//   replace_pictures PATH ROUNDS
// Each round renames PATH aside and back (MoveFileExA), then deletes it (DeleteFileA)
// and puts the kept copy back. Prints one line: "renames refused R deletes refused D",
// and exits 0 when no call was refused for a sharing violation.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void PutBack(const std::string& from, const std::string& to) {
    for (int i = 0; i < 1000 && !MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
         ++i)
        Sleep(1);
}

void CopyBack(const std::string& from, const std::string& to) {
    for (int i = 0; i < 1000 && !CopyFileA(from.c_str(), to.c_str(), FALSE); ++i) Sleep(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string path = argv[1];
    const std::string aside = path + ".aside";
    const std::string kept = path + ".kept";
    const int rounds = std::atoi(argv[2]);
    if (!CopyFileA(path.c_str(), kept.c_str(), FALSE)) return 3;
    int renames = 0, deletes = 0;
    for (int i = 0; i < rounds; ++i) {
        if (!MoveFileExA(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            if (GetLastError() == ERROR_SHARING_VIOLATION) ++renames;
        } else {
            PutBack(aside, path);
        }
        if (!DeleteFileA(path.c_str())) {
            if (GetLastError() == ERROR_SHARING_VIOLATION) ++deletes;
        }
        // A deleted file that a reader still holds keeps its name until it is closed.
        CopyBack(kept, path);
        Sleep(10);
    }
    DeleteFileA(kept.c_str());
    std::printf("renames refused %d deletes refused %d\n", renames, deletes);
    return renames == 0 && deletes == 0 ? 0 : 1;
}
