// A looping player (an ambient run's) starts its script again once it is used up, step for step,
// and never closes the window; a script with no step to wait for does not loop.
#include "device/input_script.h"
#include "device/script_player.h"

#include "device_fixture.h"
#include "platform/gx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nubilo::test::gSeen;
using nubilo::test::gStep;

class ScriptPlayerLoop : public nubilo::test::DeviceTest {
protected:
    // "message@step" for each pen message and close the window saw in `passes` passes.
    std::vector<std::string> Run(const char* text, bool loop, int passes)
    {
        nubilo::device::CompactScript script;
        nubilo::device::ScriptParseError error;
        EXPECT_TRUE(nubilo::device::ParseInputScript(text, script, error)) << error.message;
        nubilo::device::ScriptPlayer player(script, loop);
        nubilo::test::RegisterTestClass();
        EXPECT_NE(nubilo::test::CreateTestWindow(), nullptr);
        EXPECT_NE(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
        MSG m{};
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}  // the window's own start
        gSeen.clear();
        for (gStep = 0; gStep < passes; ++gStep) {
            player.BeginPass();
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            GXEndDraw();
        }
        std::vector<std::string> seen;
        for (const auto& s : gSeen) {
            const char* name = s.message == WM_LBUTTONDOWN ? "down"
                               : s.message == WM_LBUTTONUP ? "up"
                               : s.message == WM_CLOSE     ? "close"
                                                           : nullptr;
            if (name != nullptr) seen.push_back(std::string(name) + "@" + std::to_string(s.step));
        }
        return seen;
    }
};

TEST_F(ScriptPlayerLoop, StartsAgainEveryLapAndNeverCloses)
{
    EXPECT_EQ(Run("down 1 1\nwait 2\nup 2 2\nwait 1\n", true, 10),
              (std::vector<std::string>{"down@0", "up@2", "down@3", "up@5", "down@6", "up@8", "down@9"}));
}

TEST_F(ScriptPlayerLoop, AScriptThatLetsNoStepGoByPlaysOnceAndCloses)
{
    EXPECT_EQ(Run("down 1 1\nup 2 2\n", true, 4), (std::vector<std::string>{"down@0", "up@0", "close@1"}));
}

}  // namespace
