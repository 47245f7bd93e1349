// The resource and version calls over the table the program registers.
#include "platform/resources.h"

#include "platform/ascii_case.h"
#include "host/files.h"
#include "platform/last_error.h"
#include "platform/module_path.h"
#include "platform/wide_text.h"

#include <climits>
#include <cstring>
#include <string>

namespace nubilo::platform {
namespace {

// Borrowed from the caller and null until RegisterResources; each lookup tests for null before
// reading through it.
const ResourceTable* gTable = nullptr;

// Serves as a token: the code here compares and returns it but never reads through it.
const HMODULE kProgramModule = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x10000000));

bool IsProgramInstance(HINSTANCE instance) { return instance == nullptr || instance == kProgramModule; }

// Empty when the path is unknown or does not fit, so callers test for that before comparing.
std::u16string OwnModulePath()
{
    WCHAR path[PATH_MAX + 1];
    if (GetModuleFileNameW(nullptr, path, PATH_MAX + 1) == 0) return {};
    return path;
}

// The version calls serve only the program's own file: the path GetModuleFileNameW gives, or
// another name of the same file.
bool IsOwnModulePath(LPCWSTR path)
{
    // Each false return sets the last error, so both version calls can pass the failure straight
    // on.
    if (path == nullptr || path[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::u16string given(path, WideLength(path));
    const std::u16string own = OwnModulePath();
    // Equal text is accepted without a look at the file system, so the program's recorded path
    // still works after its file is renamed or deleted.
    if (!own.empty() && given == own) return true;
    const std::string givenUtf8 = Utf16ToUtf8(given);
    if (!host::FileExists(givenUtf8)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (host::IsRunningImage(givenUtf8) || (!own.empty() && host::SameFile(givenUtf8, Utf16ToUtf8(own)))) return true;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
}

// The version block: a header, a directory of entries, then the values, each at a 4-byte
// boundary so the caller's block (from malloc) gives aligned text.
//   u32 magic, u32 total size, u32 entry count
//   per entry: u32 name offset, u32 name units, u32 value offset, u32 value bytes, u32 value length
// Names are query paths without the leading backslash, UTF-16, unterminated; string values are
// UTF-16 and terminated, their length counted in characters with the terminator.
constexpr std::uint32_t kVersionMagic = 0x5256424Eu;
// Three u32 fields here and five in each directory entry.
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kEntryBytes = 20;

// Copies the bytes because the block may sit at any address. The byte order is the machine's own,
// matching WriteU32.
std::uint32_t ReadU32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Overwrites four bytes that must already exist in the block; only Append makes it grow.
void WriteU32(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t v) { std::memcpy(&block[at], &v, sizeof v); }

// Returns where the data starts. That offset is a multiple of 4 only if the size was one on entry,
// which the padding keeps true for the next call: 6 bytes added at 32 return 32 and leave the size
// at 40.
std::size_t Append(std::vector<std::uint8_t>& block, const void* data, std::size_t bytes)
{
    const std::size_t at = block.size();
    block.insert(block.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + bytes);
    while (block.size() % 4 != 0) block.push_back(0);
    return at;
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    const char16_t f = AsciiLower(c);
    if (f >= u'a' && f <= u'f') return f - u'a' + 10;
    return -1;
}

// "080904b0" -> language 0x0809, code page 0x04B0.
bool ParseTableName(std::u16string_view name, std::uint16_t& language, std::uint16_t& codePage)
{
    // Exactly eight digits of 4 bits fill the 32-bit value without overflow. The outputs are
    // written only on success.
    if (name.size() != 8) return false;
    std::uint32_t v = 0;
    for (const char16_t c : name) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    language = static_cast<std::uint16_t>(v >> 16);
    codePage = static_cast<std::uint16_t>(v & 0xFFFF);
    return true;
}

}  // namespace

void RegisterResources(const ResourceTable* table) { gTable = table; }

// Compares addresses, not ids, because an accelerator handle is the address of its table entry.
bool IsRegisteredAcceleratorTable(const AcceleratorTableResource* table)
{
    if (gTable == nullptr || table == nullptr) return false;
    for (std::size_t i = 0; i < gTable->acceleratorTableCount; ++i)
        if (&gTable->acceleratorTables[i] == table) return true;
    return false;
}

std::u16string_view RegisteredProductName()
{
    if (gTable == nullptr) return {};
    for (std::size_t i = 0; i < gTable->versionStringCount; ++i) {
        const VersionStringResource& r = gTable->versionStrings[i];
        // This key match is case-sensitive, unlike the lookup in VerQueryValueW.
        if (r.key != nullptr && r.value != nullptr && std::u16string_view(r.key) == u"ProductName") return r.value;
    }
    return {};
}

// The handle is only compared with the addresses of registered icons, never followed, so one from
// a table since replaced yields nullptr.
const IconResource* RegisteredIcon(HICON icon)
{
    if (gTable == nullptr || icon == nullptr) return nullptr;
    for (std::size_t i = 0; i < gTable->iconCount; ++i)
        if (reinterpret_cast<HICON>(const_cast<IconResource*>(&gTable->icons[i])) == icon) return &gTable->icons[i];
    return nullptr;
}

// Works in two passes. The first gathers names and values, because the directory's size depends on
// the number of entries; the second appends the data and fills in its offsets.
std::vector<std::uint8_t> BuildVersionBlock()
{
    if (gTable == nullptr || gTable->versionStringCount == 0) return {};
    struct Entry {
        std::u16string name;
        std::vector<std::uint8_t> value;
        std::uint32_t length;
    };
    std::vector<Entry> entries;
    std::vector<std::uint8_t> translations;
    std::vector<std::u16string_view> tables;
    for (std::size_t i = 0; i < gTable->versionStringCount; ++i) {
        const VersionStringResource& r = gTable->versionStrings[i];
        if (r.table == nullptr || r.key == nullptr || r.value == nullptr) continue;
        const std::u16string_view table(r.table, WideLength(r.table));
        const std::u16string_view value(r.value, WideLength(r.value));
        Entry e;
        e.name = u"StringFileInfo\\" + std::u16string(table) + u"\\" + std::u16string(r.key, WideLength(r.key));
        // resize zero-fills, so the copy below leaves the terminator in place: "1.0" takes 8 bytes
        // and has length 4.
        e.value.resize((value.size() + 1) * sizeof(char16_t));
        std::memcpy(e.value.data(), value.data(), value.size() * sizeof(char16_t));
        e.length = static_cast<std::uint32_t>(value.size() + 1);
        entries.push_back(std::move(e));

        bool seen = false;
        // Many strings can share one table, but its translation pair must appear once. Names
        // differing only in case count as the same table.
        for (const auto t : tables) seen = seen || EqualsNoCase(t, table);
        std::uint16_t language = 0;
        std::uint16_t codePage = 0;
        // A table name that is not eight hex digits adds no translation pair, though its strings
        // stay available to queries.
        if (!seen && ParseTableName(table, language, codePage)) {
            tables.push_back(table);
            const std::uint16_t pair[2] = {language, codePage};
            translations.insert(translations.end(), reinterpret_cast<const std::uint8_t*>(pair),
                                reinterpret_cast<const std::uint8_t*>(pair) + sizeof pair);
        }
    }
    // All pairs form one value whose length is counted in bytes, not characters: two tables give
    // 8.
    if (!translations.empty())
        entries.push_back({u"VarFileInfo\\Translation", translations, static_cast<std::uint32_t>(translations.size())});
    // Reached when every registered string had a null field and was skipped.
    if (entries.empty()) return {};

    // Reserving the header and directory first makes Append place the data after them. With one
    // entry the data starts at 12 + 20 = 32.
    std::vector<std::uint8_t> block(kHeaderBytes + kEntryBytes * entries.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Kept as an offset, since the appends below may reallocate the block and would invalidate
        // a pointer into it.
        const std::size_t at = kHeaderBytes + kEntryBytes * i;
        const std::size_t nameAt = Append(block, entries[i].name.data(), entries[i].name.size() * sizeof(char16_t));
        const std::size_t valueAt = Append(block, entries[i].value.data(), entries[i].value.size());
        WriteU32(block, at, static_cast<std::uint32_t>(nameAt));
        WriteU32(block, at + 4, static_cast<std::uint32_t>(entries[i].name.size()));
        WriteU32(block, at + 8, static_cast<std::uint32_t>(valueAt));
        WriteU32(block, at + 12, static_cast<std::uint32_t>(entries[i].value.size()));
        WriteU32(block, at + 16, entries[i].length);
    }
    // The header comes last because the total size is known only after the final append.
    WriteU32(block, 0, kVersionMagic);
    WriteU32(block, 4, static_cast<std::uint32_t>(block.size()));
    WriteU32(block, 8, static_cast<std::uint32_t>(entries.size()));
    return block;
}

}  // namespace nubilo::platform

using namespace nubilo::platform;

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    if (moduleName == nullptr) return kProgramModule;
    const std::u16string given(moduleName, WideLength(moduleName));
    const std::u16string own = OwnModulePath();
    const std::size_t slash = own.rfind(u'/');
    const std::u16string base = slash == std::u16string::npos ? own : own.substr(slash + 1);
    // Accepts the full path or the bare file name, case-sensitively. Without the empty test, an
    // empty name would match an unknown path.
    if (!own.empty() && (given == own || given == base)) return kProgramModule;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax)
{
    if (buffer == nullptr || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The first entry with this id and a non-null text wins; an entry without text is passed over.
    const StringResource* found = nullptr;
    if (IsProgramInstance(instance) && gTable != nullptr)
        for (std::size_t i = 0; i < gTable->stringCount && found == nullptr; ++i)
            if (gTable->strings[i].id == id && gTable->strings[i].text != nullptr) found = &gTable->strings[i];
    if (found == nullptr) {
        // With size 0 the buffer stands for a pointer, so on failure it is left untouched.
        if (bufferMax > 0) buffer[0] = 0;
        SetLastError(IsProgramInstance(instance) ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_INVALID_HANDLE);
        return 0;
    }
    const std::size_t length = WideLength(found->text);
    if (bufferMax == 0) {
        // Size 0 asks for the resource's own read-only text instead of a copy.
        *reinterpret_cast<const WCHAR**>(buffer) = found->text;
        // For this form buffer must really point to a WCHAR pointer. The length matters to the
        // caller as the full, uncut count without the terminator.
        return static_cast<int>(length);
    }
    // bufferMax is at least 1 here, so the subtraction cannot go negative. One place is kept for
    // the terminator: 10 characters into a buffer of 5 copy 4 and return 4.
    const std::size_t n = length < static_cast<std::size_t>(bufferMax - 1) ? length : static_cast<std::size_t>(bufferMax - 1);
    std::memcpy(buffer, found->text, n * sizeof(WCHAR));
    buffer[n] = 0;
    return static_cast<int>(n);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    // Icons are found by number only. IS_INTRESOURCE tells an id packed into the pointer from a
    // real string, which must be refused before the cast below.
    if (name == nullptr || !IS_INTRESOURCE(name) || !IsProgramInstance(instance) || gTable == nullptr) {
        SetLastError(name == nullptr ? ERROR_INVALID_PARAMETER : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    // The handle is the address of the table's own entry, which RegisteredIcon recognises; nothing
    // is allocated, and it lasts as long as the table.
    for (std::size_t i = 0; i < gTable->iconCount; ++i)
        if (gTable->icons[i].id == id) return reinterpret_cast<HICON>(const_cast<IconResource*>(&gTable->icons[i]));
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name)
{
    // Follows the same rules as LoadIconW: integer ids only, and a null name gets its own error
    // code.
    if (name == nullptr || !IS_INTRESOURCE(name) || !IsProgramInstance(instance) || gTable == nullptr) {
        SetLastError(name == nullptr ? ERROR_INVALID_PARAMETER : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    for (std::size_t i = 0; i < gTable->acceleratorTableCount; ++i)
        if (gTable->acceleratorTables[i].id == id)
            return reinterpret_cast<HACCEL>(const_cast<AcceleratorTableResource*>(&gTable->acceleratorTables[i]));
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle)
{
    if (handle != nullptr) *handle = 0;
    if (!IsOwnModulePath(path)) return 0;
    // Builds the whole block just to measure it. GetFileVersionInfoW builds it again, so the sizes
    // agree as long as the registered table is unchanged between the calls.
    const std::vector<std::uint8_t> block = BuildVersionBlock();
    if (block.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoW(LPCWSTR path, DWORD, DWORD length, void* data)
{
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!IsOwnModulePath(path)) return FALSE;
    const std::vector<std::uint8_t> block = BuildVersionBlock();
    if (block.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // A cut block would point past its end; refuse it whole.
    if (length < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Copies the block's own size, not length, so any extra room in the caller's buffer stays as
    // it was.
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

// Reads only the caller's block, not the registered table. The result points into that block and
// is valid only while it lives.
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* length)
{
    // Cleared before any check, so every failure leaves a null pointer and length 0. The length
    // output is optional, the buffer is not.
    if (buffer != nullptr) *buffer = nullptr;
    if (length != nullptr) *length = 0;
    if (block == nullptr || subBlock == nullptr || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    if (ReadU32(bytes) != kVersionMagic) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Held in 64 bits so that the sums and products of 32-bit fields below cannot wrap around and
    // pass the range checks.
    const std::uint64_t size = ReadU32(bytes + 4);
    const std::uint64_t count = ReadU32(bytes + 8);
    // Stored names have no leading backslash, so "\VarFileInfo\Translation" is stripped to match.
    // A query of backslashes alone becomes empty and finds nothing.
    std::u16string_view query(subBlock, WideLength(subBlock));
    while (!query.empty() && query.front() == u'\\') query.remove_prefix(1);
    // The whole directory must lie within the stated size before an entry is read: two entries
    // need at least 12 + 2 * 20 = 52 bytes.
    if (kHeaderBytes + count * kEntryBytes > size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = bytes + kHeaderBytes + i * kEntryBytes;
        const std::uint64_t nameAt = ReadU32(entry);
        const std::uint64_t nameUnits = ReadU32(entry + 4);
        const std::uint64_t valueAt = ReadU32(entry + 8);
        const std::uint64_t valueBytes = ReadU32(entry + 12);
        // An entry reaching past the block ends the search rather than being skipped, and the
        // query then fails as not found.
        if (nameAt + nameUnits * 2 > size || valueAt + valueBytes > size) break;
        // The cheap length test spares a copy for most mismatches and comes after the range check,
        // so the copy below stays within the block.
        if (nameUnits != query.size()) continue;
        std::u16string name(nameUnits, u'\0');
        std::memcpy(name.data(), bytes + nameAt, nameUnits * 2);
        if (!EqualsNoCase(name, query)) continue;
        *buffer = const_cast<std::uint8_t*>(bytes + valueAt);
        // Characters with the terminator for a string, bytes for the translation pairs, as
        // BuildVersionBlock stored it.
        if (length != nullptr) *length = ReadU32(entry + 16);
        return TRUE;
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}
