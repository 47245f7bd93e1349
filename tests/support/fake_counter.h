// A counter whose readings the test sets, for timing code under test.
#pragma once

#include "platform/device_backend.h"

#include <cstdint>

namespace nubilo::test {

// Installed as the counter source for its lifetime.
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

}  // namespace nubilo::test
