#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>

// The crash handler: on SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT it writes a report (the
// fault's kind and address, the registers, the x87/MMX registers, a disassembly of the code
// around the faulting instruction and a probable call stack) to a report file in the user's
// log folder, to the application log (when it exists) and to stderr, shows it, and ends the
// process with status 128 + the signal number. It runs on an alternate signal stack and works
// from buffers made at installation (open, read, write and close only), so that it still
// works when the stack or the heap is what broke.

// The report file's name in the user's log folder.
inline constexpr char kCrashReportFileName[] = "Torva-crash.log";

// What the handler asks of the application: the owner of the report box and putting the
// desktop back (cursor confinement, screen saver) before the process ends. The default does
// nothing; the application shell installs its own.
class ICrashShell {
 public:
  virtual ~ICrashShell() = default;
  virtual void* OwnerWindow() { return nullptr; }
  virtual void RestoreDesktop() {}
};
// Installs shell (null: the default) and answers the current one.
void SetCrashShell(ICrashShell* shell);
ICrashShell& GetCrashShell();

// Installs the signal handlers (remembering the previous ones) on an alternate stack, fixes
// the report file's path and the external rule module's path (the executable's path with the
// extension ".qmr"), and primes the call-stack look-up. Idempotent.
void InstallCrashHandler();
// Puts the previous handlers and the previous alternate stack back.
void RemoveCrashHandler();
bool IsCrashHandlerInstalled();

// From now on the report is not shown and not written to the application log (automatic
// tests, binary creation); the report file is still written.
void SetCrashDialogUnattended();
bool IsCrashDialogUnattended();

// The mail address of the "send report" link (a setting, by default
// "crash-reports@korvanta.invalid"; empty: no link offered).
void SetCrashReportMailAddress(const char* address);
const char* GetCrashReportMailAddress();

// The kind of a fault as the report names it ("Access Violation", "Integer Divide-by-Zero",
// ... "Unknown").
const char* GetCrashExceptionName(int signal, int code);

// The code window of the report: 256 bytes from start = 0 when the fault address with its low
// five bits cleared is below 160, else that address - 128.
uint64_t GetCrashWindowStart(uint64_t faultAddress);
// Copies size bytes from address into copy; each unreadable 32-byte block reads as zeros.
void ReadCrashWindow(uint64_t address, uint8_t* copy, size_t size);

// Whether the up to seven bytes before address end with a call instruction (so that address
// looks like a return address).
bool LooksLikeReturnAddress(uint64_t address);

// Writes the report of a fault to the report buffer and answers it (for tests: the handler
// itself ends the process after this).
const char* BuildCrashReport(int signal, const siginfo_t* info, const void* context);
