// The unit suite's main in the Windows build.
//
// NOTE: googletest's Windows port starts a thread the first time a thread uses its
// thread-locals (SCOPED_TRACE, GTEST_SKIP, a failure); it waits for that thread's end.
// Wine 8.0 dies of SIGSEGV (exit status 139, after the suite has printed that it
// passed) when the program exits while such a thread is still starting: ending a
// half-started thread faults inside Wine. So the thread is started here, before any
// test, and the tests run once every thread of the process has started. (It is a fault
// of its own, not wineserver's SIGKILL of a late end that tests/wine/launch.cpp is for:
// one test alone, run 200 times under load, ended with SIGSEGV once without this start
// and never with it.)
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

// Counts the threads that have started: the loader calls every module's TLS callbacks
// in a new thread once that thread is ready to run its own code.
HANDLE g_threadsStarted = nullptr;

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH && g_threadsStarted) {
        ReleaseSemaphore(g_threadsStarted, 1, nullptr);
    }
}

// The threads of this process besides the calling one.
int OtherThreads() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId() &&
            entry.th32ThreadID != GetCurrentThreadId()) {
            ++count;
        }
    }
    CloseHandle(snapshot);
    return count;
}

// Starts googletest's thread and waits until it and any other thread have started.
bool StartThreadsBeforeTests() {
    g_threadsStarted = CreateSemaphoreA(nullptr, 0, 1000, nullptr);
    if (!g_threadsStarted) return false;
    { SCOPED_TRACE("starts googletest's thread for this one"); }
    const int others = OtherThreads();
    if (others < 0) return false;
    for (int i = 0; i < others; ++i) {
        if (WaitForSingleObject(g_threadsStarted, 60000) != WAIT_OBJECT_0) return false;
    }
    return true;
}

}  // namespace

// Placed among the image's TLS callbacks (.CRT$XLA to .CRT$XLZ, in name order).
extern "C" __attribute__((section(".CRT$XLF"), used))
const PIMAGE_TLS_CALLBACK hallway_unit_tls_callback = OnThreadEvent;

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!StartThreadsBeforeTests()) {
        std::fprintf(stderr, "unit_main: the threads of the process did not start (error %lu)\n",
                     GetLastError());
        return 1;
    }
    return RUN_ALL_TESTS();
}
