// One running instance per user and window class, across processes: a lock file (flock) held
// while the window exists, beside a local socket on which the holder takes requests to come to
// the front. Both live in $XDG_RUNTIME_DIR, or /tmp/nubilo-$UID when that is unset. The kernel
// drops the lock of a process that dies, so a crashed instance never blocks the next start.
// On Windows (single_instance_windows.cpp) the lock is a named mutex of the session and the
// requests are messages to a hidden message-only window of the holder, as Windows programs do.
#pragma once

#include <string>
#include <string_view>
#ifndef _WIN32
#include <sys/types.h>
#endif

namespace nubilo::host {

#ifndef _WIN32
// The folder for lock and socket: xdgRuntimeDir when set, else tmpBase/nubilo-UID, created
// 0700. Either is refused when it belongs to someone else or others may enter it. False with a one-line reason when it cannot be used.
bool InstanceDirectory(const char* xdgRuntimeDir, const char* tmpBase, uid_t uid, std::string& dir,
                       std::string& error);

// The folder for this process's environment and user.
bool InstanceDirectory(std::string& dir, std::string& error);
#endif

// True when another live process holds the lock of this name (InstanceName of the window class). Only a regular file of this
// user counts as a lock; it is opened without blocking.
bool IsInstanceRunningElsewhere(std::string_view name);

// Takes the lock of this name (InstanceName of the window class) and opens the socket. HeldElsewhere when another live process
// has it; Unavailable when the folder or the lock file cannot be used (the reason then goes to
// stderr once), and the program runs without the check.
enum class InstanceClaim { Taken, HeldElsewhere, Unavailable };
InstanceClaim AcquireInstance(std::string_view name);

// Closes the socket and gives up the lock; the lock file stays for the next start.
void ReleaseInstance();

// Takes every waiting request from other instances without blocking; true when one asked to
// come to the front.
bool TakeRaiseRequests();

// Asks the holder of this name (InstanceName of the window class)'s lock to come to the front. Never blocks: false when the
// holder does not take the request within a fraction of a second.
bool AskInstanceToRaise(std::string_view name);

}  // namespace nubilo::host
