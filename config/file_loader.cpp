#include "config/file_loader.h"

#include "config/executable_directory.h"
#include "config/xml_parse.h"
#include "diag/log.h"
#include "host/files.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {

// A configuration file is a few hundred bytes; anything this big is not one.
constexpr long kMaxFileBytes = 1024 * 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

cFileLoader::cFileLoader() = default;
cFileLoader::~cFileLoader() = default;

int cFileLoader::Load(const char* fileName)
{
    using nubilo::config::PathResult;
    char path[nubilo::config::kPathBufferSize];
    switch (nubilo::config::PathBesideExecutable(fileName, path)) {
    case PathResult::Ok:
        break;
    case PathResult::NoModulePath:
        LogMessage("No executable directory to read %s from\n", fileName);
        return 0;
    case PathResult::TooLong:
        LogMessage("Path too long for %s\n", fileName);
        return 0;
    }

    // Only a regular file is a configuration file. The open does not block, so a FIFO put in
    // its place cannot hang the start; it, a directory or a special file is no more a file than a
    // missing one.
    const std::unique_ptr<std::FILE, FileCloser> file(nubilo::host::OpenRegularFileForReading(path));
    if (file == nullptr) {
        LogMessage("File not found %s\n", fileName);
        return 0;
    }

    long size = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        LogMessage("Cannot size file %s\n", fileName);
        return 0;
    }
    if (size > kMaxFileBytes) {
        LogMessage("File too large %s (%ld bytes, at most %ld)\n", fileName, size, kMaxFileBytes);
        return 0;
    }

    const auto bytes = static_cast<std::size_t>(size);
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[bytes > 0 ? bytes : 1]);
    if (buffer == nullptr) {
        LogMessage("Out of memory reading %s\n", fileName);
        return 0;
    }
    // A short read leaves part of the document unread; parsing the rest as whole would
    // report a misleading error or, worse, accept a truncated document.
    if (std::fread(buffer.get(), 1, bytes, file.get()) != bytes) {
        LogMessage("Read error in file %s\n", fileName);
        return 0;
    }
    return nubilo::config::ParseBuffer(*this, buffer.get(), bytes, fileName);
}

void cFileLoader::PushHandler(cFileLoader* handler, const char* name, const char** attributes)
{
    handler->OnStartElement(name, attributes);
    mHandlerStack.push_back({handler, mDepth});
}
