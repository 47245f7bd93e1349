// Markers of named profiler sections and of the frame around them. In the ordinary build they
// are empty and cost nothing; a build with NUBILO_PROFILE routes them to one frame profiler,
// which prints its table to the debugger output every 300 frames and at exit.
#pragma once

#if defined(NUBILO_PROFILE) && NUBILO_PROFILE
class cProfiler;

void ProfileBegin(const char* name);
void ProfileEnd(const char* name);

namespace nubilo::diag {

// Around one step of the frame loop.
void ProfileFrameBegin();
void ProfileFrameEnd();
// When the frame loop has ended: the last frame's table, if any frame was measured.
void ProfileReportAtExit();

// The one profiler behind the markers; made on first use, so it reads the counter frequency of
// the device that is running by then.
cProfiler& GlobalProfiler();

}  // namespace nubilo::diag
#else
inline void ProfileBegin(const char*) {}
inline void ProfileEnd(const char*) {}

namespace nubilo::diag {

inline void ProfileFrameBegin() {}
inline void ProfileFrameEnd() {}
inline void ProfileReportAtExit() {}

}  // namespace nubilo::diag
#endif
