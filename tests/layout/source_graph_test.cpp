// How the source tree hangs together, read from the files themselves: folders include each other
// one way only (so the effect sees only the handheld's calls and the program's own subsystems), and
// no source file needs another that needs it back, read from what each object file defines and uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = NUBILO_SOURCE_DIR;
const std::vector<std::string> kSourceFolders = {"host",   "platform", "device", "device/sdl", "device/web",
                                                 "device/web/constants", "diag", "config", "effect", "icon",
                                                 "app",    "app/windows"};

// The folders each folder may include from, besides itself.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"host", {}},
    {"platform", {"host"}},
    {"diag", {"platform", "host"}},
    {"config", {"diag", "platform", "host"}},
    {"effect", {"config", "diag", "platform"}},
    {"device", {"platform", "host", "diag"}},
    {"device/sdl", {"device", "platform", "host", "diag"}},
    {"device/web", {"device", "platform", "host", "diag"}},
    {"icon", {"effect", "config", "diag", "platform"}},  // the icon is drawn by the effect itself
    // The page's facts, written out at build time: a tool, not a library, it may read the program's.
    {"device/web/constants", {"device", "device/web", "effect", "platform"}},
    {"app", {"device", "device/sdl", "device/web", "effect", "config", "diag", "platform", "host", "icon"}},
    {"app/windows", {"app", "host", "platform"}},
};

struct Unit {
    std::string folder;
    std::set<std::string> includes;  // "folder/name.h" as written
};

bool IsSource(const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; }

// "platform/window_system.cpp" and "platform/window_system_windows.cpp" -> "platform/window_system".
std::string UnitName(const std::string& folder, const fs::path& file)
{
    std::string stem = file.stem().string();
    const std::string windows = "_windows";
    if (stem.size() > windows.size() && stem.ends_with(windows)) stem.resize(stem.size() - windows.size());
    return folder + "/" + stem;
}

std::map<std::string, Unit> ReadUnits()
{
    std::map<std::string, Unit> units;
    for (const std::string& folder : kSourceFolders) {
        const fs::path dir = kRoot / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            Unit& unit = units[UnitName(folder, entry.path())];
            unit.folder = folder;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                const std::string prefix = "#include \"";
                if (!line.starts_with(prefix)) continue;
                const std::size_t end = line.find('"', prefix.size());
                if (end != std::string::npos) unit.includes.insert(line.substr(prefix.size(), end - prefix.size()));
            }
        }
    }
    return units;
}

std::string FolderOf(const std::string& include)
{
    const std::size_t slash = include.rfind('/');
    return slash == std::string::npos ? std::string() : include.substr(0, slash);
}

TEST(IncludeGraph, FoldersDependOneWayOnly)
{
    const auto units = ReadUnits();
    ASSERT_FALSE(units.empty());
    for (const auto& [name, unit] : units) {
        const auto& allowed = kAllowed.at(unit.folder);
        for (const std::string& include : unit.includes) {
            const std::string folder = FolderOf(include);
            if (folder.empty() || folder == unit.folder) continue;
            if (std::find(kSourceFolders.begin(), kSourceFolders.end(), folder) == kSourceFolders.end()) continue;
            EXPECT_TRUE(allowed.count(folder)) << name << " includes " << include;
        }
    }
}

// Object file -> the objects whose strong definitions it uses. Inline functions, templates and
// vtables defined in several objects (weak symbols) are not a dependency on any one of them.
std::map<std::string, std::set<std::string>> LinkEdges()
{
    const fs::path build = NUBILO_BINARY_DIR;
    std::map<std::string, std::string> definedBy;
    std::map<std::string, std::set<std::string>> uses;
    for (const std::string& folder : kSourceFolders) {
        const fs::path dir = build / folder / "CMakeFiles";
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string file = entry.path().string();
            if (!entry.is_regular_file() || !file.ends_with(".cpp.o")) continue;
            const std::string unit = folder + "/" + entry.path().filename().string();
            // An object left by a source file since removed is no part of the program.
            if (!fs::exists(kRoot / unit.substr(0, unit.size() - 2))) continue;
            const std::string command = "nm -P '" + file + "' 2>/dev/null";
            FILE* pipe = popen(command.c_str(), "r");
            if (pipe == nullptr) continue;
            char line[4096];
            while (std::fgets(line, sizeof line, pipe) != nullptr) {
                char name[4000];
                char type = 0;
                if (std::sscanf(line, "%3999s %c", name, &type) != 2) continue;
                if (type == 'U') uses[unit].insert(name);
                else if (std::strchr("TDBR", type) != nullptr) definedBy[name] = unit;
            }
            pclose(pipe);
        }
    }
    std::map<std::string, std::set<std::string>> edges;
    for (const auto& [unit, names] : uses)
        for (const std::string& name : names) {
            const auto found = definedBy.find(name);
            if (found != definedBy.end() && found->second != unit) edges[unit].insert(found->second);
        }
    return edges;
}

TEST(LinkGraph, NoTwoSourceFilesNeedEachOther)
{
    auto edges = LinkEdges();
    ASSERT_GT(edges.size(), 20u) << "no object files found under " << NUBILO_BINARY_DIR;
    // Depth-first search; a node met again while on the path closes a loop.
    std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::vector<std::string> loops;
    auto visit = [&](auto&& self, const std::string& node) -> void {
        state[node] = 1;
        path.push_back(node);
        for (const std::string& next : edges[node]) {
            if (state[next] == 1) {
                std::string loop;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) loop += *it + " -> ";
                loops.push_back(loop + next);
            } else if (state[next] == 0) {
                self(self, next);
            }
        }
        path.pop_back();
        state[node] = 2;
    };
    std::vector<std::string> nodes;
    for (const auto& [name, targets] : edges) nodes.push_back(name);
    for (const std::string& name : nodes)
        if (state[name] == 0) visit(visit, name);
    for (const std::string& loop : loops) ADD_FAILURE() << loop;
}

}  // namespace
