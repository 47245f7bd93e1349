// The input the contract builds from plain messages, so every device sends the same pairs and
// key bits.
#include "platform/device_backend.h"

namespace nubilo::platform {

void QueueActivation(bool active)
{
    QueueInput(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
    QueueInput(active ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
}

// Key message bits: a repeat count of 1, bit 30 when the key was already down, bits 30 and 31
// on release.
void QueueKeyDown(WORD key, KeyModifiers modifiers, bool repeat)
{
    QueueInput(WM_KEYDOWN, key, repeat ? 0x40000001 : 1, modifiers);
}

void QueueKeyUp(WORD key, KeyModifiers modifiers)
{
    QueueInput(WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u), modifiers);
}

void QueueKeyPress(WORD key, KeyModifiers modifiers)
{
    QueueKeyDown(key, modifiers);
    QueueKeyUp(key, modifiers);
}

}  // namespace nubilo::platform
