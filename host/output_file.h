// Files the program writes (reports, captures, screenshots, the input record) are written whole
// or not at all: the bytes go to a new file beside the target, which is synced and renamed over
// the target only once everything is written. A full disk or a failed write then never leaves a
// cut file behind and never half-overwrites one that was there.
//
// The target may lie in a folder other users can write to, so what sits at its name is trusted
// only as far as its owner is:
// - only a regular file (or no file) is written: a FIFO, a socket or a special file (a terminal,
//   a disk) is refused at once, so nothing blocks on it;
// - a symbolic link is followed only when it belongs to the user running the program; another
//   user's link is refused with a reason and left as it is, whatever the kernel's own rule for
//   links in shared folders says;
// - the new file has the ordinary mode (0666 less the umask); it keeps the permission bits (at
//   most 0777) of the file it replaces only when that file belongs to the same user. No output
//   ever carries set-user-ID, set-group-ID or sticky bits.
// The rename replaces the name itself, never what a link there might point at, so a link
// planted after these checks is replaced, not followed.
#pragma once

#include <cstdio>
#include <string>

namespace nubilo::host {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // an open file that was neither committed nor published is removed

    // Checks the target and creates the file beside it. False with the reason (the system's
    // text, "not a regular file", or the link's) when it cannot be written.
    bool Open(const std::string& path, std::string& reason);

    std::FILE* Stream() const { return mStream; }

    // The file the target resolved to (the path itself, or what the user's own link names).
    const std::string& Target() const { return mTarget; }

    // Flushes, syncs and puts the file in place of the target. On failure the new file is
    // removed, the target is as it was, and the reason says why.
    bool Commit(std::string& reason);

    // For a file written as the run goes (the input record): puts the file in place of the
    // target now, before it is complete, and hands over the open stream, which the caller
    // then closes. nullptr with the reason on failure; the new file is then removed.
    std::FILE* Publish(std::string& reason);

    // Gives up: the new file is removed, the target is as it was.
    void Abandon();

private:
    std::FILE* mStream = nullptr;
    std::string mTemporary;
    std::string mTarget;
};

// The reason given for another user's link at an output's name.
inline constexpr const char* kForeignLinkReason = "a link that belongs to another user; not followed";

// Longest name of one path component; the temporary names stay within it.
inline constexpr std::size_t kMaxNameBytes = 255;

// The name of the new file beside target, for process pid and count n: hidden, and cut so
// that it stays within kMaxNameBytes however long the target's own name is.
std::string TemporaryNameBeside(const std::string& target, long pid, unsigned n);

// True when anything at all has this name: a file, a folder, a dangling link. A name whose
// state cannot be read counts as taken.
bool NameTaken(const std::string& path);

// Records that an output the user asked for (a screenshot or a capture) was not written; the
// program then ends with kMissingOutputExitCode after its normal end.
void NoteMissingOutput();
bool AnyOutputMissing();
void ResetMissingOutputs();  // for tests that run the program's parts in one process
inline constexpr int kMissingOutputExitCode = 3;

}  // namespace nubilo::host
