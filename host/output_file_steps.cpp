// What writing an output does alike on every host: the temporary's name, committing it over the
// target and abandoning it. The host calls are in output_file_host.h.
#include "host/output_file.h"
#include "host/output_file_host.h"

#include <cerrno>
#include <cstring>

namespace nubilo::host {

// For target "out/a.txt", pid 12 and n 3 the result is "out/.a.txt.12.3.tmp". The tail has 9
// bytes, so at most 245 bytes of the base name are kept.
std::string TemporaryNameBeside(const std::string& target, long pid, unsigned n)
{
    std::string tail = ".";
    tail.append(std::to_string(pid)).append(".").append(std::to_string(n)).append(".tmp");
    const std::size_t slash = detail::LastSeparator(target);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::size_t room = kMaxNameBytes - 1 - tail.size();  // the leading dot
    if (base.size() > room) base.resize(room);
    std::string name = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    name.append(".").append(base).append(tail);
    return name;
}

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Commit(std::string& reason)
{
    if (mStream == nullptr) {
        reason = std::strerror(EBADF);
        return false;
    }
    int error = 0;
    // ferror also catches a write that failed earlier, which a successful fflush would not show;
    // EIO stands in when errno holds nothing.
    if (std::fflush(mStream) != 0 || std::ferror(mStream)) error = errno != 0 ? errno : EIO;
    if (error == 0) error = detail::SyncToDisk(mStream);
    // Closed even after an error, and before the replacement; a failed close also stops the file
    // from being put in place.
    const bool closed = std::fclose(mStream) == 0;
    mStream = nullptr;
    if (error == 0 && !closed) error = errno != 0 ? errno : EIO;
    if (error != 0) reason = std::strerror(error);
    // ReplaceTarget sets the reason itself when it fails.
    const bool replaced = error == 0 && detail::ReplaceTarget(mTemporary, mTarget, reason);
    if (!replaced) detail::RemoveFile(mTemporary);
    // Cleared on both outcomes, so the destructor's Abandon finds nothing left to remove.
    mTemporary.clear();
    return replaced;
}

// Does nothing when no stream or temporary is left, so repeated calls are harmless.
void OutputFile::Abandon()
{
    if (mStream != nullptr) {
        std::fclose(mStream);
        mStream = nullptr;
    }
    if (!mTemporary.empty()) {
        detail::RemoveFile(mTemporary);
        mTemporary.clear();
    }
}

}  // namespace nubilo::host
