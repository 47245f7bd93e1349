#include "app/run_info.h"

#include "diag/log.h"
#include "platform/display_support.h"
#include "platform/module_path.h"
#include "host/output_file.h"
#include "platform/wide_text.h"
#include "platform/win_api.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

struct FlagName {
    std::uint32_t bit;
    const char16_t* name;
};

// The order of the report, not of the bit values.
constexpr FlagName kFlagNames[] = {
    {kfLandscape, u"kfLandscape "}, {kfPalette, u"kfPalette "},     {kfDirect, u"kfDirect "},
    {kfDirectInverted, u"kfDirectInverted "}, {kfDirect555, u"kfDirect555 "}, {kfDirect565, u"kfDirect565 "},
    {kfDirect888, u"kfDirect888 "},
};

// Long enough for any real install path: a version must not depend on where the program lives.
constexpr DWORD kModulePathSize = 4096;

// The longest version text the 512-character report is sure to hold.
constexpr std::size_t kMaxVersionLength = 61;

}  // namespace

void DescribeDisplayFlags(std::uint32_t flags, WCHAR* text, std::size_t capacity)
{
    if (capacity == 0) return;
    std::size_t length = 0;
    text[0] = 0;
    for (const FlagName& flag : kFlagNames) {
        if ((flags & flag.bit) == 0) continue;
        for (const char16_t* c = flag.name; *c != 0 && length + 1 < capacity; ++c) text[length++] = *c;
    }
    text[length] = 0;
}

bool GetVersionString(std::u16string& version)
{
    version = u"Unknown Version";
    std::vector<WCHAR> path(kModulePathSize);
    if (GetModuleFileNameW(nullptr, path.data(), kModulePathSize) == 0) return false;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &handle);
    if (size == 0) return false;
    std::vector<std::uint32_t> block((size + 3) / 4);  // the size raised to whole 4-byte words
    if (!GetFileVersionInfoW(path.data(), 0, size, block.data())) return false;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), u"\\StringFileInfo\\080904b0\\FileVersion", &value, &length) ||
        value == nullptr)
        return false;
    version.assign(static_cast<const WCHAR*>(value));
    return true;
}

std::string nubilo::app::FormatRunInfo(float totalTime, int frames)
{
    WCHAR flagText[kDisplayFlagsTextSize];
    DescribeDisplayFlags(gDisplayProps.ffFormat, flagText, kDisplayFlagsTextSize);
    std::u16string version;
    GetVersionString(version);
    if (version.size() > kMaxVersionLength) version.resize(kMaxVersionLength);

    // A run without time (the unsupported-display report) has no rate: 0, not 0/0.
    const float fps = totalTime > 0.0f ? static_cast<float>(frames) / totalTime : 0.0f;

    char text[512];
    const int length = std::snprintf(
        text, sizeof text,
        "== Run info ==\r\nVersion    : %s\r\nNum Frames : %d\r\nTotal time : %f\r\nFPS        : %f\r\n"
        "== Device info ==\r\nBit depth  : %d\r\nPitch X    : %d\r\nPitch Y    : %d\r\nWidth      : %d\r\n"
        "Height     : %d\r\nFlags      : %s\r\nRaw flags  : %x",
        nubilo::platform::Utf16ToUtf8(version).c_str(), frames, static_cast<double>(totalTime),
        static_cast<double>(fps), static_cast<int>(gDisplayProps.cBPP), static_cast<int>(gDisplayProps.cbxPitch),
        static_cast<int>(gDisplayProps.cbyPitch), static_cast<int>(gDisplayProps.cxWidth),
        static_cast<int>(gDisplayProps.cyHeight),
        nubilo::platform::Utf16ToUtf8(std::u16string_view(flagText, nubilo::platform::WideLength(flagText))).c_str(),
        static_cast<unsigned>(gDisplayProps.ffFormat));
    if (length < 0) return {};
    return std::string(text, static_cast<std::size_t>(length) < sizeof text ? length : sizeof text - 1);
}

namespace {

void WriteReport(const std::string& name, float totalTime, int frames)
{
    nubilo::host::OutputFile file;
    std::string reason;
    if (!file.Open(name, reason)) {
        LogMessage("Could not write %s: %s\n", name.c_str(), reason.c_str());
        return;
    }
    const std::string text = nubilo::app::FormatRunInfo(totalTime, frames);
    if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size()) {
        reason = std::strerror(errno);
        file.Abandon();
        LogMessage("Could not write %s: %s\n", name.c_str(), reason.c_str());
        return;
    }
    if (!file.Commit(reason)) LogMessage("Could not write %s: %s\n", name.c_str(), reason.c_str());
}

}  // namespace

void WriteRunInfo(const WCHAR* fileName, float totalTime, int frames)
{
    // Out of memory is one more reason the report could not be written, never the end of the run.
    try {
        WriteReport(nubilo::platform::Utf16ToUtf8(std::u16string_view(fileName, nubilo::platform::WideLength(fileName))),
                    totalTime, frames);
    } catch (const std::bad_alloc&) {
        LogMessage("Could not write the run report: not enough memory\n");
        // A report lost for want of memory fails the run, as a lost picture does.
        nubilo::host::NoteMissingOutput();
    }
}
