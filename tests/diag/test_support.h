// Small fixtures shared by the diagnostics tests: collected debugger output, a fake counter and
// a scratch directory that is the current directory while a test runs.
#pragma once

#include "platform/counter.h"
#include "platform/debug_output.h"
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace diag_test {

// One entry per OutputDebugStringW call, as UTF-8.
class DebugOutputRecorder {
public:
    DebugOutputRecorder() { nubilo::platform::SetDebugOutputSink(&Collect, this); }
    ~DebugOutputRecorder() { nubilo::platform::SetDebugOutputSink(nullptr, nullptr); }
    DebugOutputRecorder(const DebugOutputRecorder&) = delete;
    DebugOutputRecorder& operator=(const DebugOutputRecorder&) = delete;

    std::vector<std::string> calls;

    std::string All() const
    {
        std::string all;
        for (const auto& call : calls) all += call;
        return all;
    }

private:
    static void Collect(std::u16string_view text, void* self)
    {
        static_cast<DebugOutputRecorder*>(self)->calls.push_back(nubilo::platform::Utf16ToUtf8(text));
    }
};

// Reads whatever the test sets; installed for the recorder's lifetime.
class FakeCounter final : public nubilo::platform::CounterSource {
public:
    explicit FakeCounter(std::int64_t frequency) : mFrequency(frequency) { nubilo::platform::SetCounterSource(this); }
    ~FakeCounter() override { nubilo::platform::SetCounterSource(nullptr); }
    FakeCounter(const FakeCounter&) = delete;
    FakeCounter& operator=(const FakeCounter&) = delete;

    std::int64_t Read() override { return now; }
    std::int64_t Frequency() override { return mFrequency; }

    std::int64_t now = 0;

private:
    std::int64_t mFrequency;
};

// A fresh directory, current while the object lives.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "nubilo-diag-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        mPath = pattern;
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(mPath);
    }
    ~ScratchDirectory()
    {
        std::filesystem::current_path(mPrevious);
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
    std::filesystem::path mPrevious;
};

}  // namespace diag_test
