#include "device/ambient_script.h"

#include "device/input_script.h"

#include <algorithm>
#include <cmath>

namespace nubilo::device {
namespace {

constexpr int kStrokes = 4;
constexpr int kMovesPerStroke = 150;
constexpr std::uint64_t kStepsPerMove = 3;  // about ten moves a second: slow enough to watch
constexpr std::uint64_t kRestSteps = 60;
constexpr std::int32_t kExitButtonSide = 16;
static_assert(kAmbientLapSteps == kStrokes * (kMovesPerStroke * kStepsPerMove + kRestSteps));

// A display pixel of the figure at t (0 to 1 for the whole lap), kept off the exit button.
void PointAt(double t, std::uint32_t width, std::uint32_t height, std::int32_t& x, std::int32_t& y)
{
    constexpr double kTurn = 6.283185307179586;
    const double w = width;
    const double h = height;
    // A 3:2 figure over the middle 70 % of the width and the middle 60 % of the height, a little
    // below the centre: the particles fall through it.
    const double fx = 0.5 + 0.35 * std::sin(kTurn * 3 * t);
    const double fy = 0.55 + 0.30 * std::sin(kTurn * 2 * t + kTurn / 4);
    x = std::clamp(static_cast<std::int32_t>(fx * w), 0, static_cast<std::int32_t>(width) - 1);
    y = std::clamp(static_cast<std::int32_t>(fy * h), 0, static_cast<std::int32_t>(height) - 1);
    const auto w32 = static_cast<std::int32_t>(width);
    const auto h32 = static_cast<std::int32_t>(height);
    if (x > w32 - kExitButtonSide && y < kExitButtonSide) {
        // Only a display a few cells wide or tall gets here: step below or left of the button.
        if (h32 > kExitButtonSide)
            y = kExitButtonSide;
        else
            x = std::max(w32 - kExitButtonSide, 0);
    }
}

}  // namespace

CompactScript AmbientScript(std::uint32_t width, std::uint32_t height)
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
    constexpr int kMoves = kStrokes * kMovesPerStroke;
    for (int stroke = 0; stroke < kStrokes; ++stroke) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        const int first = stroke * kMovesPerStroke;
        PointAt(static_cast<double>(first) / kMoves, width, height, x, y);
        add(ScriptCommandKind::PenDown, x, y);
        for (int i = 1; i <= kMovesPerStroke; ++i) {
            add(ScriptCommandKind::Wait, 0, 0, kStepsPerMove);
            PointAt(static_cast<double>(first + i) / kMoves, width, height, x, y);
            add(i == kMovesPerStroke ? ScriptCommandKind::PenUp : ScriptCommandKind::PenMove, x, y);
        }
        add(ScriptCommandKind::Wait, 0, 0, kRestSteps);
    }
    return script;
}

}  // namespace nubilo::device
