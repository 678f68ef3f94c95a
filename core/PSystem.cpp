/*
 * Serves the engine's clock, language, date, message box, text conversion and progress calls from
 * globals in this file and the Os functions beneath. Setters store strings, hooks and pointers
 * that later calls read without any lock, and a hook left null is skipped. Looking up the user's
 * language also sets the code page, so asking for the language or formatting a date can change
 * what the code page conversions use next. Constructing a PSystem starts the timer that the time
 * functions read.
 */
#include "core/PSystem.h"

#include "core/PString.h"
#include "core/PSystemTimer.h"
#include "platform/os/OsClock.h"
#include "platform/os/OsLanguage.h"
#include "platform/os/OsMessageBox.h"
#include "platform/os/OsMessagePump.h"
#include "platform/os/OsProcessor.h"
#include "platform/os/OsTextConvert.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Fixed-size so that it is usable before and after every heap operation (the heaps report through it).
char g_title[256] = "Korvanta";
char g_userName[PSystem::kUserNameBytes] = "Player";
// Twelve characters are just enough for "windows-1252"; longer names are cut. Empty means not set
// yet.
char g_codePage[PSystem::kCodePageChars + 1] = "";

// The Steam layer's language record: filled once Steam has started.
struct SteamLanguage {
  bool filled = false;
  char code[8] = "";
  char codePage[PSystem::kCodePageChars + 1] = "";
} g_steamLanguage;

void* g_window = nullptr;
void (*g_restoreWindow)() = nullptr;
void (*g_resetFrameStatistics)() = nullptr;
// The address is kept, not the value, so the setting must stay alive until another pointer or null
// is installed.
int* g_minimiseOnDeactivation = nullptr;
void (*g_progressFrame)(const char*) = nullptr;
bool g_progressCancelled = false;

void CopyCut(char* dst, size_t size, const char* src) {
  if (!src) {
    src = "";
  }
  // size must be at least 1, or size - 1 wraps around. Limiting the scan means that src is read no
  // further than what fits.
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

struct LanguageRow {
  uint16_t primary;
  const char* code;
  const char* codePage;
};

const LanguageRow kLanguages[] = {
    {7, "de", "windows-1252"},  {10, "es", "windows-1252"}, {12, "fr", "windows-1252"},
    {16, "it", "windows-1252"}, {21, "pl", "windows-1250"}, {25, "ru", "windows-1251"},
};

// The language code of the user; sets the code page (see GetUserLanguage).
const char* UserLanguageCode() {
  const char* code = "en";
  const char* codePage = "windows-1252";
  // The low ten bits hold the primary language and the rest the regional variant: 0x0407 and
  // 0x0807 both give 7, "de". Languages without a row keep the English defaults.
  const uint16_t primary = OsGetUserDefaultLangID() & 0x3FF;
  for (const LanguageRow& row : kLanguages) {
    if (row.primary == primary) {
      code = row.code;
      codePage = row.codePage;
    }
  }
  if (g_steamLanguage.filled) {
    // The game language chosen in Steam wins, and texts in it need its code page.
    code = g_steamLanguage.code;
    codePage = g_steamLanguage.codePage;
  }
  // This replaces any code page set earlier by hand. The returned code may point into the Steam
  // record, so it has to be used before that record changes.
  PSystem::SetCodePage(codePage);
  return code;
}

const char* CodePageOrDefault() {
  // The default is stored rather than just returned, so GetCodePage reports the same name
  // afterwards.
  if (!g_codePage[0]) {
    PSystem::SetCodePage("windows-1252");
  }
  return g_codePage;
}

// Width of the terminator in an encoding's output.
size_t TerminatorBytes(const char* encoding) {
  // Only the beginning is compared, ignoring case, so "UTF-16LE" and names with a conversion
  // suffix match too.
  if (strncasecmp(encoding, "UTF-16", 6) == 0 || strncasecmp(encoding, "UCS-2", 5) == 0 ||
      strncasecmp(encoding, "UTF16", 5) == 0) {
    return 2;
  }
  if (strncasecmp(encoding, "UTF-32", 6) == 0 || strncasecmp(encoding, "UCS-4", 5) == 0 ||
      strncasecmp(encoding, "UTF32", 5) == 0) {
    return 4;
  }
  return 1;
}

// Zero-fills out, converts into all of it but the room of a terminator; returns the bytes written.
int Convert(const void* in, size_t inBytes, const char* from, void* out, size_t outBytes,
            const char* to) {
  if (!in || !out || !from || !to) {
    return 0;
  }
  // These zeros provide the terminator: the converter is given only the room before it, so the
  // last bytes stay untouched.
  std::memset(out, 0, outBytes);
  const size_t terminator = TerminatorBytes(to);
  if (outBytes < terminator) {
    return 0;
  }
  size_t room = outBytes - terminator;
  // Rounds down to whole units: 7 bytes of UTF-16 output leave 5 after the terminator, of which 4
  // are used.
  room -= room % terminator;
  long n = OsConvertText(from, to, in, inBytes, out, room);
  return n > 0 ? static_cast<int>(n) : 0;
}

// The setting is written back last, so a value changed while the box was open or by one of the
// hooks does not stick.
void AfterBox(int minimiseBefore) {
  if (g_restoreWindow) {
    g_restoreWindow();
  }
  if (g_resetFrameStatistics) {
    g_resetFrameStatistics();
  }
  if (g_minimiseOnDeactivation) {
    *g_minimiseOnDeactivation = minimiseBefore;
  }
}

}  // namespace

// --- Clock ---

PSystem::PSystem() { PSystemTimer::Global().Start(); }

PSystem::~PSystem() = default;

uint64_t PSystem::GetTimeMicroseconds64() { return PSystemTimer::Global().GetMicroseconds(); }

int PSystem::GetTimerFrequency() { return 1000000; }

// The division is done in double and only the result is narrowed. The float gets coarser with
// time: beyond 16384 seconds its steps are about 2 ms.
float GetTimeSeconds() { return static_cast<float>(PSystem::GetTimeMicroseconds64() / 1e6); }

void PSystem::WaitSeconds(float seconds) {
  // On the 64-bit reading: no wrap and no float rounding of the end time.
  const uint64_t start = GetTimeMicroseconds64();
  // Negative and NaN inputs fail the comparison and become 0. The cap at 1e18 keeps the conversion
  // to an integer in range, even for infinity.
  const double wait = seconds > 0 ? static_cast<double>(seconds) * 1e6 : 0.0;
  const uint64_t end = start + static_cast<uint64_t>(wait < 1e18 ? wait : 1e18);
  // The <= makes the wait end only once the clock has passed end, so even a wait of 0 lasts until
  // the next tick.
  while (GetTimeMicroseconds64() <= end) {}
}

void PSystem::Sleep(unsigned ms) { OsSleep(ms); }

void PumpMessages() { OsPumpMessages(); }

// --- Machine and user ---

int PSystem::GetProcessorCount() {
  int cores = OsGetPhysicalCoreCount();
  // A core count of 0 or less means unknown, and the logical count is used instead.
  return cores > 0 ? cores : OsGetLogicalProcessorCount();
}

PString PSystem::GetUserLanguage() { return PString(UserLanguageCode()); }

int PSystem::GetUserName(char* buffer, size_t size) {
  if (buffer && size) {
    CopyCut(buffer, size, g_userName);
  }
  return 0;
}

void PSystem::SetUserName(const char* name) { CopyCut(g_userName, sizeof g_userName, name); }

int PSystem::FormatDate(char* buffer, size_t size, int day, int month, int year) {
  if (!buffer || !size) {
    return 0;
  }
  const char* code = UserLanguageCode();
  int n;
  if (!std::strcmp(code, "en") || !std::strcmp(code, "fr") || !std::strcmp(code, "es") ||
      !std::strcmp(code, "it")) {
    n = std::snprintf(buffer, size, "%02d/%02d/%04d", day, month, year);
  } else if (!std::strcmp(code, "de")) {
    n = std::snprintf(buffer, size, "%02d.%02d.%04d", day, month, year);
  } else {
    // Polish and Russian end up here, as does any other code the Steam record may hold.
    n = std::snprintf(buffer, size, "%04d/%02d/%02d", year, month, day);
  }
  if (n < 0) {
    buffer[0] = 0;
    return 0;
  }
  // snprintf returns the length of the full text even when it was cut: a 10-character date in an
  // 8-byte buffer yields 7.
  return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

int PSystem::GetDateTimeStrings(char* date, size_t dateSize, char* time, size_t timeSize) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // The _r variant fills our own structure, so other users of localtime's shared buffer cannot
  // disturb it.
  localtime_r(&now, &local);
  if (date) {
    // tm counts months from 0 and years from 1900. A dateSize of 0 is caught inside FormatDate.
    FormatDate(date, dateSize, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  }
  if (time && timeSize) {
    std::snprintf(time, timeSize, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  }
  return date && time ? 1 : 0;
}

// --- Code page ---

const char* PSystem::GetCodePage() { return g_codePage; }

void PSystem::SetCodePage(const char* name) { CopyCut(g_codePage, sizeof g_codePage, name); }

void PSystem::SetSteamLanguage(const char* languageCode, const char* codePage) {
  if (!languageCode || !*languageCode) {
    // Only the record is cleared; the current code page stays until the next language lookup or
    // SetCodePage.
    g_steamLanguage = SteamLanguage{};
    return;
  }
  g_steamLanguage.filled = true;
  CopyCut(g_steamLanguage.code, sizeof g_steamLanguage.code, languageCode);
  CopyCut(g_steamLanguage.codePage, sizeof g_steamLanguage.codePage,
          codePage && *codePage ? codePage : "windows-1252");
  // Takes effect at once, without waiting for a language lookup.
  SetCodePage(g_steamLanguage.codePage);
}

// --- Message boxes ---

void PSystem::SetApplicationTitle(const char* title) { CopyCut(g_title, sizeof g_title, title); }

const char* PSystem::GetApplicationTitle() { return g_title; }

void PSystem::SetApplicationWindow(void* window) { g_window = window; }
void PSystem::SetWindowRestoreHook(void (*restore)()) { g_restoreWindow = restore; }
void PSystem::SetFrameStatisticsResetHook(void (*reset)()) { g_resetFrameStatistics = reset; }
void PSystem::SetMinimiseOnDeactivationSetting(int* setting) { g_minimiseOnDeactivation = setting; }

int PSystem::ShowMessage(const char* text) {
  // Unlike the two boxes below, this one runs no hooks and leaves the minimise setting alone.
  OsMessageBox(OsBoxKind::Information, g_title, text, g_window);
  return 1;
}

int PSystem::ShowMessage(const char* text, unsigned) { return ShowMessage(text); }

void PSystem::ShowError(const char* text) {
  // Read before the box opens, as the setting may change while it is shown. The 0 for a missing
  // setting is never written anywhere.
  const int minimise = g_minimiseOnDeactivation ? *g_minimiseOnDeactivation : 0;
  OsMessageBox(OsBoxKind::Error, g_title, text, g_window);
  AfterBox(minimise);
}

int PSystem::AskYesNo(const char* text) {
  const int minimise = g_minimiseOnDeactivation ? *g_minimiseOnDeactivation : 0;
  // Only the result 1 counts as Yes; every other result is taken as No.
  const int yes = OsMessageBox(OsBoxKind::Question, g_title, text, g_window) == 1;
  AfterBox(minimise);
  return yes ? 1 : 0;
}

// --- Text conversion ---

int PSystem::ConvertText(const void* in, size_t inBytes, const char* from, void* out,
                         size_t outBytes, const char* to) {
  return Convert(in, inBytes, from, out, outBytes, to);
}

int Utf8ToUtf16(const char* text, char16_t* out, size_t outBytes) {
  if (!text) {
    return 0;
  }
  // outBytes counts bytes while the result counts units: a buffer of 64 units is passed as 128 and
  // takes up to 63 units plus the terminator.
  return Convert(text, std::strlen(text), "UTF-8", out, outBytes, "UTF-16LE") / 2;
}

int Utf16ToUtf8(const char16_t* text, char* out, size_t outBytes) {
  if (!text) {
    return 0;
  }
  // The converter wants a byte count, so the number of 16-bit units is doubled; the terminator is
  // not converted.
  return Convert(text, static_cast<size_t>(PSystem::WideLength(text)) * 2, "UTF-16LE", out,
                 outBytes, "UTF-8");
}

int CodePageToUtf8(const char* text, char* out, size_t outBytes) {
  if (!text || !out) {
    return 0;
  }
  const char* codePage = CodePageOrDefault();
  const size_t length = std::strlen(text);
  // A code page byte becomes up to three UTF-8 bytes (0x80 is the euro sign, U+20AC).
  if (outBytes < 3 * length + 1) {
    return 0;
  }
  return Convert(text, length, codePage, out, outBytes, "utf-8");
}

int Utf8ToCodePage(const char* text, char* out, size_t outBytes) {
  if (!text || !out) {
    return 0;
  }
  // The longest name takes 12 characters, "//ignore" 8 and the terminator 1, so 21 of the 28 bytes
  // are used at most. The suffix tells iconv to drop characters the target lacks.
  char to[PSystem::kCodePageChars + 16];
  std::snprintf(to, sizeof to, "%s//ignore", CodePageOrDefault());
  const size_t length = std::strlen(text);
  // Going from UTF-8 to a one-byte code page never lengthens a text, so its own length plus the
  // terminator is enough.
  if (outBytes < length + 1) {
    return 0;
  }
  return Convert(text, length, "utf-8", out, outBytes, to);
}

int PSystem::WideToNarrow(const char16_t* wide, char* out, int n) {
  if (!out || n <= 0) {
    return 0;
  }
  int count = 0;
  if (wide) {
    for (; count < n - 1 && wide[count]; ++count) {
      // The high byte is lost, so only units up to 0xFF keep their value: U+0141 becomes 0x41,
      // 'A'.
      out[count] = static_cast<char>(wide[count] & 0xFF);
    }
  }
  out[count] = 0;
  return count;
}

int PSystem::WideLength(const char16_t* wide) {
  int n = 0;
  if (wide) {
    while (wide[n]) {
      ++n;
    }
  }
  return n;
}

// --- Progress display ---

void PSystem::BeginProgress(const char*) { g_progressCancelled = false; }

int PSystem::UpdateProgress(const char* format, ...) {
  // Starts empty, so a null format still draws a frame, just without text. Longer output is cut to
  // 1023 characters.
  char text[1024] = "";
  if (format) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  if (g_progressFrame) {
    g_progressFrame(text);
  }
  // Messages are handled on every call, even with no frame hook installed, so the window keeps
  // responding as long as the work calls in regularly.
  PumpMessages();
  return g_progressCancelled ? 0 : 1;
}

void PSystem::EndProgress() {}

void PSystem::SetProgressFrameHook(void (*draw)(const char* text)) { g_progressFrame = draw; }
