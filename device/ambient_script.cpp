#include "device/ambient_script.h"

#include "device/input_script.h"

#include <algorithm>
#include <string>

namespace nubilo::device {
namespace {

constexpr int kStrokes = 4;
constexpr int kMovesPerStroke = 150;
constexpr std::uint64_t kStepsPerMove = 3;  // about ten moves a second: slow enough to watch
constexpr std::uint64_t kRestSteps = 60;
static_assert(kAmbientLapSteps == kStrokes * (kMovesPerStroke * kStepsPerMove + kRestSteps));

// sin(2 pi phase / 1024) in 1/4096ths, as two parabolas: integer arithmetic, so the path is the
// same pixels on every build and every machine (a libm's sin need not be).
std::int64_t Wave(std::int64_t phase)
{
    phase %= 1024;
    const std::int64_t q = phase % 512;
    const std::int64_t half = q * (512 - q) / 16;  // 0 to 4096
    return phase < 512 ? half : -half;
}

// A display pixel of the figure at move i of the lap's kMoves, kept off the exit button.
void PointAt(int i, std::uint32_t width, std::uint32_t height, std::int32_t button, std::int32_t& x, std::int32_t& y)
{
    constexpr std::int64_t kMoves = kStrokes * kMovesPerStroke;
    // A 3:2 figure over the middle 70 % of the width and the middle 60 % of the height, a little
    // below the centre: the particles fall through it.
    const std::int64_t fx = 4096 * 50 + 35 * Wave(i * 3 * 1024 / kMoves);
    const std::int64_t fy = 4096 * 55 + 30 * Wave(i * 2 * 1024 / kMoves + 256);
    const auto w32 = static_cast<std::int32_t>(width);
    const auto h32 = static_cast<std::int32_t>(height);
    x = std::clamp(static_cast<std::int32_t>(fx * width / (4096 * 100)), 0, w32 - 1);
    y = std::clamp(static_cast<std::int32_t>(fy * height / (4096 * 100)), 0, h32 - 1);
    if (x > w32 - button && y < button) {
        // Only a display a few cells wide or tall gets here: step below or left of the button.
        if (h32 > button)
            y = button;
        else
            x = std::max(w32 - button, 0);
    }
}

}  // namespace

CompactScript AmbientScript(std::uint32_t width, std::uint32_t height, int exitButtonSide)
{
    CompactScript script;
    const auto add = [&](ScriptCommandKind kind, std::int32_t x = 0, std::int32_t y = 0, std::uint64_t passes = 0) {
        ScriptCommand c;
        c.kind = kind;
        c.x = x;
        c.y = y;
        c.passes = passes;
        script.push_back(c);
    };
    width = std::max<std::uint32_t>(width, 1);
    height = std::max<std::uint32_t>(height, 1);
    for (int stroke = 0; stroke < kStrokes; ++stroke) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        const int first = stroke * kMovesPerStroke;
        PointAt(first, width, height, exitButtonSide, x, y);
        add(ScriptCommandKind::PenDown, x, y);
        for (int i = 1; i <= kMovesPerStroke; ++i) {
            add(ScriptCommandKind::Wait, 0, 0, kStepsPerMove);
            PointAt(first + i, width, height, exitButtonSide, x, y);
            add(i == kMovesPerStroke ? ScriptCommandKind::PenUp : ScriptCommandKind::PenMove, x, y);
        }
        add(ScriptCommandKind::Wait, 0, 0, kRestSteps);
    }
    return script;
}

std::string AmbientScriptText(std::uint32_t width, std::uint32_t height, int exitButtonSide)
{
    const CompactScript script = AmbientScript(width, height, exitButtonSide);
    std::string text = "# Nubilo's ambient pen path, one lap, for a " + std::to_string(width) + "x" +
                       std::to_string(height) + " display\n";
    for (std::size_t i = 0; i < script.size(); ++i) {
        const ScriptCommand c = script[i];
        switch (c.kind) {
        case ScriptCommandKind::Wait: text += "wait " + std::to_string(c.passes) + "\n"; break;
        case ScriptCommandKind::PenDown:
        case ScriptCommandKind::PenMove:
        case ScriptCommandKind::PenUp:
            text += c.kind == ScriptCommandKind::PenDown ? "down " : c.kind == ScriptCommandKind::PenMove ? "move " : "up ";
            text += std::to_string(c.x) + " " + std::to_string(c.y) + "\n";
            break;
        default: break;  // the path has pen commands and waits only
        }
    }
    return text;
}

}  // namespace nubilo::device
