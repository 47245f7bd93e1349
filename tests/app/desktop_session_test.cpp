// The window as a desktop user meets it, whole program, on a private virtual X server: alone,
// with a window manager (openbox), and under a Wayland compositor nested on it (weston). Each
// run is bounded in time and ends what it started by process id (desktop_session.sh).
#include "device/sdl/screen_note.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/xwd_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nubilo::test::ScratchDir;

struct Session {
    int status = -1;                           // the harness's; 77: a server is not installed
    std::map<std::string, std::string> result;  // its "key value" lines
};

Session RunSession(const char* server, const char* name, const ScratchDir& dir)
{
    const std::string command = std::string("timeout 120 bash '") + NUBILO_APP_TEST_DIR + "/desktop_session.sh' " +
                                server + " " + name + " '" + NUBILO_EXECUTABLE + "' '" + dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    Session session;
    session.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(dir.Read("result.txt"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) session.result[line.substr(0, space)] = line.substr(space + 1);
    }
    return session;
}

#define RUN_OR_SKIP(session, server, name, dir)                                              \
    const Session session = RunSession(server, name, dir);                                          \
    if (session.status == 77) GTEST_SKIP() << server << " is not installed here";             \
    ASSERT_EQ(session.status, 0) << dir.Read("output.txt")

// The run ended by itself, at once, with the about box's text on stderr and no helper left.
void ExpectCleanEnd(const Session& s, const ScratchDir& dir)
{
    EXPECT_EQ(s.result.at("exit"), "0") << dir.Read("output.txt");
    EXPECT_EQ(s.result.at("helpers_left"), "0") << "a process of the program outlived it";
    EXPECT_EQ(s.result.at("about_text"), "yes") << dir.Read("output.txt");
}

// A close signal while the about box is up closes it and ends the run; the dialog's helper
// process (SDL's X11 box is a forked copy of the program) goes with it.
TEST(DesktopSession, SigtermWithTheAboutBoxUpEndsTheRunAndItsDialog)
{
    ScratchDir dir;
    RUN_OR_SKIP(s, "x11", "signal-dialog", dir);
    EXPECT_EQ(s.result.at("about_box_up"), "yes");
    EXPECT_EQ(s.result.at("helpers_seen"), "1") << "SDL's dialog helper was seen";
    ExpectCleanEnd(s, dir);
    EXPECT_EQ(s.result.at("about_box_after"), "0") << "the dialog is gone from the screen";
}

// Two close signals close together while the about box is up (systemd sends SIGTERM and SIGHUP
// so): the second ends the program at once, and the dialog's helper (SDL's forked X11 box, or
// zenity under Wayland) still ends with it instead of staying on screen, adopted by init.
TEST(DesktopSession, TwoCloseSignalsWithTheAboutBoxUpLeaveNoDialog)
{
    for (const char* server : {"x11", "weston"})
        for (const char* gap : {"0", "2"}) {
            SCOPED_TRACE(std::string(server) + ", " + gap + " ms apart");
            ScratchDir dir;
            setenv("GAP_MS", gap, 1);
            RUN_OR_SKIP(s, server, "signals-dialog", dir);
            unsetenv("GAP_MS");
            EXPECT_EQ(s.result.at("about_box_up"), "yes") << dir.Read("output.txt");
            EXPECT_GE(std::stoi(s.result.at("helpers_seen")), 1) << "the dialog's helper was seen";
            EXPECT_EQ(s.result.at("helpers_left"), "0") << "a dialog outlived the program";
            // Ended by the second signal (either may come first), or by the first when it had closed
            // the box in time.
            const std::string exit = s.result.at("exit");
            EXPECT_TRUE(exit == "129" || exit == "143" || exit == "0") << exit;
            if (std::string(server) == "x11") {
                EXPECT_EQ(s.result.at("about_box_after"), "0") << "the box is off the screen";
            }
        }
}

// A box ended by someone else is reported with its own reason: SDL's X11 box is no zenity's.
TEST(DesktopSession, AKilledAboutBoxIsReportedWithItsOwnReason)
{
    ScratchDir dir;
    RUN_OR_SKIP(s, "x11", "dialog-killed", dir);
    EXPECT_EQ(s.result.at("about_box_up"), "yes");
    EXPECT_EQ(s.result.at("exit"), "0") << dir.Read("output.txt");
    EXPECT_EQ(s.result.at("about_text"), "yes") << dir.Read("output.txt");
    const std::string reason = s.result.at("reason");
    EXPECT_FALSE(reason.empty()) << dir.Read("output.txt");
    EXPECT_EQ(reason.find("zenity"), std::string::npos) << reason;
}

// The screen saver starts beside a window, as it does with nothing open (the control, which
// shows that the server's saver works), is held off in full screen, and starts again once the
// window has left it.
TEST(DesktopSession, TheScreenSaverStartsBesideAWindowAndWaitsInFullScreen)
{
    ScratchDir dir;
    setenv("SCREEN_SAVER_STATE", NUBILO_SCREEN_SAVER_STATE, 1);
    RUN_OR_SKIP(s, "openbox", "screen-saver", dir);
    unsetenv("SCREEN_SAVER_STATE");
    ASSERT_EQ(s.result.at("nothing_open"), "on") << "the server's saver never started: the check proves nothing";
    EXPECT_EQ(s.result.at("window"), "on") << dir.Read("output.txt");
    EXPECT_EQ(s.result.at("full_screen"), "off");
    EXPECT_EQ(s.result.at("after_full_screen"), "on");
    EXPECT_EQ(s.result.at("exit"), "0") << dir.Read("output.txt");
}

// Under a Wayland compositor that offers idle inhibition (sway; weston 10 offers none), with no
// D-Bus screen-saver service: the compositor goes idle with nothing open and beside a plain
// client (the controls, which show that idleness is seen at all), and beside the window; full
// screen holds it off, and once the window has left full screen it goes idle again (SDL's own
// inhibitor stayed).
TEST(DesktopSession, UnderWaylandTheCompositorIdlesBesideAWindowAndWaitsInFullScreen)
{
    ScratchDir dir;
    RUN_OR_SKIP(s, "sway", "idle", dir);
    ASSERT_EQ(s.result.at("nothing_open"), "idle") << "the compositor never went idle: the check proves nothing";
    ASSERT_EQ(s.result.at("other_client"), "idle") << "a plain client kept the compositor awake";
    EXPECT_EQ(s.result.at("window"), "idle") << dir.Read("output.txt");
    EXPECT_EQ(s.result.at("full_screen"), "awake") << dir.Read("output.txt");
    EXPECT_EQ(s.result.at("after_full_screen"), "idle") << dir.Read("output.txt");
    EXPECT_EQ(s.result.at("exit"), "0") << dir.Read("output.txt");
}

// A close signal while the run draws ends it without waiting for a click.
TEST(DesktopSession, SigtermWhileRunningEndsWithoutADialog)
{
    for (const char* server : {"x11", "weston"}) {
        ScratchDir dir;
        RUN_OR_SKIP(s, server, "signal-running", dir);
        ExpectCleanEnd(s, dir);
        EXPECT_EQ(s.result.at("helpers_seen"), "0") << server;
    }
}

TEST(DesktopSession, AScriptedWindowRunAnswersItsOwnAboutBox)
{
    ScratchDir dir;
    RUN_OR_SKIP(s, "x11", "scripted", dir);
    ExpectCleanEnd(s, dir);
}

// Focus elsewhere: still seen, still active. Minimised: deactivated; restored: active again.
// The recording holds just those two lines.
TEST(DesktopSession, ActivationFollowsVisibilityUnderAWindowManager)
{
    ScratchDir dir;
    RUN_OR_SKIP(s, "openbox", "activation", dir);
    EXPECT_EQ(s.result.at("focus_elsewhere"), "yes");
    ExpectCleanEnd(s, dir);
    std::vector<std::string> activations;
    std::istringstream lines(dir.Read("session.txt"));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("activate", 0) == 0) activations.push_back(line);
    EXPECT_EQ(activations, (std::vector<std::string>{"activate 0", "activate 1"})) << dir.Read("session.txt");
}

// F11 enters full screen, Escape leaves it (and is not the program's key there); after the
// window manager itself made the window full screen, the first F11 leaves it.
TEST(DesktopSession, FullScreenKeysUnderAWindowManager)
{
    ScratchDir dir;
    RUN_OR_SKIP(s, "openbox", "fullscreen", dir);
    const std::string window = s.result.at("window");
    EXPECT_EQ(window.substr(0, 8), "240 320 ") << window;
    EXPECT_EQ(s.result.at("f11"), "1024 768 0 0 0 0");
    EXPECT_EQ(s.result.at("escape"), window);
    EXPECT_EQ(s.result.at("manager"), "1024 768 0 0 0 0");
    EXPECT_EQ(s.result.at("f11_after_manager"), window);
    ExpectCleanEnd(s, dir);
    // Only the last Escape, in a window, was the program's.
    std::istringstream lines(dir.Read("session.txt"));
    int escapes = 0;
    for (std::string line; std::getline(lines, line);) escapes += line == "key escape" ? 1 : 0;
    EXPECT_EQ(escapes, 1) << dir.Read("session.txt");
}

// "width height left right top bottom": the window with its frame within the 1024x768 screen.
void ExpectWithinTheScreen(const std::string& geometry)
{
    std::istringstream in(geometry);
    int w = 0, h = 0, left = 0, right = 0, top = 0, bottom = 0;
    ASSERT_TRUE(in >> w >> h >> left >> right >> top >> bottom) << geometry;
    EXPECT_LE(w + left + right, 1024) << geometry;
    EXPECT_LE(h + top + bottom, 768) << geometry;
    EXPECT_GT(w, 512) << geometry;
}

TEST(DesktopSession, NeverLargerThanTheWorkAreaAndNoSmallerThanTheDisplay)
{
    ScratchDir dir;
    RUN_OR_SKIP(s, "openbox", "size", dir);
    ExpectWithinTheScreen(s.result.at("large"));
    ExpectWithinTheScreen(s.result.at("left_full_screen"));
    EXPECT_EQ(s.result.at("min_hint"), "240 320");
    EXPECT_EQ(s.result.at("exit"), "0");
}

// The pixels on the screen are the run's last frame at zoom 2, exactly, though only what
// changed was sent: in an X11 window, and under Wayland (the compositor's output, found by the
// exit button's solid top row in the top-right corner).
TEST(DesktopSession, TheScreenShowsExactlyTheLastFrame)
{
    for (const char* server : {"x11", "weston"}) {
        ScratchDir dir;
        RUN_OR_SKIP(s, server, "exact", dir);
        EXPECT_EQ(s.result.at("exit"), "0") << dir.Read("output.txt");
        nubilo::test::RgbImage frame;
        nubilo::test::RgbImage screen;
        ASSERT_TRUE(nubilo::test::ReadPng((dir / "last.png").string(), frame)) << dir.Read("output.txt");
        ASSERT_TRUE(nubilo::test::ReadXwd((dir / "window.xwd").string(), screen)) << server;
        // Under weston a second picture with its pointer elsewhere: a pixel is right in either.
        nubilo::test::RgbImage other = screen;
        if (std::string(server) == "weston") {
            ASSERT_TRUE(nubilo::test::ReadXwd((dir / "window2.xwd").string(), other));
        }
        const unsigned char* button = frame.At(frame.width - 1, 0);
        int ox = 0;
        int oy = 0;
        if (std::string(server) == "weston") {
            // The top row of the button: the rightmost, topmost run of its colour.
            int right = -1;
            int top = -1;
            for (int y = 0; y < screen.height && top < 0; ++y)
                for (int x = 0; x < screen.width; ++x) {
                    const unsigned char* p = screen.At(x, y);
                    if (p[0] == button[0] && p[1] == button[1] && p[2] == button[2]) {
                        top = y;
                        right = x;
                    }
                }
            ASSERT_GE(top, 0) << "no window under weston";
            ox = right - (frame.width * 2 - 1);
            oy = top;
            EXPECT_NE(dir.Read("output.txt").find("no window surface here"), std::string::npos) << dir.Read("output.txt");
        }
        ASSERT_GE(ox, 0);
        ASSERT_LE(ox + frame.width * 2, screen.width);
        ASSERT_LE(oy + frame.height * 2, screen.height) << server;
        int wrong = 0;
        int lit = 0;
        int wx0 = 1 << 30, wy0 = 1 << 30, wx1 = -1, wy1 = -1;  // where they differ
        for (int y = 0; y < frame.height * 2; ++y)
            for (int x = 0; x < frame.width * 2; ++x) {
                const unsigned char* f = frame.At(x / 2, y / 2);
                const unsigned char* p = screen.At(ox + x, oy + y);
                const unsigned char* q = other.At(ox + x, oy + y);
                if ((f[0] != p[0] || f[1] != p[1] || f[2] != p[2]) && (f[0] != q[0] || f[1] != q[1] || f[2] != q[2])) {
                    ++wrong;
                    wx0 = std::min(wx0, x);
                    wy0 = std::min(wy0, y);
                    wx1 = std::max(wx1, x);
                    wy1 = std::max(wy1, y);
                }
                lit += f[0] > 0 ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0) << server << ": pixels that differ from the frame, from (" << wx0 << ", " << wy0
                            << ") to (" << wx1 << ", " << wy1 << ") of the window at (" << ox << ", " << oy << ")";
        EXPECT_GT(lit, 1000) << "the frame shows the run";
    }
}

// What a full-screen 1024x768 screen must show: the frame at the largest whole zoom that fits,
// centred on black, and over it, when text is given, the device's note exactly as the device
// lays it out (screen_note.h); and how many pixels differ from that.
struct ScreenCheck {
    int wrong = 0;
    int noteColoured = 0;  // pixels of the note's colours anywhere on the screen
};

ScreenCheck CheckFullScreen(const nubilo::test::RgbImage& screen, const nubilo::test::RgbImage* frame, const char* text)
{
    using nubilo::device::kNoteBoxColour;
    using nubilo::device::kNoteTextColour;
    ScreenCheck check;
    if (screen.width != 1024 || screen.height != 768) {
        check.wrong = -1;
        return check;
    }
    nubilo::device::ViewLayout view;
    view.width = 240;
    view.height = 320;
    view.zoom = std::min(screen.width / view.width, screen.height / view.height);
    view.x = (screen.width - view.width * view.zoom) / 2;
    view.y = (screen.height - view.height * view.zoom) / 2;
    nubilo::device::ScreenNote note;
    note.Place(view, screen.height);
    if (text != nullptr) note.Show(text);
    const auto inside = [](int x, int y, const SDL_Rect& r) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; };
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const unsigned char* p = screen.At(x, y);
            const auto is = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return p[0] == r && p[1] == g && p[2] == b; };
            const bool boxColour = is(kNoteBoxColour.r, kNoteBoxColour.g, kNoteBoxColour.b);
            const bool textColour = is(kNoteTextColour.r, kNoteTextColour.g, kNoteTextColour.b);
            check.noteColoured += boxColour || textColour ? 1 : 0;
            if (text != nullptr && inside(x, y, note.Box())) {
                bool lit = false;
                for (const SDL_Rect& r : note.TextRects()) lit = lit || inside(x, y, r);
                check.wrong += (lit ? textColour : boxColour) ? 0 : 1;
                continue;
            }
            if (frame == nullptr) continue;
            const bool in = x >= view.x && y >= view.y && x < view.x + view.width * view.zoom && y < view.y + view.height * view.zoom;
            const unsigned char black[3] = {0, 0, 0};
            const unsigned char* f = in ? frame->At((x - view.x) / view.zoom, (y - view.y) / view.zoom) : black;
            check.wrong += is(f[0], f[1], f[2]) ? 0 : 1;
        }
    return check;
}

// F12 in full screen, where no title bar shows, over a frame that stays: the note in the
// picture's top-left corner, the frame exactly all around it; once its time is over the screen
// is the frame again, exactly, though the frame did not change under the note. The display is
// suspended, so there is no frame buffer to save: the note says so. With no window manager
// (the window covers the screen) and with one.
TEST(DesktopSession, F12InFullScreenShowsANoteOverTheFrameAndThenTheFrameAgain)
{
    for (const char* server : {"x11", "openbox"}) {
        SCOPED_TRACE(server);
        ScratchDir dir;
        RUN_OR_SKIP(s, server, "note-still", dir);
        // The capture that could not be saved is a missing output, as any other.
        EXPECT_EQ(s.result.at("exit"), "3") << dir.Read("output.txt");
        EXPECT_EQ(s.result.at("title_note"), "yes") << dir.Read("output.txt");
        EXPECT_EQ(s.result.at("title_after"), "plain");
        nubilo::test::RgbImage frame;
        nubilo::test::RgbImage note;
        nubilo::test::RgbImage after;
        ASSERT_TRUE(nubilo::test::ReadPng((dir / "last.png").string(), frame)) << dir.Read("output.txt");
        ASSERT_TRUE(nubilo::test::ReadXwd((dir / "note.xwd").string(), note));
        ASSERT_TRUE(nubilo::test::ReadXwd((dir / "after.xwd").string(), after));
        ASSERT_EQ(frame.width, 240);
        ASSERT_EQ(frame.height, 320);
        const ScreenCheck shown = CheckFullScreen(note, &frame, "Capture not saved");
        EXPECT_EQ(shown.wrong, 0) << "the note over the frame";
        EXPECT_GT(shown.noteColoured, 1000);
        const ScreenCheck gone = CheckFullScreen(after, &frame, nullptr);
        EXPECT_EQ(gone.wrong, 0) << "the frame alone once the note has gone";
        EXPECT_EQ(gone.noteColoured, 0);
    }
}

// While the run draws: F12's note names the PNG it saved, a second F12 while it is up names the
// next, and the captures are the frame alone, with none of the note's colours, though the
// second was taken while the note was on the screen.
TEST(DesktopSession, F12InFullScreenNamesTheCaptureWhileTheRunDraws)
{
    ScratchDir dir;
    RUN_OR_SKIP(s, "openbox", "note-live", dir);
    EXPECT_EQ(s.result.at("exit"), "0") << dir.Read("output.txt");
    EXPECT_EQ(s.result.at("title_note"), "yes") << dir.Read("output.txt");
    EXPECT_EQ(s.result.at("title_after"), "plain");
    struct Shot {
        const char* file;
        const char* text;  // the note it shows; nullptr: none
    };
    for (const Shot& shot : {Shot{"note.xwd", "Saved Nubilo_0000.png"}, Shot{"note2.xwd", "Saved Nubilo_0001.png"},
                             Shot{"after.xwd", nullptr}}) {
        SCOPED_TRACE(shot.file);
        nubilo::test::RgbImage screen;
        ASSERT_TRUE(nubilo::test::ReadXwd((dir / shot.file).string(), screen));
        const ScreenCheck check = CheckFullScreen(screen, nullptr, shot.text);
        EXPECT_EQ(check.wrong, 0) << (shot.text != nullptr ? shot.text : "no note");
        if (shot.text == nullptr) {
            EXPECT_EQ(check.noteColoured, 0) << "the note has gone";
        }
    }
    for (const char* name : {"run/Nubilo_0000.png", "run/Nubilo_0001.png"}) {
        nubilo::test::RgbImage capture;
        ASSERT_TRUE(nubilo::test::ReadPng((dir / name).string(), capture)) << name << "\n" << dir.Read("output.txt");
        EXPECT_EQ(capture.width, 240);
        EXPECT_EQ(capture.height, 320);
        nubilo::test::RgbImage asScreen;  // the capture where the screen shows the frame
        asScreen.width = 1024;
        asScreen.height = 768;
        asScreen.rgb.assign(1024u * 768u * 3u, 0);
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 480; ++x)
                std::memcpy(&asScreen.rgb[(static_cast<std::size_t>(y + 64) * 1024 + x + 272) * 3], capture.At(x / 2, y / 2), 3);
        EXPECT_EQ(CheckFullScreen(asScreen, nullptr, nullptr).noteColoured, 0) << name;
    }
}

// A window with a title bar says it there alone: the picture has no note over it.
TEST(DesktopSession, F12InAWindowWithATitleBarLeavesThePictureAlone)
{
    ScratchDir dir;
    RUN_OR_SKIP(s, "openbox", "note-window", dir);
    EXPECT_EQ(s.result.at("title_note"), "yes") << dir.Read("output.txt");
    nubilo::test::RgbImage window;
    ASSERT_TRUE(nubilo::test::ReadXwd((dir / "window.xwd").string(), window));
    ASSERT_EQ(window.width, 480);
    int noteColoured = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            const unsigned char* p = window.At(x, y);
            noteColoured += (p[0] == nubilo::device::kNoteBoxColour.r || p[0] == nubilo::device::kNoteTextColour.r) ? 1 : 0;
        }
    EXPECT_EQ(noteColoured, 0);
}

// Where the Wayland driver opens but can make no window (no EGL at all), the start fails in one
// line naming the reason, instead of a run nobody can see.
TEST(DesktopSession, AWaylandSessionWithoutAnyWindowIsOneLineAndExitStatus2)
{
    ScratchDir dir;
    RUN_OR_SKIP(s, "weston", "no-egl", dir);
    EXPECT_EQ(s.result.at("exit"), "2") << dir.Read("output.txt");
    // The program's one line (SDL's decoration library may say a word of its own before it).
    const std::string output = dir.Read("output.txt");
    const std::string line = "\nnubilo: NUBILO_DEVICE=window: cannot create a window on SDL's wayland driver: ";
    EXPECT_NE(("\n" + output).find(line), std::string::npos) << output;
    std::size_t ours = 0;
    for (std::size_t at = ("\n" + output).find("\nnubilo:"); at != std::string::npos; at = ("\n" + output).find("\nnubilo:", at + 1)) ++ours;
    EXPECT_EQ(ours, 1u) << output;
    EXPECT_FALSE(std::filesystem::exists(dir / "run/RunInfo.txt"));
}

}  // namespace
