/*
 * Registers a static callback with the object's own address as its context, so each text the sink
 * receives is converted to UTF-8 and appended to that object's list.
 */
#include "tests/support/debug_output_recorder.h"

#include "platform/debug_output.h"
#include "platform/wide_text.h"

namespace nubilo::test {

DebugOutputRecorder::DebugOutputRecorder() { platform::SetDebugOutputSink(&Collect, this); }

// Clears the sink instead of putting an earlier one back, so two recorders should not overlap in
// lifetime.
DebugOutputRecorder::~DebugOutputRecorder() { platform::SetDebugOutputSink(nullptr, nullptr); }

std::string DebugOutputRecorder::All() const
{
    std::string all;
    for (const auto& call : calls) all += call;
    return all;
}

void DebugOutputRecorder::Collect(std::u16string_view text, void* self)
{
    static_cast<DebugOutputRecorder*>(self)->calls.push_back(platform::Utf16ToUtf8(text));
}

}  // namespace nubilo::test
