// The effect's long-lived objects, defined together so that they are constructed in this order.
#include "effect/heat_effect.h"

cParticleSystem gParticleSystem;
cStylusAttractor gStylusAttractor;
cHeatEffect gHeatEffect;
