// Collects what the code under test sends to the debugger.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nubilo::test {

// One entry per OutputDebugStringW call, as UTF-8; installed as the sink while it lives.
class DebugOutputRecorder {
public:
    DebugOutputRecorder();
    ~DebugOutputRecorder();
    DebugOutputRecorder(const DebugOutputRecorder&) = delete;
    DebugOutputRecorder& operator=(const DebugOutputRecorder&) = delete;

    std::vector<std::string> calls;

    std::string All() const;  // the calls joined

private:
    static void Collect(std::u16string_view text, void* self);
};

}  // namespace nubilo::test
