/*
 * Catches fatal signals and turns the saved processor state into a text report of registers,
 * disassembly and call stack. InstallCrashHandler prepares what the handler will need, such as
 * paths, the unwinder and an alternate stack. CrashSignalHandler then has BuildCrashReport fill
 * the static buffers, writes the text to the report file and stderr, goes on to the log and the
 * message boxes unless unattended, and ends the process. Memory that may be unmapped is read
 * through ReadMemory. The buffers are shared, so each new report overwrites the one before.
 */
#include "core/crash/CrashHandler.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/ucontext.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "core/crash/BuiltinRuleModule.h"
#include "core/crash/CrashText.h"
#include "core/crash/QmrDecoder.h"
#include "core/CLogFile.h"
#include "core/PLogOutput.h"
#include "platform/os/OsMessageBox.h"
#include "platform/os/OsProcess.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr size_t kWindowSize = 256;
constexpr int kMaxStackLines = 100;
constexpr size_t kPathChars = 1024;

ICrashShell g_defaultShell;
ICrashShell* g_shell = &g_defaultShell;

bool g_installed = false;
volatile sig_atomic_t g_unattended = 0;
volatile sig_atomic_t g_inHandler = 0;
// Slot i holds the earlier action of kSignals[i], which RemoveCrashHandler puts back.
struct sigaction g_previous[kSignalCount];
stack_t g_previousStack;
// After a stack overflow the thread's own stack has no room left for a handler, so SA_ONSTACK
// makes it run here.
alignas(64) uint8_t g_altStack[256 * 1024];

char g_reportPath[kPathChars];
char g_modulePath[kPathChars];
char g_mailAddress[256] = "crash-reports@korvanta.invalid";

// The report and what it is made from; static, so that the handler needs no heap.
char g_report[128 * 1024];
QmrDecoder g_decoder;
uint8_t g_window[kWindowSize];
SQmrInstruction g_instructions[kQmrMaxInstructions];
char g_lines[kQmrMaxInstructions][kQmrTextSize];
char g_maps[512 * 1024];

void CopyText(char* to, size_t size, const char* from) { CrashTextBuffer(to, size).Put(from); }

bool ReadMemory(uint64_t address, void* to, size_t size) {
  // The kernel checks the address, so an unmapped one makes the call fail instead of raising a
  // second fault. A partial read counts as failure too.
  iovec local{to, size};
  iovec remote{reinterpret_cast<void*>(address), size};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

// One mapping of /proc/self/maps.
struct SMapping {
  uint64_t start;
  uint64_t end;
  bool executable;
  const char* path;  // in g_maps, terminated; "" for an anonymous mapping
};
constexpr int kMaxMappings = 4096;
SMapping g_mappings[kMaxMappings];
int g_mappingCount = 0;

// Reads lowercase hex digits and leaves p on the first other character, which the caller checks:
// "7f00-" gives 0x7F00 with p on the dash.
uint64_t ParseHex(const char*& p) {
  uint64_t v = 0;
  for (;;) {
    const char c = *p;
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) {
      return v;
    }
    v = v * 16 + static_cast<uint64_t>(d);
    ++p;
  }
}

// The module list: the process's mappings, read with open and read only.
void ReadMappings() {
  g_mappingCount = 0;
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  size_t size = 0;
  for (;;) {
    // One byte is kept for the terminator. Once the buffer is full the size asked for is 0, read
    // returns 0 and the loop ends with the list cut there.
    ssize_t n = read(fd, g_maps + size, sizeof g_maps - 1 - size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    size += static_cast<size_t>(n);
  }
  close(fd);
  g_maps[size] = 0;
  char* p = g_maps;
  while (*p != 0 && g_mappingCount < kMaxMappings) {
    char* line = p;
    while (*p != 0 && *p != '\n') {
      ++p;
    }
    if (*p == '\n') {
      *p++ = 0;
    }
    const char* q = line;
    SMapping m{};
    m.start = ParseHex(q);
    // p already stands on the next line, so continue drops just the line that does not parse.
    if (*q++ != '-') {
      continue;
    }
    m.end = ParseHex(q);
    if (*q++ != ' ') {
      continue;
    }
    // The permissions look like r-xp; testing the first two characters keeps q[2] within the
    // terminated line.
    m.executable = q[0] != 0 && q[1] != 0 && q[2] == 'x';
    // perms, offset, device, inode, then the path after blanks.
    for (int field = 0; field < 4 && *q != 0; ++field) {
      while (*q != 0 && *q != ' ') {
        ++q;
      }
      while (*q == ' ') {
        ++q;
      }
    }
    // Only four fields were skipped, so a path with blanks in it stays whole.
    m.path = q;
    g_mappings[g_mappingCount++] = m;
  }
}

const SMapping* FindMapping(uint64_t address) {
  for (int i = 0; i < g_mappingCount; ++i) {
    if (g_mappings[i].start <= address && address < g_mappings[i].end) {
      return &g_mappings[i];
    }
  }
  return nullptr;
}

// The module holding a mapping: its base (the first mapping of the same file) and name.
const char* ModuleOf(const SMapping* m, uint64_t* base) {
  *base = m->start;
  // Anonymous mappings and names such as [stack] are not files; StackLine then prints the bare
  // address.
  if (m->path[0] != '/') {
    return nullptr;
  }
  for (int i = 0; i < g_mappingCount; ++i) {
    if (std::strcmp(g_mappings[i].path, m->path) == 0) {
      *base = g_mappings[i].start;
      // The kernel lists mappings by rising address, so the first match is the lowest.
      break;
    }
  }
  const char* name = std::strrchr(m->path, '/');
  return name != nullptr ? name + 1 : m->path;
}

// One call-stack line for an accepted address.
void StackLine(uint64_t address, CrashTextBuffer& out) {
  out.Put("0x").Hex(address, 16).Put(": ");
  char symbol[kQmrTextSize];
  // Three sources are tried in turn: the decoder's symbols, the dynamic symbols, then a plain
  // offset into the module.
  if (g_decoder.HasSymbols() && g_decoder.LookUpSymbol(address, symbol, sizeof symbol) >= 0) {
    out.Put(symbol).Put("()");
    return;
  }
  const SMapping* m = FindMapping(address);
  uint64_t base = 0;
  const char* module = m != nullptr ? ModuleOf(m, &base) : nullptr;
  if (module == nullptr) {
    out.Put("0x").Hex(address, 16);
    return;
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_sname != nullptr &&
      info.dli_saddr != nullptr) {
    // With base 0x7F0000000000, the symbol at 0x7F0000001200 and address 0x7F0000001234, the
    // offsets printed are 1200 from the base and 34 from the symbol.
    const uint64_t at = reinterpret_cast<uint64_t>(info.dli_saddr);
    out.Put(module).Put('!').Put(info.dli_sname).Put(" [0x").Hex(base, 16).Put("+0x");
    out.Hex(at - base, 1).Put("+0x").Hex(address - at, 1).Put(']');
    return;
  }
  out.Put(module).Put("!0x").Hex(address - base, 8);
}

void Section(CrashTextBuffer& out, const char* title) { out.Put('\n').Put(title).Put('\n'); }

void AppendRegisters(CrashTextBuffer& out, const ucontext_t* uc) {
  const greg_t* g = uc->uc_mcontext.gregs;
  struct Row {
    const char* name;
    int reg;
  };
  static const Row rows[] = {
      {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI},
      {"RDI", REG_RDI}, {"RBP", REG_RBP}, {"R8 ", REG_R8},  {"R9 ", REG_R9},  {"R10", REG_R10},
      {"R11", REG_R11}, {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15},
  };
  for (const Row& row : rows) {
    out.Put(row.name).Put(" = ").Hex(static_cast<uint64_t>(g[row.reg]), 16).Put('\n');
  }
  // One slot packs four 16-bit selectors, from the low end CS, GS, FS and SS: 0x002B000000000033
  // gives CS 0033 and SS 002B.
  const uint64_t selectors = static_cast<uint64_t>(g[REG_CSGSFS]);
  out.Put("CS:RIP = ").Hex(selectors & 0xFFFF, 4).Put(':');
  out.Hex(static_cast<uint64_t>(g[REG_RIP]), 16).Put('\n');
  out.Put("SS:RSP = ").Hex((selectors >> 48) & 0xFFFF, 4).Put(':');
  out.Hex(static_cast<uint64_t>(g[REG_RSP]), 16).Put('\n');
  out.Put("FS = ").Hex((selectors >> 32) & 0xFFFF, 4).Put('\n');
  out.Put("GS = ").Hex((selectors >> 16) & 0xFFFF, 4).Put('\n');
  out.Put("Eflags = ").Hex(static_cast<uint64_t>(g[REG_EFL]) & 0xFFFFFFFF, 8).Put('\n');
  // After a page fault CR2 holds the address that was touched, not that of the instruction.
  out.Put("CR2 = ").Hex(static_cast<uint64_t>(g[REG_CR2]), 16);
}

void AppendFpu(CrashTextBuffer& out, const ucontext_t* uc) {
  const _libc_fpstate* fp = uc->uc_mcontext.fpregs;
  // Bits 11 to 13 of the status word name the physical register that is ST0 at the moment.
  const int top = (fp->swd >> 11) & 7;
  char number[32];
  for (int i = 0; i < 8; ++i) {
    const _libc_fpxreg& r = fp->_st[i];
    const uint64_t mantissa = static_cast<uint64_t>(r.significand[0]) |
                              (static_cast<uint64_t>(r.significand[1]) << 16) |
                              (static_cast<uint64_t>(r.significand[2]) << 32) |
                              (static_cast<uint64_t>(r.significand[3]) << 48);
    const int exponent = r.exponent & 0x7FFF;
    double value = 0;
    if (exponent == 0x7FFF) {
      // The shift drops the explicit integer bit; any fraction left means NaN, none means
      // infinity.
      value = mantissa << 1 != 0 ? NAN : INFINITY;
    } else if (mantissa != 0) {
      // The exponent is biased by 16383 and the mantissa is a whole number scaled by 2^63: 1.0 is
      // stored as 2^63 with exponent 16383, giving 2^63 x 2^-63.
      value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    }
    if ((r.exponent & 0x8000) != 0) {
      value = -value;
    }
    CrashFormatFloatE(number, sizeof number, static_cast<double>(static_cast<float>(value)));
    out.Put("ST").Dec(i).Put(" = ").Put(number).Put('\n');
  }
  for (int i = 0; i < 8; ++i) {
    // The slots are saved from the stack top on, while MM registers have fixed places, so the
    // index is turned back by top: with top 6, MM0 is in slot 2 and MM6 in slot 0.
    const _libc_fpxreg& r = fp->_st[(i - top) & 7];
    const uint32_t high = (static_cast<uint32_t>(r.significand[3]) << 16) | r.significand[2];
    const uint32_t low = (static_cast<uint32_t>(r.significand[1]) << 16) | r.significand[0];
    out.Put("MM").Dec(i).Put(" = ").Hex(high, 8).Hex(low, 8).Put('\n');
  }
}

bool LoadRules() {
  if (g_decoder.LoadRuleModuleFile(g_modulePath)) {
    return true;
  }
  return g_decoder.LoadRuleModuleData(kBuiltinRuleModule, kBuiltinRuleModuleSize);
}

void AppendDisassembly(CrashTextBuffer& out, uint64_t rip) {
  const uint64_t start = GetCrashWindowStart(rip);
  ReadCrashWindow(start, g_window, kWindowSize);
  // No row has index -1, so no arrow is drawn unless the decoder sets this. When neither rule
  // module loads, count is 0 and the section has no rows.
  int faultIndex = -1;
  const int count =
      LoadRules() ? g_decoder.DisassembleWindow(g_window, kWindowSize, start, rip, g_instructions,
                                                g_lines, kQmrMaxInstructions, &faultIndex)
                  : 0;
  for (int i = 0; i < count; ++i) {
    out.Hex(start + static_cast<uint64_t>(g_instructions[i].position), 16).Put(": ");
    out.Put(g_lines[i]);
    if (i == faultIndex) {
      out.Put("\t<---");
    }
    out.Put('\n');
  }
}

void AppendCallStack(CrashTextBuffer& out, const ucontext_t* uc) {
  // Must come first, because FindMapping and ModuleOf search the list it fills.
  ReadMappings();
  const uint64_t rip = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
  const uint64_t rsp = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
  const SMapping* stack = FindMapping(rsp);
  // If rsp lies in no mapping, top equals rsp, the scan below does not run and only rip can be
  // listed.
  const uint64_t top = stack != nullptr ? stack->end : rsp;
  int lines = 0;
  auto accept = [&](uint64_t address, bool returnAddress) {
    const SMapping* m = FindMapping(address);
    // A stack word is only a candidate: it must point into executable memory and follow what looks
    // like a call. Nothing is unwound, so addresses left behind by finished calls can be listed
    // too.
    if (m == nullptr || !m->executable || (returnAddress && !LooksLikeReturnAddress(address))) {
      return;
    }
    StackLine(address, out);
    out.Put('\n');
    ++lines;
  };
  // The faulting instruction need not follow a call, so that test is off for it.
  accept(rip, false);
  for (uint64_t at = rsp; at + 8 <= top && lines < kMaxStackLines; at += 8) {
    uint64_t word = 0;
    if (!ReadMemory(at, &word, sizeof word)) {
      break;
    }
    accept(word, true);
  }
}

// The report's lines to the application log: level 2, two blanks per level, text mode.
void LogReport(const char* report) {
  const CLogFile* log = g_pLogFile;
  if (log == nullptr || !log->IsOpen() || log->GetLevel() < 2) {
    return;
  }
  int fd = OpenLogFile(log->GetPath(), O_WRONLY | O_APPEND);
  if (fd < 0) {
    return;
  }
  char line[CLogFile::kLineChars * 2];
  const char* p = report;
  while (*p != 0) {
    CrashTextBuffer out(line, sizeof line);
    out.Put("    ");
    // Three bytes stay free for CR, LF and the terminator. A longer report line is not cut: the
    // rest goes to the next log line with its own indent, since only a real line feed is skipped
    // below.
    while (*p != 0 && *p != '\n' && out.Length() + 3 < sizeof line) {
      out.Put(*p++);
    }
    if (*p == '\n') {
      ++p;
    }
    out.Put("\r\n");
    WriteLogBytes(fd, out.Text(), out.Length());
  }
  close(fd);
}

void OpenWithDesktop(const char* what) {
  const char* argv[] = {"xdg-open", what, nullptr};
  OsStartProgram(argv);
}

// The report box: the report, then the offers to view the log and to send a report.
void ShowReport(const char* report) {
  if (!OsHasDisplay()) {
    return;  // the report is on stderr already
  }
  static char text[8192];
  CrashTextBuffer out(text, sizeof text);
  out.Put(report);
  out.Put("\n\nThe report is in ").Put(g_reportPath);
  OsMessageBox(OsBoxKind::Error, "Exception", text, g_shell->OwnerWindow());
  if (g_pLogFile != nullptr && OsMessageBox(OsBoxKind::Question, "Exception", "View the log?",
                                            g_shell->OwnerWindow()) == 1) {
    OpenWithDesktop(g_pLogFile->GetPath());
  }
  if (g_mailAddress[0] != 0 && OsMessageBox(OsBoxKind::Question, "Exception",
                                            "Send a crash report?", g_shell->OwnerWindow()) == 1) {
    static char link[4096];
    CrashTextBuffer mail(link, sizeof link);
    mail.Put("mailto:").Put(g_mailAddress).Put("?subject=Korvanta Crash Report&body=");
    mail.Put("Please paste your log file here, thanks a lot!");
    OpenWithDesktop(link);
  }
}

void CrashSignalHandler(int signal, siginfo_t* info, void* context) {
  if (g_inHandler != 0) {
    _exit(128 + signal);  // a fault inside the report
  }
  // Set before any work, so that a different crash signal raised by the report itself ends the
  // process at the test above instead of starting another report.
  g_inHandler = 1;
  const char* report = BuildCrashReport(signal, info, context);
  const size_t length = std::strlen(report);
  // The file and stderr come first, so the report is already out if the log or the boxes below go
  // wrong.
  int fd = OpenLogFile(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd >= 0) {
    WriteLogBytes(fd, report, length);
    close(fd);
  }
  WriteLogBytes(STDERR_FILENO, report, length);
  if (g_unattended == 0) {
    LogReport(report);
    ShowReport(report);
  }
  g_shell->RestoreDesktop();
  // _exit skips exit handlers and static destructors, which might touch the broken state. The
  // status follows the shell's convention, 139 for SIGSEGV.
  _exit(128 + signal);
}

}  // namespace

// Null brings back the default, so g_shell is never null. The shell is not owned and must stay
// alive while it is set.
void SetCrashShell(ICrashShell* shell) { g_shell = shell != nullptr ? shell : &g_defaultShell; }

ICrashShell& GetCrashShell() { return *g_shell; }

void InstallCrashHandler() {
  if (g_installed) {
    return;
  }
  const PString folder = GetUserLogFolder();
  CrashTextBuffer(g_reportPath, sizeof g_reportPath).Put(folder.c_str()).Put(kCrashReportFileName);
  // Without a folder the path would be a bare file name, relative to the current directory, so it
  // is cleared.
  if (folder.IsEmpty()) {
    g_reportPath[0] = 0;
  }
  std::string module = OsGetExecutablePath();
  const size_t slash = module.rfind('/');
  const size_t dot = module.rfind('.');
  // A dot counts only after the last slash: /opt/game.x64 is cut to /opt/game, while
  // /opt/app.d/game stays whole. The .qmr ending is added to the result.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    module.resize(dot);
  }
  CopyText(g_modulePath, sizeof g_modulePath, module.empty() ? "" : (module + ".qmr").c_str());
  // The first backtrace loads the unwinder; later ones (and dladdr) then need no loading.
  void* frames[4];
  backtrace(frames, 4);
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&InstallCrashHandler), &info);

  stack_t stack{};
  stack.ss_sp = g_altStack;
  stack.ss_size = sizeof g_altStack;
  // An alternate stack belongs to the calling thread alone, so RemoveCrashHandler has to run on
  // this same thread to put the old one back.
  sigaltstack(&stack, &g_previousStack);
  struct sigaction action {};
  action.sa_sigaction = CrashSignalHandler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // No other signals are blocked, so a different one from kSignals can still reach the handler
  // during a report and meet the g_inHandler test.
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], &action, &g_previous[i]);
  }
  g_installed = true;
}

void RemoveCrashHandler() {
  if (!g_installed) {
    return;
  }
  // The handlers go before the alternate stack, so the stack stays in place as long as
  // CrashSignalHandler may still run on it.
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  sigaltstack(&g_previousStack, nullptr);
  g_installed = false;
}

bool IsCrashHandlerInstalled() { return g_installed; }

// There is no way back: once set, the log and the boxes are skipped for the rest of the process,
// while the report file and stderr still get the text.
void SetCrashDialogUnattended() { g_unattended = 1; }

bool IsCrashDialogUnattended() { return g_unattended != 0; }

void SetCrashReportMailAddress(const char* address) {
  // Null becomes an empty address, and with that ShowReport leaves out the offer to send a report.
  CopyText(g_mailAddress, sizeof g_mailAddress, address != nullptr ? address : "");
}

const char* GetCrashReportMailAddress() { return g_mailAddress; }

const char* GetCrashExceptionName(int signal, int code) {
  switch (signal) {
    case SIGSEGV:
      return "Access Violation";
    case SIGBUS:
      return code == BUS_ADRALN ? "Data Type Misalignment" : "Access Violation";
    case SIGILL:
      return code == ILL_PRVOPC || code == ILL_PRVREG ? "Privileged Instruction"
                                                      : "Illegal Instruction";
    case SIGTRAP:
      return "Breakpoint";
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV:
          return "Integer Divide-by-Zero";
        case FPE_INTOVF:
          return "Integer Overflow";
        case FPE_FLTDIV:
          return "Floating Point Divide-by-Zero";
        case FPE_FLTOVF:
          return "Floating Point Overflow";
        case FPE_FLTUND:
          return "Floating Point Underflow";
        case FPE_FLTINV:
          return "Floating Point Invalid Operation";
        case FPE_FLTSUB:
          return "Array Bounds Exceeded";
        default:
          return "Unknown";
      }
    default:
      return "Unknown";
  }
}

uint64_t GetCrashWindowStart(uint64_t faultAddress) {
  // Rounds down to 32 bytes and steps back 128, so the fault lies 128 to 159 bytes into the
  // window: 0x401234 becomes 0x401220, then 0x4011A0, with the fault at offset 148. Near zero the
  // subtraction would wrap, so the window starts at 0.
  const uint64_t a = faultAddress & ~static_cast<uint64_t>(31);
  return a < 160 ? 0 : a - 128;
}

void ReadCrashWindow(uint64_t address, uint8_t* copy, size_t size) {
  if (ReadMemory(address, copy, size)) {
    return;
  }
  // Part of the window may be unmapped. Reading in blocks of 32 keeps what is readable and zeroes
  // only the rest; with a start from GetCrashWindowStart no block crosses a page.
  for (size_t at = 0; at < size; at += 32) {
    const size_t block = size - at < 32 ? size - at : 32;
    if (!ReadMemory(address + at, copy + at, block)) {
      std::memset(copy + at, 0, block);
    }
  }
}

bool LooksLikeReturnAddress(uint64_t address) {
  uint8_t before[7] = {};
  int n = 7;
  // Just after the start of a mapping fewer than 7 bytes can be read, so n shrinks until the read
  // works. b gives -1 for bytes out of reach, which match no opcode.
  while (n > 0 && (address < static_cast<uint64_t>(n) || !ReadMemory(address - n, before, n))) {
    --n;
  }
  // b(k): the k-th byte before address (1 = the last one).
  auto b = [&](int k) { return k <= n ? static_cast<int>(before[n - k]) : -1; };
  // Each test matches one call encoding that ends right before address: E8 with a 32-bit offset
  // takes five bytes, so E8 10 00 00 00 has b(5) equal to E8. The FF forms call through a register
  // or memory, and the distance of FF depends on the length of their operand. Data that happens to
  // hold such bytes passes as well.
  return b(5) == 0xE8 || (b(3) == 0xFF && b(2) == 0x14) || (b(6) == 0xFF && b(5) == 0x15) ||
         (b(2) == 0xFF && (b(1) < 0x40 || (b(1) >= 0xD0 && b(1) <= 0xD7)) && b(1) >= 0) ||
         (b(3) == 0xFF && b(2) >= 0x50 && b(2) <= 0x57) ||
         (b(6) == 0xFF && b(5) >= 0x90 && b(5) <= 0x97);
}

// info may be null, which gives code 0, but context must point to a ucontext_t. The result lies in
// g_report and holds until the next call.
const char* BuildCrashReport(int signal, const siginfo_t* info, const void* context) {
  CrashTextBuffer out(g_report, sizeof g_report);
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
  const uint64_t rip = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
  out.Put("\n*** Exception: ")
      .Put(GetCrashExceptionName(signal, info != nullptr ? info->si_code : 0));
  out.Put(" at 0x").Hex(rip, 16).Put(" ***\n");
  Section(out, "--- Registers ---");
  AppendRegisters(out, uc);
  out.Put('\n');
  // The kernel may hand over no floating-point state; the section is then left out.
  if (uc->uc_mcontext.fpregs != nullptr) {
    Section(out, "--- FP/MMX Registers ---");
    AppendFpu(out, uc);
  }
  out.Put("--- Disassembly ---\n");
  AppendDisassembly(out, rip);
  Section(out, "--- Call Stack ---");
  AppendCallStack(out, uc);
  return out.Text();
}
