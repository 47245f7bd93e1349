/*
 * Checks what LogMessage and ReportLastError send to the debug output, as a DebugOutputRecorder
 * collects it in calls. A message must arrive as a single call, cut to at most 1023 bytes with its
 * line end kept. Two pieces of global state steer the code under test, gLogFile and the last error
 * code, and the tests that set them put them back afterwards.
 */
#include "diag/last_error_report.h"
#include "diag/log.h"
#include "platform/last_error.h"
#include "platform/wide_text.h"
#include "tests/support/debug_output_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using nubilo::test::DebugOutputRecorder;

TEST(LogMessage, OneCallPerMessageEndingInTheFormatsLineEnd)
{
    DebugOutputRecorder output;
    LogMessage("File not found %s\n", "Nubilo_Config.txt");
    ASSERT_EQ(output.calls.size(), 1u);
    EXPECT_EQ(output.calls[0], "File not found Nubilo_Config.txt\n");
}

TEST(LogMessage, TextThatFitsArrivesUnchanged)
{
    // 127 was the old limit of the wide copy; longer texts up to the format buffer now pass whole.
    for (const std::size_t length : {std::size_t{1}, std::size_t{127}, std::size_t{128}, std::size_t{1023}}) {
        DebugOutputRecorder output;
        // The length counts the line feed, so 1023 means 1022 letters and "\n", the longest text
        // here that must pass whole.
        std::string text(length - 1, 'a');
        text += '\n';
        LogMessage("%s", text.c_str());
        ASSERT_EQ(output.calls.size(), 1u);
        EXPECT_EQ(output.calls[0], text) << length;
    }
}

struct CutCase {
    const char* label;
    std::string body;     // formatted into "%s" followed by the line end
    const char* format;
    std::string lineEnd;
};

TEST(LogMessage, OverLongTextIsCutAtACharacterAndKeepsItsLineEnd)
{
    // "a" then two-byte characters puts a character across the cut at byte 1022.
    std::string straddling = "a";
    while (straddling.size() < 1500) straddling += "\xC3\xA9";
    // In the straddling text the two-byte characters start at odd offsets. With one byte kept for
    // "\n", 1022 remain for the body, but the character at 1021 needs two, so 1021 bytes of body
    // are kept.
    const CutCase cases[] = {
        {"ascii, LF", std::string(2000, 'x'), "%s\n", "\n"},
        {"ascii, CR LF", std::string(2000, 'x'), "%s\r\n", "\r\n"},
        {"no line end", std::string(2000, 'x'), "%s", ""},
        {"utf-8 across the cut", straddling, "%s\n", "\n"},
    };
    for (const auto& c : cases) {
        DebugOutputRecorder output;
        LogMessage(c.format, c.body.c_str());
        ASSERT_EQ(output.calls.size(), 1u) << c.label;
        const std::string& shown = output.calls[0];
        EXPECT_LE(shown.size(), 1023u) << c.label;
        // The lower bound leaves room for dropping a split character, yet catches a cut that loses
        // more than that.
        EXPECT_GE(shown.size(), 1020u) << c.label;
        EXPECT_EQ(shown.substr(shown.size() - c.lineEnd.size()), c.lineEnd) << c.label;
        const std::string kept = shown.substr(0, shown.size() - c.lineEnd.size());
        EXPECT_EQ(kept, c.body.substr(0, kept.size())) << c.label;  // a prefix: no replacement characters
    }
}

TEST(LogMessage, LogFileReceivesTheSameText)
{
    DebugOutputRecorder output;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    gLogFile = file;
    LogMessage("Error %d:%s in xml file %s\n", 4, "not well-formed", "Nubilo_Config.txt");
    // Detached before the file is closed, so no later message is written to a closed stream.
    gLogFile = nullptr;
    // Going from writing to reading on one stream needs a repositioning call in between.
    std::rewind(file);
    char read[128] = {};
    ASSERT_NE(std::fgets(read, sizeof read, file), nullptr);
    std::fclose(file);
    EXPECT_EQ(std::string(read), "Error 4:not well-formed in xml file Nubilo_Config.txt\n");
    ASSERT_EQ(output.calls.size(), 1u);
    EXPECT_EQ(output.calls[0], read);
}

// The system text for a code, read through the platform's non-allocating form.
std::string SystemText(DWORD code)
{
    WCHAR buffer[256];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0x400, buffer, 256, nullptr);
    // No text for the code gives an empty string.
    if (length == 0) return {};
    return nubilo::platform::Utf16ToUtf8(std::u16string_view(buffer, length));
}

TEST(ReportLastError, WritesTheSystemTextOrNothing)
{
    // Code 0 is what start-up leaves when the display layer fails without saying why.
    const struct {
        DWORD code;
        bool hasText;
    } cases[] = {{ERROR_SUCCESS, true}, {ERROR_ACCESS_DENIED, true}, {0xDEAD, false}};
    for (const auto& c : cases) {
        DebugOutputRecorder output;
        // Set directly before the report, since other calls in between could change the last
        // error.
        SetLastError(c.code);
        ReportLastError();
        if (c.hasText) {
            ASSERT_EQ(output.calls.size(), 1u) << c.code;
            EXPECT_EQ(output.calls[0], SystemText(c.code)) << c.code;
            // SystemText is empty when its lookup fails, so the equality above could hold between
            // two empty strings.
            EXPECT_FALSE(output.calls[0].empty());
        } else {
            // A code without a system text must produce no call at all, not an empty message.
            EXPECT_TRUE(output.calls.empty()) << c.code;
        }
    }
    SetLastError(0);
}

}  // namespace
