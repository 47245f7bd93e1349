// A parsed input script, held in a few bytes a command: a script of millions of short lines
// takes a small multiple of its file's size, not tens of times it. Commands sit in fixed-size
// blocks (never moved or copied as the script grows) and file names in blocks of text of their
// own. Copies share the parsed commands until one of them is changed.
#pragma once

#include "device/input_script.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace nubilo::device {

class CompactScript {
public:
    std::size_t size() const { return mData ? mData->count : 0; }
    bool empty() const { return size() == 0; }
    ScriptCommand operator[](std::size_t index) const;  // the command as parsed
    void push_back(const ScriptCommand& command);
    void clear() { mData.reset(); }

private:
    // 16 bytes: the kind, the key and its modifiers (or the activation), the line, and one
    // value: the passes of a wait, X and Y of a pen command, or where a file name is kept.
    struct Packed {
        std::uint8_t kind;
        std::uint8_t flags;
        std::uint16_t virtualKey;
        std::uint32_t line;
        std::uint64_t value;
    };
    static_assert(sizeof(Packed) == 16);
    static constexpr std::size_t kBlockCommands = 4096;
    static constexpr std::size_t kTextBlockBytes = 64 * 1024;

    struct Data {
        std::vector<std::unique_ptr<Packed[]>> blocks;
        std::vector<std::unique_ptr<char[]>> text;  // file names, each ended by a zero byte
        std::vector<std::size_t> textSizes;         // the size of each text block
        std::size_t textUsed = 0;                   // bytes used in the last text block
        std::size_t count = 0;
    };

    Data& Writable();
    std::uint64_t KeepText(Data& data, std::string_view text);
    std::string_view Text(std::uint64_t where) const;

    std::shared_ptr<Data> mData;
};

}  // namespace nubilo::device
