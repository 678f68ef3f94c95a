#pragma once
#include <cstddef>
#include <cstdint>

class PString;

// Thin platform layer under the engine: free functions over one global system record.
// Message boxes, the message pump and the progress display belong to the main (window) thread.
class PSystem {
 public:
  // The process-wide object starts the clock.
  PSystem();
  virtual ~PSystem();

  // --- Clock ---
  // Drift-corrected microseconds since the clock started.
  static uint64_t GetTimeMicroseconds64();
  // Ticks per second of GetTimeMicroseconds64: always 1,000,000.
  static int GetTimerFrequency();
  // Busy-waits (no sleep) until the clock has moved on by more than seconds.
  static void WaitSeconds(float seconds);
  static void Sleep(unsigned ms);

  // --- Machine and user ---
  // Physical processor cores, or logical processors when the topology is unknown.
  static int GetProcessorCount();
  // The user's two-letter language code ("de", "es", "fr", "it", "pl", "ru", else "en"); sets the
  // code page to match. Once the Steam layer has reported its language, its code and code page.
  static PString GetUserLanguage();
  // Writes the configured user name (cut to fit, terminated) into buffer; returns 0.
  static int GetUserName(char* buffer, size_t size = kUserNameBytes);
  static void SetUserName(const char* name);
  // The date as text in the user's language ("05/03/2013", "05.03.2013" or "2013/03/05");
  // returns its length (cut to fit size - 1).
  static int FormatDate(char* buffer, size_t size, int day, int month, int year);
  // Local date (as FormatDate) and time ("%02d:%02d:%02d"); either buffer may be null. Returns 1
  // only when both were given.
  static int GetDateTimeStrings(char* date, size_t dateSize, char* time, size_t timeSize);

  static constexpr size_t kUserNameBytes = 128;
  static constexpr size_t kCodePageChars = 12;

  // --- Code page and the Steam layer's language ---
  // The iconv name of the user's code page ("windows-1252"); empty until set.
  static const char* GetCodePage();
  static void SetCodePage(const char* name);  // cut to kCodePageChars
  // Called by the Steam layer's start-up with its game language; null or empty forgets it.
  static void SetSteamLanguage(const char* languageCode, const char* codePage);

  // --- Message boxes (owned by the application window, captioned with the application title) ---
  // Information box (OK); returns 1 (the flags are not used).
  static int ShowMessage(const char* text);
  static int ShowMessage(const char* text, unsigned flags);
  // Error box (OK); afterwards the window comes back (restored, in front), the frame statistics
  // are reset and the minimise-on-deactivation setting gets back its value from before the box.
  static void ShowError(const char* text);
  // Question box (Yes, No) followed by what ShowError does; returns 1 for Yes, else 0.
  static int AskYesNo(const char* text);

  // Caption of every box; set by the application shell.
  static void SetApplicationTitle(const char* title);
  static const char* GetApplicationTitle();

  // What the application shell and the render device install for the boxes: the application
  // window (an SDL window; the owner of the boxes), bringing it to the front restored, resetting
  // the frame statistics, and the minimise-on-deactivation setting. Null: nothing to do.
  static void SetApplicationWindow(void* window);
  static void SetWindowRestoreHook(void (*restore)());
  static void SetFrameStatisticsResetHook(void (*reset)());
  static void SetMinimiseOnDeactivationSetting(int* setting);

  // --- Text conversion (the output is zero-filled first and always left terminated) ---
  // Between any two iconv encodings; returns the bytes written, 0 when the converter cannot be
  // opened. A conversion error stops the conversion where it occurs.
  static int ConvertText(const void* in, size_t inBytes, const char* from, void* out,
                         size_t outBytes, const char* to);
  // Low byte of each 16-bit unit, at most n - 1 characters, terminated; returns the count.
  static int WideToNarrow(const char16_t* wide, char* out, int n);
  // 16-bit units before the terminator.
  static int WideLength(const char16_t* wide);

  // --- Progress display while long start-up work runs ---
  static void BeginProgress(const char* title);
  // Shows one frame holding only the text (printf-style), pumps the messages; returns 1 while
  // the work is not cancelled.
  static int UpdateProgress(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void EndProgress();
  // Installed by the render device: draws and presents one frame with just the text.
  static void SetProgressFrameHook(void (*draw)(const char* text));
};

// Seconds since the clock started.
float GetTimeSeconds();

// Handles every window message waiting for the calling thread.
void PumpMessages();

// UTF-8 to UTF-16LE; returns the 16-bit units written, 0 for a null text or buffer.
int Utf8ToUtf16(const char* text, char16_t* out, size_t outBytes);
// UTF-16LE (up to its terminator) to UTF-8; returns the bytes written.
int Utf16ToUtf8(const char16_t* text, char* out, size_t outBytes);
// The code page (windows-1252 when none is set) to UTF-8; 0 unless outBytes >= 3 * strlen + 1,
// room for every character.
int CodePageToUtf8(const char* text, char* out, size_t outBytes);
// UTF-8 to the code page, dropping characters it lacks; 0 unless outBytes >= strlen + 1.
int Utf8ToCodePage(const char* text, char* out, size_t outBytes);
