/*
 * Keeps one process-wide flag that stays set from the first note until a reset.
 */
#include "host/output_file.h"

namespace nubilo::host {
namespace {
bool gOutputMissing = false;
}  // namespace

void NoteMissingOutput() { gOutputMissing = true; }
bool AnyOutputMissing() { return gOutputMissing; }
void ResetMissingOutputs() { gOutputMissing = false; }

}  // namespace nubilo::host
