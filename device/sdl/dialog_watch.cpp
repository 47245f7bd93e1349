#include "device/sdl/dialog_watch.h"

#ifndef _WIN32
#include "host/close_signals.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <unistd.h>
#include <vector>
#endif

namespace nubilo::device {

#ifdef _WIN32

// Windows' own message boxes need no helper process; the console's Ctrl+C reaches them itself.
DialogWatch::DialogWatch() {}
DialogWatch::~DialogWatch() {}

#else

namespace {

// The processes whose parent is this one.
std::vector<pid_t> Children()
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return children;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != 0) continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE* file = std::fopen(path, "r");
        if (file == nullptr) continue;
        char line[512];
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        // "pid (name) state ppid ...": the name may hold anything, so read after its last ')'.
        const char* close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        if (close != nullptr && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self)
            children.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return children;
}

void Watch(int stop, std::vector<pid_t> before, std::atomic<bool>* watching)
{
    watching->store(true, std::memory_order_release);
    pollfd waits[2] = {{stop, POLLIN, 0}, {host::CloseSignalDescriptor(), POLLIN, 0}};
    if (poll(waits, 2, -1) <= 0 || (waits[0].revents & POLLIN) != 0) return;
    // Signalled: end every helper that came with the dialog, also one that starts later, until
    // the dialog call has returned. SIGKILL, since a forked copy of the program has its close
    // handlers too.
    for (;;) {
        for (const pid_t child : Children())
            if (std::find(before.begin(), before.end(), child) == before.end()) kill(child, SIGKILL);
        pollfd done{stop, POLLIN, 0};
        if (poll(&done, 1, 20) != 0) return;
    }
}

}  // namespace

DialogWatch::DialogWatch()
{
    if (host::CloseSignalDescriptor() < 0 || pipe(mStop) != 0) {
        mStop[0] = mStop[1] = -1;
        return;
    }
    mThread = std::thread(Watch, mStop[0], Children(), &mWatching);
    // SDL's X11 box forks: a thread still starting (holding its allocator's or its runtime's
    // locks) when the fork comes would leave the forked copy stuck on those locks, with no box.
    while (!mWatching.load(std::memory_order_acquire)) std::this_thread::yield();
}

DialogWatch::~DialogWatch()
{
    if (mThread.joinable()) {
        const char done = 1;
        (void)!write(mStop[1], &done, 1);
        mThread.join();
    }
    for (const int fd : mStop)
        if (fd >= 0) close(fd);
}

#endif

}  // namespace nubilo::device
