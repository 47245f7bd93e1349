// A close signal that comes while a dialog is up ends the dialog. SDL's dialogs run in helper
// processes (its X11 box in a forked copy of the program, its Wayland box in zenity) while
// SDL waits for them, so the program's one thread cannot react until they end: a watcher
// thread, alive only while the dialog is, waits for the close signal and ends the helpers
// that came with the dialog. Nothing of the program outlives it.
#pragma once

#include <atomic>
#include <thread>

namespace nubilo::device {

class DialogWatch {
public:
    DialogWatch();  // just before the dialog is shown
    ~DialogWatch();  // just after it returned
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;

private:
    int mStop[2] = {-1, -1};
    std::atomic<bool> mWatching{false};  // the thread is past its start, waiting
    std::thread mThread;
};

}  // namespace nubilo::device
