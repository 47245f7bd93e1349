// Files the program writes (reports, captures, screenshots) are written whole or not at all:
// the bytes go to a new file beside the target, which is synced and renamed over the target
// only once everything is written. A full disk or a failed write then never leaves a cut file
// behind and never half-overwrites one that was there. Only a regular file (or a new one) is
// written: a FIFO, socket or device at the path is refused at once, so nothing blocks on it.
#pragma once

#include <cstdio>
#include <string>

namespace nubilo::platform {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // an open file that was not committed is removed

    // Checks the target and creates the file beside it. False with the reason (the system's text,
    // or "not a regular file") when it cannot be written.
    bool Open(const std::string& path, std::string& reason);

    std::FILE* Stream() const { return mStream; }

    // Flushes, syncs and puts the file in place of the target. On failure the new file is
    // removed, the target is as it was, and the reason says why.
    bool Commit(std::string& reason);

    // Gives up: the new file is removed, the target is as it was.
    void Abandon();

private:
    std::FILE* mStream = nullptr;
    std::string mTemporary;
    std::string mTarget;
};

// Records that an output the user asked for (a screenshot or a capture) was not written; the
// program then ends with kMissingOutputExitCode after its normal end.
void NoteMissingOutput();
bool AnyOutputMissing();
void ResetMissingOutputs();  // for tests that run the program's parts in one process
inline constexpr int kMissingOutputExitCode = 3;

}  // namespace nubilo::platform
