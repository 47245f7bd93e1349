// cHeatEffect's configuration handling: tints, button colour and particle settings from the file.
#include "effect/heat_effect.h"

#include "config/xml_attributes.h"
#include "effect/colour_channel.h"
#include "effect/wrap_to_unit.h"
#include "platform/ascii_case.h"

#include <cstdint>

using nubilo::platform::EqualsNoCase;
using nubilo::effect::ColourFromFractions;
using nubilo::effect::WrapToUnit;

void cHeatEffect::OnStartElement(const char* name, const char** attributes)
{
    cXmlAttributes reader;
    reader.Attach(attributes);

    if (EqualsNoCase(name, "exit_button")) {
        bool enabled = true;  // accepted in the file, acted on nowhere
        reader.GetBool("enabled", enabled);
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        reader.GetFloat("r", r, 0.0f);
        reader.GetFloat("g", g, 1.0f);
        reader.GetFloat("b", b, 0.0f);
        mExitButtonColour = ColourFromFractions(WrapToUnit(r), WrapToUnit(g), WrapToUnit(b));
    } else if (EqualsNoCase(name, "particle")) {
        bool enabled = true;  // accepted in the file, acted on nowhere
        reader.GetBool("enabled", enabled);
        // A missing component keeps the tint it had.
        reader.GetFloat("r", mTintR, mTintR);
        reader.GetFloat("g", mTintG, mTintG);
        reader.GetFloat("b", mTintB, mTintB);
        mTintR = WrapToUnit(mTintR);
        mTintG = WrapToUnit(mTintG);
        mTintB = WrapToUnit(mTintB);

        float rate = 0.0f;
        if (reader.GetFloat("emissionRate", rate, 0.0f)) gParticleSystem.SetEmissionRate(rate);

        // Both speeds or neither; the signed values go over bit for bit.
        int minSpeed = 0;
        int maxSpeed = 0;
        if (reader.GetInt("minSpeed", minSpeed) && reader.GetInt("maxSpeed", maxSpeed))
            gParticleSystem.SetSpeedRange(static_cast<std::uint32_t>(minSpeed), static_cast<std::uint32_t>(maxSpeed));
    }
}

void cHeatEffect::OnEndElement(const char*) {}
