// The configuration file's way in: the parse step of the loader with the effect's own element
// handler, then again with probes that read every attribute through every getter and hand
// subtrees to pushed handlers. Traps on any broken invariant; the sanitizers catch the rest.
#include "config/xml_attributes.h"
#include "config/xml_parse.h"
#include "effect/heat_effect.h"
#include "effect/particle_system.h"
#include "effect/wrap_to_unit.h"
#include "platform/ascii_case.h"
#include "platform/debug_output.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using nubilo::effect::WrapToUnit;

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

bool InUnit(float v) { return v >= 0.0f && v <= 1.0f; }

// Reads each attribute every way there is. An element named "push" hands its subtree to the
// next probe in the chain, so the handler stack grows and shrinks with the document.
class Probe : public cFileLoader {
public:
    void Link(cFileLoader* owner, Probe* next)
    {
        mOwner = owner;
        mNext = next;
    }
    void OnStartElement(const char* name, const char** attributes) override
    {
        cXmlAttributes reader;
        reader.Attach(attributes);
        int pairs = 0;
        for (const char** a = attributes; a[0] != nullptr && a[1] != nullptr; a += 2, ++pairs) {
            std::string text;
            std::u16string wide;
            bool flag = false;
            char small[8];
            float f = 0.0f;
            int i = 0;
            short s = 0;
            Check(reader.GetString(a[0], text));
            Check(reader.GetWideString(a[0], wide));
            reader.GetBool(a[0], flag);
            Check(reader.GetCString(a[0], small, sizeof small));
            Check(std::strlen(small) < sizeof small);
            Check(std::strncmp(small, text.c_str(), sizeof small - 1) == 0);
            Check(reader.GetFloat(a[0], f, 0.0f));
            Check(InUnit(WrapToUnit(f)));
            Check(reader.GetInt(a[0], i));
            Check(reader.GetShort(a[0], s));
            Check(s == static_cast<short>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(i))));
            Check(reader.GetIntWithDefault(a[0], i, 0));
        }
        // Names differing only in case leave all but the first of them unread.
        Check(reader.CountConsumed() + reader.CountUnconsumed() == pairs);
        Check(reader.AllConsumed() == (reader.CountUnconsumed() == 0));
        Check(pairs == 0 || reader.CountConsumed() > 0);
        Check(reader.mAllFound);
        Check(reader.FindValue("") == nullptr);  // the parser allows no empty name
        Check(!reader.mAllFound);
        // Only the probe the element is routed to pushes, not one being handed its first start.
        const auto& stack = mOwner->mHandlerStack;
        const bool routedHere = this == mOwner ? stack.empty() : !stack.empty() && stack.back().handler == this;
        if (routedHere && mNext != nullptr && nubilo::platform::EqualsNoCase(name, "push"))
            mOwner->PushHandler(mNext, name, attributes);
    }
    void OnEndElement(const char*) override {}

private:
    cFileLoader* mOwner = nullptr;
    Probe* mNext = nullptr;
};

constexpr const char* kFileName = "Nubilo_Config.txt";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    nubilo::platform::SetDebugOutputSink([](std::u16string_view, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);

    gParticleSystem.SetSpeedRange(200, 600);
    gParticleSystem.SetEmissionRate(200.0f);
    const auto effect = std::make_unique<cHeatEffect>();
    const int parsed = nubilo::config::ParseBuffer(*effect, text, size, kFileName);
    Check(InUnit(effect->mTintR) && InUnit(effect->mTintG) && InUnit(effect->mTintB));
    Check(gParticleSystem.mEmitInterval >= 1 && gParticleSystem.mEmitInterval <= 32767);
    Check(gParticleSystem.mMinSpeed <= 32767 && gParticleSystem.mSpeedRange <= 32767);
    if (parsed == 1) Check(effect->mDepth == 0 && effect->mHandlerStack.empty());

    constexpr int kChain = 4;
    Probe probes[kChain];
    for (int k = 0; k < kChain; ++k) probes[k].Link(&probes[0], k + 1 < kChain ? &probes[k + 1] : nullptr);
    const int probed = nubilo::config::ParseBuffer(probes[0], text, size, kFileName);
    Check(probed == parsed);
    if (probed == 1) Check(probes[0].mDepth == 0 && probes[0].mHandlerStack.empty());
    return 0;
}
