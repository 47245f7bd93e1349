// Markers of named profiler sections. In the ordinary build they are empty and cost nothing;
// a build with NUBILO_PROFILE routes them to one frame profiler.
#pragma once

#if defined(NUBILO_PROFILE) && NUBILO_PROFILE
void ProfileBegin(const char* name);
void ProfileEnd(const char* name);
#else
inline void ProfileBegin(const char*) {}
inline void ProfileEnd(const char*) {}
#endif
