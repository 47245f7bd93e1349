// Frame profiler: times named sections of one frame with the high-resolution counter, folds the
// marks into a table of sections (calls, total time, share of the frame, parent) at the end of
// the frame, and prints the average time per call to the debugger output.
#pragma once

#include <cstdint>

struct ProfileEvent {
    const char* mName;      // the text the marker received; not copied
    std::int64_t mCounter;  // counter value at the mark
};

struct ProfileSection {
    std::int32_t mCalls;             // calls completed in the frame
    const char* mName;               // name of the event that created the section
    float mTotalSeconds;             // summed length of the completed calls
    float mFrameShare;               // mTotalSeconds / frame length; 0 for a frame of no length
    std::int64_t mStartCounter;      // counter at the start of the open call; 0 when closed
    bool mOpen;                      // a call has started and not yet ended
    const ProfileSection* mParent;   // innermost open section at first appearance; null at the top
};

class cProfiler {
public:
    static constexpr unsigned kMaxSections = 64;
    static constexpr unsigned kMaxEvents = 1024;
    static constexpr unsigned kMaxDepth = 16;

    cProfiler();
    virtual ~cProfiler() = default;

    void BeginFrame();
    // Closes the frame and aggregates its events; a frame without events keeps the last table.
    void EndFrame();

    // One and the same operation: a mark opens its section when closed and closes it when open.
    // Names are matched by text and must outlive the table (string literals serve). Marks outside
    // a frame and past the 1024th of a frame are dropped.
    void BeginSection(const char* name);
    void EndSection(const char* name);

    // Header, one "name\taverage seconds per call\n" line per section, footer; clears the events.
    void PrintStats();
    void ClearEvents();
    void GetSections(const ProfileSection** sections, unsigned* count);

private:
    void Mark(const char* name);
    void Aggregate();
    float Seconds(std::int64_t from, std::int64_t to) const;

    ProfileSection mSections[kMaxSections];
    std::uint32_t mSectionCount;
    bool mFrameOpen;
    std::int64_t mFrameStart;
    std::int64_t mFrameEnd;
    std::int64_t mFrequency;
    ProfileEvent mEvents[kMaxEvents];
    std::uint32_t mEventCount;
    float mFrameSeconds;
};
