// A close signal that comes while a dialog is up ends the dialog. SDL's dialogs run in helper
// processes (its X11 box in a forked copy of the program, its Wayland box in zenity) while
// SDL waits for them, so the program's one thread cannot react until they end.
//
// Every process forked while a watch is up is a helper of the dialog; at its start (a fork
// handler, in the child) it
// - dies with the program (the parent-death signal), so a second close signal, which ends the
//   program at once, takes the helpers with it;
// - dies of a close signal itself, rather than running the program's handlers;
// - writes nothing to the program's stderr (zenity's GTK warnings are not ours to print);
// - hands the watcher a pidfd of itself over a socket, so the watcher ends exactly it and no
//   process that later took its number.
// The watcher thread, alive only while the dialog is, waits on the close signal's descriptor
// and those pidfds, and on the first close signal ends every helper, also one that starts later,
// until the dialog call has returned. Nothing of the program outlives it.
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
    int mStop[2] = {-1, -1};      // the dialog call has returned
    int mHelpers[2] = {-1, -1};   // helpers send their pidfds to [1], the watcher reads [0]
    std::atomic<bool> mWatching{false};  // the thread is past its start, waiting
    std::thread mThread;
};

}  // namespace nubilo::device
