// Files the program writes (reports, captures, screenshots, the input record) are written whole
// or not at all: the bytes go to a new file beside the target, synced, then renamed over it, and
// the folder is synced after the rename. A full disk, a failed write or a second close signal
// never leaves a cut file behind nor half-overwrites one that was there.
//
// The target's folder may be writable by others, so it is opened once and every step works on
// that open folder, never on the path again (what was checked is what is written), and what sits
// at the name is trusted only as far as its owner is:
// - only a regular file (or none) is written: a FIFO, a socket or a device is refused at once;
// - a symbolic link is followed only when it belongs to the user running the program; another
//   user's link is refused with a reason and left as it is;
// - the new file has mode 0666 less the umask, or the permission bits (at most 0777) of the file
//   it replaces when that file, as found, belongs to the same user.
// The rename replaces the name itself, so a link planted after these checks is replaced, not
// followed.
#pragma once

#include <cstddef>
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
    // For an output named only when it is complete (a numbered capture): the file is made in
    // folder, its temporary name from hint; CommitFirstFree names it.
    bool OpenInFolder(const std::string& folder, const std::string& hint, std::string& reason);

    std::FILE* Stream() const { return mStream; }

    // Flushes, syncs and puts the file in place of the target. On failure the new file is
    // removed, the target is as it was, and the reason says why.
    bool Commit(std::string& reason)
    {
        std::string name;
        return CommitFirstFree(nullptr, 1, name, reason);
    }
    // The same, at the first of nameOf(0) .. nameOf(count - 1) that nothing has (a file, a
    // folder, a dangling link all take a name), claimed in the step that puts the file there, so
    // no other writer takes it in between; the name goes to name. kNoFreeNameReason when every
    // name is taken. No nameOf: the target, replaced.
    bool CommitFirstFree(std::string (*nameOf)(unsigned), unsigned count, std::string& name, std::string& reason);

    // For a file written as the run goes (the input record): puts the file in place now and
    // hands over the open stream, which the caller closes. nullptr with the reason on failure.
    std::FILE* Publish(std::string& reason);

    // Gives up: the new file is removed, the target is as it was.
    void Abandon();

private:
    bool CreateTemporary(const std::string& targetName, unsigned mode, std::string& reason);
    int Flush();  // to the disk: 0 or the errno value
    void Release(bool placed = false);

    std::FILE* mStream = nullptr;
    int mFolder = -1;  // POSIX: the open folder the names are in, and where a signal finds them
    int mSlot = -1;
    std::string mTemporary;
    std::string mTarget;
};

inline constexpr const char* kForeignLinkReason = "a link that belongs to another user; not followed";
inline constexpr const char* kNoFreeNameReason = "every name is taken";

// As many links as the kernel follows in one path before it gives up; the output files and the
// state folder follow no more.
inline constexpr int kMaxLinkHops = 40;

// Longest name of one path component; the temporary names stay within it.
inline constexpr std::size_t kMaxNameBytes = 255;

// The new file's name beside targetName (no folder), for process pid and count n: hidden, and
// cut so that it stays within kMaxNameBytes; the unique part is never cut.
inline std::string TemporaryName(const std::string& targetName, long pid, unsigned n)
{
    std::string tail = ".";
    tail.append(std::to_string(pid)).append(".").append(std::to_string(n)).append(".tmp");
    std::string name = ".";
    return name.append(targetName, 0, kMaxNameBytes - 1 - tail.size()).append(tail);
}

// Removes every temporary an output is being written to right now. Async-signal-safe: for the
// handler of a signal that ends the program in the middle of a write.
void RemoveTemporariesInFlight();

// Records that an output the user asked for (a screenshot or a capture) was not written; the
// program then ends with kMissingOutputExitCode after its normal end.
void NoteMissingOutput();
bool AnyOutputMissing();
void ResetMissingOutputs();  // for tests that run the program's parts in one process
inline constexpr int kMissingOutputExitCode = 3;

}  // namespace nubilo::host
