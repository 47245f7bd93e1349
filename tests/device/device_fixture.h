// The platform tests' clean window system, with no device running before or after each test.
#pragma once

#include "device/device_lifecycle.h"
#include "tests/support/platform_fixture.h"

namespace nubilo::test {

class DeviceTest : public PlatformTest {
protected:
    void SetUp() override
    {
        device::DetachDevice();
        PlatformTest::SetUp();
    }
    void TearDown() override
    {
        device::DetachDevice();
        PlatformTest::TearDown();
    }
};

}  // namespace nubilo::test
