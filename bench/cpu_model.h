// The processor a benchmark ran on, printed beside its figures: they depend on the model.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

namespace nubilo::bench {

// The CPU as /proc/cpuinfo names it: model name, family and model of the first processor.
inline void PrintCpu()
{
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    std::string name = "unknown";
    std::string family = "?";
    std::string model = "?";
    auto value = [](const std::string& l) { return l.substr(l.find(':') + 1 + (l.find(": ") != std::string::npos)); };
    while (std::getline(info, line)) {
        if (line.empty()) break;  // the first processor only
        if (line.rfind("model name", 0) == 0) name = value(line);
        else if (line.rfind("cpu family", 0) == 0) family = value(line);
        else if (line.rfind("model", 0) == 0 && line.find("name") == std::string::npos) model = value(line);
    }
    std::printf("CPU: %s, family %s model %s\n", name.c_str(), family.c_str(), model.c_str());
}

}  // namespace nubilo::bench
