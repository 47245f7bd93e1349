// Termination signals as a request to close the window. SIGTERM, SIGINT and SIGHUP only set a
// flag; the message loop turns it into WM_CLOSE at its next pass, so the run ends as a closed
// window ends it, with everything a normal end writes. Each handler is reset on delivery, so a
// second signal of the same kind ends the program at once. SIGPIPE is ignored: a diagnostic
// that cannot be written (stderr a closed pipe) is dropped and the run goes on.
#pragma once

namespace nubilo::platform {

void InstallCloseSignals();

// True once after a close signal arrived; clears it.
bool TakeCloseSignal();

}  // namespace nubilo::platform
