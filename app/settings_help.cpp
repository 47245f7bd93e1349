/*
 * Builds the settings help as one string, row by row from the settings table. The device names are
 * joined first, because a row without its own value list shows them instead. Each row then gives
 * an option and variable entry, broken at most once, and a sentence passed through the word
 * wrapper, which ends it with a newline.
 */
#include "app/settings_help.h"

#include "device/setting_table.h"

#include <string_view>

namespace nubilo::app {
namespace {

constexpr std::size_t kWidth = 79;
constexpr std::string_view kIndent = "      ";

// text's words on lines of at most kWidth columns, each line indented.
void AppendWrapped(std::string& out, std::string_view text)
{
    std::size_t column = 0;
    while (!text.empty()) {
        // With no space left, npos makes substr take the whole remainder, and the next line
        // empties text, ending the loop.
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
        if (word.empty()) continue;
        // From column 70 an 8-letter word ends at 79 and stays, while a 9-letter one wraps. A word
        // too long for any line is written whole.
        if (column > 0 && column + 1 + word.size() > kWidth) {
            out += '\n';
            column = 0;
        }
        if (column == 0) {
            out += kIndent;
            column = kIndent.size();
        } else {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    out += '\n';
}

}  // namespace

std::string SettingsHelp(device::DeviceTable devices)
{
    using device::SettingRow;
    std::string kinds;
    for (const device::DeviceKind* kind : devices) {
        if (!kinds.empty()) kinds += '|';
        kinds += kind->name;
    }

    std::string out;
    for (const SettingRow& row : device::SettingRows()) {
        const std::string values = row.values != nullptr ? row.values : kinds;
        std::string options = std::string("  ") + row.option;
        if (device::IsSwitch(row)) {
            if (row.offOption != nullptr) options += std::string(", ") + row.offOption;
        } else {
            options += "=" + values;
        }
        const std::string variable = std::string(row.variable) + "=" + values;
        // Too long for one line, the variable goes on the next.
        if (options.size() + 2 + variable.size() <= kWidth)
            out += options + ", " + variable + "\n";
        else
            out += options + ",\n  " + variable + "\n";
        // Help text must come without a final full stop, since one is added here.
        std::string text = row.help;
        if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
        text += ". Default: ";
        text += row.defaultText;
        text += '.';
        if ((row.scope & device::kOnHeadless) == 0) text += " Window only.";
        AppendWrapped(out, text);
    }
    return out;
}

}  // namespace nubilo::app
