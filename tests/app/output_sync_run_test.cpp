// Outputs reach the disk in order: each file is synced before it is renamed into place, and its
// folder after, so a power cut leaves the old file or the whole new one. Seen from outside, in
// the system calls of a whole run traced by strace.
#include "bounded_run.h"
#include "tests/support/file_text.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nubilo::test::ProgramOptions;
using nubilo::test::ReadFile;
using nubilo::test::ScratchDir;

constexpr const char* kStrace = "/usr/bin/strace";
constexpr const char* kCalls = "trace=fsync,fdatasync,rename,renameat,renameat2,linkat";

// Runs program under strace (following children, descriptors shown as their paths) and
// returns the trace; empty when it could not run.
std::string Traced(const ScratchDir& dir, const std::filesystem::path& program, std::vector<std::string> arguments,
                   std::map<std::string, std::string> environment = {})
{
    const auto trace = dir / "trace.txt";
    // The leak checker of a sanitizer build cannot work under ptrace.
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + (asan != nullptr ? ":" : "") + "detect_leaks=0";
    ProgramOptions options{dir.Path(), dir.Path(), std::move(environment)};
    options.executable = kStrace;
    options.arguments = {"-f", "-y", "-qq", "-o", trace.string(), "-e", kCalls, program.string()};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    const auto result = nubilo::test::RunBounded(options, dir / "output.txt");
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << dir.Read("output.txt");
    return ReadFile(trace);
}

struct Rename {
    std::size_t line;
    std::string folder;  // the folder descriptor's path
    std::string from;
    std::string to;
};

// The text between the next open and close after at, which moves past it; empty when none.
std::string Next(const std::string& line, std::size_t& at, char open, char close)
{
    const std::size_t start = at == std::string::npos ? at : line.find(open, at);
    const std::size_t end = start == std::string::npos ? start : line.find(close, start + 1);
    at = end == std::string::npos ? end : end + 1;
    return end == std::string::npos ? std::string() : line.substr(start + 1, end - start - 1);
}

bool Succeeded(const std::string& line) { return line.size() > 3 && line.compare(line.size() - 3, 3, "= 0") == 0; }

// fsync(3</d/.c.tga.12.0.tmp>) = 0: the path synced, or empty.
std::string Synced(const std::string& line)
{
    std::size_t at = line.find("sync(");
    return at != std::string::npos && Succeeded(line) ? Next(line, at, '<', '>') : std::string();
}

// renameat(4</d>, ".c.tga.12.0.tmp", 4</d>, "c.tga") = 0, or renameat2 with a flag.
bool Renamed(const std::string& line, Rename& r)
{
    std::size_t at = line.find("renameat");
    if (at == std::string::npos || !Succeeded(line)) return false;
    r.folder = Next(line, at, '<', '>');
    r.from = Next(line, at, '"', '"');
    Next(line, at, '<', '>');
    r.to = Next(line, at, '"', '"');
    return !r.to.empty();
}

TEST(OutputSync, EachOutputIsSyncedBeforeItsRenameAndItsFolderAfter)
{
    if (!std::filesystem::exists(kStrace)) GTEST_SKIP() << "no strace";
    // A control run: a rename by another program shows in the trace, or strace cannot trace here.
    {
        ScratchDir control;
        control.Write("a", "a");
        const std::string trace = Traced(control, "/bin/mv", {(control / "a").string(), (control / "b").string()});
        if (trace.find("rename") == std::string::npos) GTEST_SKIP() << "strace cannot trace here:\n" << trace;
    }

    ScratchDir dir;
    dir.Write("input.txt", "wait 3\ncapture c.tga\nscreenshot s.png\nwait 2\nclose\n");
    const std::string trace = Traced(dir, NUBILO_EXECUTABLE, {},
                                     {{"NUBILO_INPUT", (dir / "input.txt").string()}, {"NUBILO_SCREENSHOT", "end.png"}});
    ASSERT_FALSE(trace.empty());

    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<Rename> renames;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Rename r{i, {}, {}, {}};
        if (Renamed(lines[i], r)) renames.push_back(r);
    }
    std::vector<std::string> placed;
    for (const Rename& r : renames) {
        placed.push_back(r.to);
        // The file's sync is before its rename; the first sync after the rename is the folder's.
        bool fileFirst = false;
        bool folderAfter = false;
        bool afterSeen = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string synced = Synced(lines[i]);
            if (synced.empty()) continue;
            fileFirst = fileFirst || (i < r.line && synced == r.folder + "/" + r.from);
            if (i > r.line && !afterSeen) folderAfter = synced == r.folder;
            afterSeen = afterSeen || i > r.line;
        }
        EXPECT_TRUE(fileFirst) << r.to << " renamed before its file was synced\n" << trace;
        EXPECT_TRUE(folderAfter) << r.to << ": its folder was not synced after the rename\n" << trace;
    }
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::string>{"RunInfo.txt", "c.tga", "end.png", "s.png"})) << trace;
}

}  // namespace
