// Only the profiling build has anything here; otherwise the markers are inline and empty.
#include "diag/profile_markers.h"

#if defined(NUBILO_PROFILE) && NUBILO_PROFILE
#include "diag/profiler.h"

namespace {
constexpr unsigned kFramesPerReport = 300;
unsigned gFramesSinceReport = 0;
bool gFrameMeasured = false;
}  // namespace

// Marks outside an open frame are dropped. The profiler keeps the pointer, not a copy, so the name
// must outlive the printed table.
void ProfileBegin(const char* name) { nubilo::diag::GlobalProfiler().BeginSection(name); }
void ProfileEnd(const char* name) { nubilo::diag::GlobalProfiler().EndSection(name); }

namespace nubilo::diag {

cProfiler& GlobalProfiler()
{
    static cProfiler profiler;
    return profiler;
}

void ProfileFrameBegin() { GlobalProfiler().BeginFrame(); }

void ProfileFrameEnd()
{
    GlobalProfiler().EndFrame();
    gFrameMeasured = true;
    // The 300th frame prints and restarts the count; the table holds one frame's sections, not a
    // sum over 300.
    if (++gFramesSinceReport >= kFramesPerReport) {
        gFramesSinceReport = 0;
        GlobalProfiler().PrintStats();
    }
}

void ProfileReportAtExit()
{
    // Without a measured frame the table would have no rows.
    if (gFrameMeasured) GlobalProfiler().PrintStats();
}

}  // namespace nubilo::diag
#endif
