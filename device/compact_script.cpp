/*
 * Packs each command into a fixed-size record on push_back and rebuilds it in operator[]. Changes
 * go through Writable, which creates the data on first use and separates it from other copies,
 * while reads use the shared data directly. File names live in text blocks, and the record holds
 * only their position.
 */
#include "device/compact_script.h"

#include <cstring>

namespace nubilo::device {

CompactScript::Data& CompactScript::Writable()
{
    if (!mData) {
        mData = std::make_shared<Data>();
    } else if (mData.use_count() > 1) {
        // Shared with a copy: this one gets its own before it changes.
        auto own = std::make_shared<Data>();
        // A plain copy of the records would not do for file names: their value is a position in
        // the old text blocks. Text still reads from mData here, because the new data replaces it
        // only after the loop.
        for (std::size_t i = 0; i < mData->count; ++i) {
            if (own->count % kBlockCommands == 0) own->blocks.push_back(std::make_unique<Packed[]>(kBlockCommands));
            Packed p = mData->blocks[i / kBlockCommands][i % kBlockCommands];
            const auto kind = static_cast<ScriptCommandKind>(p.kind);
            if (kind == ScriptCommandKind::Screenshot || kind == ScriptCommandKind::Capture)
                p.value = KeepText(*own, Text(p.value));
            own->blocks.back()[own->count % kBlockCommands] = p;
            ++own->count;
        }
        mData = std::move(own);
    }
    return *mData;
}

std::uint64_t CompactScript::KeepText(Data& data, std::string_view text)
{
    const std::size_t need = text.size() + 1;
    // A name is kept in one piece, so a new block starts when the last one lacks room for it and
    // its zero byte. A name of 70000 bytes exceeds the usual 65536 and gets a block of 70001.
    if (data.text.empty() || data.textUsed + need > data.textSizes.back()) {
        const std::size_t size = need > kTextBlockBytes ? need : kTextBlockBytes;
        data.text.push_back(std::make_unique<char[]>(size));
        data.textSizes.push_back(size);
        data.textUsed = 0;
    }
    char* at = data.text.back().get() + data.textUsed;
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = 0;
    // Block index in the high half, offset in the low half: block 1, offset 10 gives 0x10000000A.
    const std::uint64_t where = (static_cast<std::uint64_t>(data.text.size() - 1) << 32) | data.textUsed;
    data.textUsed += need;
    return where;
}

std::string_view CompactScript::Text(std::uint64_t where) const
{
    // The terminator marks the end, so no length is stored. The view is good only while the text
    // block lives.
    const char* at = mData->text[where >> 32].get() + (where & 0xFFFFFFFFu);
    return std::string_view(at);
}

void CompactScript::push_back(const ScriptCommand& command)
{
    Data& data = Writable();
    Packed p{};
    p.kind = static_cast<std::uint8_t>(command.kind);
    p.line = static_cast<std::uint32_t>(command.line);
    switch (command.kind) {
    case ScriptCommandKind::Wait: p.value = command.passes; break;
    case ScriptCommandKind::PenDown:
    case ScriptCommandKind::PenMove:
    case ScriptCommandKind::PenUp:
        // Each coordinate passes through uint32 so that a negative X cannot spread its sign into
        // Y: X -1 and Y 2 give 0x00000002FFFFFFFF.
        p.value = static_cast<std::uint32_t>(command.x) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(command.y)) << 32);
        break;
    case ScriptCommandKind::Key:
        p.virtualKey = command.virtualKey;
        p.flags = command.modifiers;
        break;
    case ScriptCommandKind::Activate: p.flags = command.active ? 1 : 0; break;
    case ScriptCommandKind::Close: break;
    case ScriptCommandKind::Screenshot:
    case ScriptCommandKind::Capture: p.value = KeepText(data, command.path); break;
    }
    // A full last block, or none yet, calls for a new one; command 4096 lands in block 1, slot 0.
    if (data.count % kBlockCommands == 0) data.blocks.push_back(std::make_unique<Packed[]>(kBlockCommands));
    data.blocks.back()[data.count % kBlockCommands] = p;
    ++data.count;
}

ScriptCommand CompactScript::operator[](std::size_t index) const
{
    // Unchecked: index must be below size(), and an empty script may have no data at all.
    const Packed& p = mData->blocks[index / kBlockCommands][index % kBlockCommands];
    ScriptCommand c;
    c.kind = static_cast<ScriptCommandKind>(p.kind);
    c.line = static_cast<int>(p.line);
    switch (c.kind) {
    case ScriptCommandKind::Wait: c.passes = p.value; break;
    case ScriptCommandKind::PenDown:
    case ScriptCommandKind::PenMove:
    case ScriptCommandKind::PenUp:
        c.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.value));
        c.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.value >> 32));
        break;
    case ScriptCommandKind::Key:
        c.virtualKey = p.virtualKey;
        c.modifiers = p.flags;
        break;
    case ScriptCommandKind::Activate: c.active = p.flags != 0; break;
    case ScriptCommandKind::Close: break;
    case ScriptCommandKind::Screenshot:
    case ScriptCommandKind::Capture: c.path = std::string(Text(p.value)); break;
    }
    return c;
}

}  // namespace nubilo::device
