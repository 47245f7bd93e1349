// The system's own text for the calling thread's last error code, on the debugger output.
#pragma once

// Writes the text as the system gives it (no line end added); writes nothing when the system
// has no text for the code.
void ReportLastError();
