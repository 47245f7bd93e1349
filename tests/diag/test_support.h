// Small fixtures shared by the diagnostics tests: a fake counter and a scratch directory that is
// the current directory while a test runs.
#pragma once

#include "platform/device_backend.h"
#include "tests/support/scratch_dir.h"

#include <cstdint>
#include <filesystem>

namespace diag_test {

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

// A fresh directory, current while the object lives, for code that writes files by relative name.
class ScratchDirectory {
public:
    ScratchDirectory() : mPrevious(std::filesystem::current_path()) { std::filesystem::current_path(mDir.Path()); }
    ~ScratchDirectory() { std::filesystem::current_path(mPrevious); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return mDir.Path(); }

private:
    nubilo::test::ScratchDir mDir;  // declared first: removed once the old directory is current again
    std::filesystem::path mPrevious;
};

}  // namespace diag_test
