#include "diag/profiler.h"

#include "platform/counter.h"
#include "platform/debug_output.h"
#include "platform/wide_text.h"

#include <cstdio>
#include <cstring>

namespace {

std::int64_t CounterNow()
{
    LARGE_INTEGER now{0};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void WriteLine(const char* text)
{
    WCHAR wide[128];
    nubilo::platform::MultiByteToWide(wide, sizeof wide / sizeof wide[0], text);
    OutputDebugStringW(wide);
}

}  // namespace

cProfiler::cProfiler()
    : mSections{}, mSectionCount(0), mFrameOpen(false), mFrameStart(0), mFrameEnd(0), mFrequency(0), mEvents{},
      mEventCount(0), mFrameSeconds(0.0f)
{
    LARGE_INTEGER frequency{0};
    QueryPerformanceFrequency(&frequency);
    mFrequency = frequency.QuadPart;
}

// The difference is taken in 64 bits before anything becomes floating point: converting two
// large counter values to float first would lose the whole difference. Unsigned arithmetic
// keeps a counter that jumps backwards defined.
float cProfiler::Seconds(std::int64_t from, std::int64_t to) const
{
    if (mFrequency <= 0) return 0.0f;
    const auto ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from));
    return static_cast<float>(static_cast<double>(ticks) / static_cast<double>(mFrequency));
}

void cProfiler::BeginFrame()
{
    mFrameOpen = true;
    mFrameStart = CounterNow();
}

void cProfiler::EndFrame()
{
    mFrameEnd = CounterNow();
    mFrameOpen = false;
    mFrameSeconds = Seconds(mFrameStart, mFrameEnd);
    Aggregate();
}

void cProfiler::BeginSection(const char* name) { Mark(name); }
void cProfiler::EndSection(const char* name) { Mark(name); }

void cProfiler::Mark(const char* name)
{
    if (!mFrameOpen || mEventCount >= kMaxEvents || name == nullptr) return;
    mEvents[mEventCount++] = ProfileEvent{name, CounterNow()};
}

void cProfiler::Aggregate()
{
    if (mEventCount == 0) return;
    mSectionCount = 0;
    ProfileSection* stack[kMaxDepth];
    unsigned depth = 0;

    for (std::uint32_t e = 0; e < mEventCount; ++e) {
        const ProfileEvent& event = mEvents[e];
        ProfileSection* section = nullptr;
        for (std::uint32_t s = 0; s < mSectionCount; ++s) {
            if (std::strcmp(mSections[s].mName, event.mName) == 0) {
                section = &mSections[s];
                break;
            }
        }
        if (section == nullptr) {
            // A 65th name, or a 17th level of nesting, is left out of the table; its end then
            // finds no section either and is left out too.
            if (mSectionCount >= kMaxSections || depth >= kMaxDepth) continue;
            section = &mSections[mSectionCount++];
            *section = ProfileSection{0, event.mName, 0.0f, 0.0f, event.mCounter, true,
                                      depth > 0 ? stack[depth - 1] : nullptr};
            stack[depth++] = section;
        } else if (!section->mOpen) {
            section->mStartCounter = event.mCounter;
            section->mOpen = true;
        } else {
            ++section->mCalls;
            section->mTotalSeconds += Seconds(section->mStartCounter, event.mCounter);
            section->mStartCounter = 0;
            section->mOpen = false;
            for (unsigned level = depth; level > 0; --level) {
                if (stack[level - 1] == section) {
                    depth = level - 1;
                    break;
                }
            }
        }
    }

    for (std::uint32_t s = 0; s < mSectionCount; ++s)
        mSections[s].mFrameShare = mFrameSeconds > 0.0f ? mSections[s].mTotalSeconds / mFrameSeconds : 0.0f;
    mEventCount = 0;
}

void cProfiler::PrintStats()
{
    OutputDebugStringW(u"==== Timing stats ====\n");
    for (std::uint32_t s = 0; s < mSectionCount; ++s) {
        const ProfileSection& section = mSections[s];
        // A section that never completed a call has no average; it shows 0 rather than NaN.
        const float average = section.mCalls > 0 ? section.mTotalSeconds / static_cast<float>(section.mCalls) : 0.0f;
        char value[64];
        std::snprintf(value, sizeof value, "\t%f\n", static_cast<double>(average));
        // A name too long for the line is shortened (never inside a UTF-8 sequence), so the
        // value and the line end always survive.
        char line[128];
        const std::size_t room = sizeof line - 1 - std::strlen(value);
        std::size_t nameLength = std::strlen(section.mName);
        if (nameLength > room) {
            nameLength = room;
            while (nameLength > 0 && (static_cast<unsigned char>(section.mName[nameLength]) & 0xC0) == 0x80)
                --nameLength;
        }
        std::memcpy(line, section.mName, nameLength);
        std::strcpy(line + nameLength, value);
        WriteLine(line);
    }
    OutputDebugStringW(u"======================\n");
    mEventCount = 0;
}

void cProfiler::ClearEvents() { mEventCount = 0; }

void cProfiler::GetSections(const ProfileSection** sections, unsigned* count)
{
    if (sections != nullptr) *sections = mSections;
    if (count != nullptr) *count = mSectionCount;
}
