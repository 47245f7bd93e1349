// Termination signals as a request to close the window. SIGTERM, SIGINT and SIGHUP only set a
// flag; the message loop turns it into WM_CLOSE at its next pass, so the run ends as a closed
// window ends it, with everything a normal end writes. From then on nothing waits for the
// user: a message box shown after a close signal (the about box) answers at once, and one that
// is up when the signal comes is given the descriptor below to watch. A second close signal,
// of any of the three kinds, ends the program at once by that signal; an output being written
// then is removed, so no temporary file is left behind.
//
// Signals that would end the run over a resource rather than at anyone's request are
// ignored, so the call that met the limit fails as any failed call does: SIGPIPE (a diagnostic
// that cannot be written, stderr a closed pipe, is dropped) and SIGXFSZ (a write past the
// file-size limit fails as on a full disk: the output is refused, nothing cut is left).
#pragma once

namespace nubilo::host {

// Installed first thing, before any file is written.
void InstallCloseSignals();

// True once after a close signal arrived; clears it.
bool TakeCloseSignal();

// True from the first close signal on, for the rest of the run.
bool CloseSignalReceived();

// Readable from the first close signal on (never read from, never closed): a dialog that
// waits for its user polls it beside its own input and gives up at once. -1 before
// InstallCloseSignals.
int CloseSignalDescriptor();

}  // namespace nubilo::host
