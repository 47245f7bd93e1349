// Diagnostic text for the debugger output. The user sees none of it.
#pragma once

#include <cstdio>

// printf-style; the caller supplies any line end. Text past 1023 bytes is cut.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An optional log file that also receives every message; nothing opens one by default.
extern std::FILE* gLogFile;
