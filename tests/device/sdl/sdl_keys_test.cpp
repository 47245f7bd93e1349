// The window's keys come from the one key table: the keypad's Enter is Return, its digits are
// the digits, and either Ctrl, Shift or Alt is that modifier.
#include "device/sdl/sdl_keys.h"

#include "platform/win_api.h"

#include <gtest/gtest.h>

namespace {

using nubilo::device::ModifiersOf;
using nubilo::device::VirtualKeyOf;

TEST(SdlKeys, EachSdlKeyIsTheProgramsVirtualKey)
{
    struct Case {
        SDL_Keycode sdl;
        WORD key;
    };
    const Case cases[] = {
        {SDLK_a, 'A'},          {SDLK_q, 'Q'},           {SDLK_z, 'Z'},        {SDLK_0, '0'},
        {SDLK_KP_0, '0'},       {SDLK_KP_9, '9'},        {SDLK_F1, VK_F1},     {SDLK_F12, VK_F12},
        {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE},
        {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL}, {SDLK_RSHIFT, VK_SHIFT}, {SDLK_RALT, VK_MENU},
        {SDLK_TAB, 0},          {SDLK_F13, 0},           {SDLK_KP_PLUS, 0},    {SDLK_UNKNOWN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyOf(c.sdl), c.key) << SDL_GetKeyName(c.sdl);
}

TEST(SdlKeys, EitherSideOfAModifierIsThatModifier)
{
    EXPECT_EQ(ModifiersOf(KMOD_LCTRL), FCONTROL);
    EXPECT_EQ(ModifiersOf(KMOD_RCTRL | KMOD_RSHIFT), FCONTROL | FSHIFT);
    EXPECT_EQ(ModifiersOf(KMOD_LALT | KMOD_NUM | KMOD_CAPS), FALT);
    EXPECT_EQ(ModifiersOf(KMOD_NONE), 0);
}

}  // namespace
