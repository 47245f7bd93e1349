// What the recorder writes is an input script that plays back the same input at the same steps.
#include "device/compact_script.h"
#include "device/input_recorder.h"
#include "device/input_script.h"
#include "device/key_names.h"
#include "platform/gx.h"
#include "platform/win_api.h"

#include "tests/support/file_text.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

namespace {

using nubilo::device::InputRecorder;
using nubilo::device::ScriptCommand;
using nubilo::device::ScriptCommandKind;

// Feeds the recorder activation, pen and key input and checks the script text it writes, then
// parses that text to see that the same commands come back. Steps stands for the frame loop: the
// recorder is not told of steps directly but picks them up from GXEndDraw and writes them as wait
// lines ahead of the next input. The other tests send each nameable key through KeyText and the
// parser, and check the error text when the file cannot be created.
void Steps(int n)
{
    for (int i = 0; i < n; ++i) GXEndDraw();  // each step of the frame loop ends with one
}

TEST(InputRecorder, WritesAScriptThatParsesBackToTheSameInputAndSteps)
{
    nubilo::test::ScratchDir dir;
    const std::string path = (dir / "session.txt").string();
    {
        InputRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.Open(path, 240, 320, error)) << error;
        recorder.Activation(true);
        Steps(12);
        recorder.Pen(WM_LBUTTONDOWN, 10, 20);
        recorder.Pen(WM_MOUSEMOVE, 11, 21);
        Steps(1);
        recorder.Pen(WM_LBUTTONUP, 11, 21);
        // Ctrl pressed alone leaves no line; it survives as the modifier of the next key, written
        // as ctrl+q.
        recorder.Key(VK_CONTROL, FCONTROL);  // no script key: not written
        recorder.Key('Q', FCONTROL);
        Steps(3);
        recorder.Key(VK_F1 + 4, FSHIFT | FALT);
        recorder.Activation(false);
        // Adds the final close line. No steps ran since the last activation, so no wait stands
        // before it.
        recorder.Close();
    }
    // Read after the block has ended the recorder's life, so the file is complete.
    const std::string text = nubilo::test::ReadFile(path);
    EXPECT_EQ(text,
              "# nubilo input recorded from a 240x320 window; play it with NUBILO_INPUT\n"
              "activate 1\nwait 12\ndown 10 20\nmove 11 21\nwait 1\nup 11 21\nkey ctrl+q\nwait 3\n"
              "key shift+alt+f5\nactivate 0\nclose\n");

    nubilo::device::CompactScript script;
    nubilo::device::ScriptParseError parseError;
    ASSERT_TRUE(nubilo::device::ParseInputScript(text, script, parseError)) << parseError.message;
    // The leading # line is no command, which leaves eleven: index 6 is ctrl+q and index 8 is
    // shift+alt+f5.
    ASSERT_EQ(script.size(), 11u);
    EXPECT_EQ(script[6].kind, ScriptCommandKind::Key);
    EXPECT_EQ(script[6].virtualKey, 'Q');
    EXPECT_EQ(script[6].modifiers, FCONTROL);
    EXPECT_EQ(script[8].virtualKey, VK_F1 + 4);
    EXPECT_EQ(script[8].modifiers, FSHIFT | FALT);
}

TEST(InputRecorder, EveryKeyItNamesParsesBack)
{
    std::vector<WORD> keys = {VK_ESCAPE, VK_RETURN, VK_SPACE};
    // Virtual keys of letters and digits equal their upper-case ASCII codes, so plain character
    // ranges cover them.
    for (WORD k = 'A'; k <= 'Z'; ++k) keys.push_back(k);
    for (WORD k = '0'; k <= '9'; ++k) keys.push_back(k);
    for (WORD k = VK_F1; k <= VK_F12; ++k) keys.push_back(k);
    for (const WORD key : keys) {
        const std::string text = "key " + nubilo::device::KeyText(key, FCONTROL);
        nubilo::device::CompactScript script;
        nubilo::device::ScriptParseError error;
        // Fatal, because script[0] below needs a parsed command.
        ASSERT_TRUE(nubilo::device::ParseInputScript(text, script, error)) << text << ": " << error.message;
        EXPECT_EQ(script[0].virtualKey, key) << text;
        EXPECT_EQ(script[0].modifiers, FCONTROL) << text;
    }
}

TEST(InputRecorder, AFileThatCannotBeMadeIsOneLine)
{
    InputRecorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.Open("/nonexistent-folder/session.txt", 240, 320, error));
    EXPECT_EQ(error, "NUBILO_RECORD=/nonexistent-folder/session.txt: cannot create the file: No such file or directory");
    // Named as the setting was given.
    EXPECT_FALSE(recorder.Open("/nonexistent-folder/session.txt", 240, 320, error, "--record"));
    EXPECT_EQ(error, "--record=/nonexistent-folder/session.txt: cannot create the file: No such file or directory");
}

}  // namespace
