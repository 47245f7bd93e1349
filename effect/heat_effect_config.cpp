#include "effect/heat_effect.h"

// The configuration handling sets the tints, button colour and particle settings.
void cHeatEffect::OnStartElement(const char*, const char**) {}

void cHeatEffect::OnEndElement(const char*) {}
