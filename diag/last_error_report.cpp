#include "diag/last_error_report.h"

#include "platform/debug_output.h"
#include "platform/last_error.h"

namespace {
// Neutral language, default sub-language: the user's default language.
constexpr DWORD kUserDefaultLanguage = 0x400;
}  // namespace

void ReportLastError()
{
    const DWORD code = GetLastError();
    LPWSTR text = nullptr;
    // With ALLOCATE_BUFFER the buffer argument receives the address of a block the system allocates.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                                        kUserDefaultLanguage, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (text == nullptr) return;
    if (length > 0) OutputDebugStringW(text);
    // Freed even when the text came back empty: the block is ours either way.
    LocalFree(text);
}
