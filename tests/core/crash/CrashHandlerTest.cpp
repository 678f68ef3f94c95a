#include "core/crash/CrashHandler.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/crash/CrashText.h"
#include "core/CLogFile.h"
#include "core/PLogOutput.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Real faults, kept from the undefined-behaviour checks so that they reach the handler.
__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull() {
  volatile int* volatile p = nullptr;
  *p = 1;
}

// The division is written as the instruction itself: a compiler may drop a division by a
// zero it can prove, and the sanitizer build's optimiser did.
__attribute__((noinline)) int DivideByZero() {
  int zero = 0;
  int result = 1;
#if defined(__x86_64__)
  asm volatile("cltd\n\tidivl %[d]" : "+a"(result) : [d] "r"(zero) : "edx", "cc");
#else
  raise(SIGFPE);
#endif
  return result;
}

// Runs body in a child process whose temporary folder (and so its log folder) is tmp; its
// exit status, or -1 when it did not exit. The child's install replaces the address
// sanitizer's own SEGV handler, so the test runs the same in the sanitizer build.
template <class Body>
int InChild(const std::string& tmp, Body body) {
  testenv::ScopedEnv t("TMPDIR", tmp.c_str());
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The report also goes to stderr; keep the test's output to its own lines.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LogFolder(const std::string& tmp) {
  testenv::ScopedEnv t("TMPDIR", tmp.c_str());
  return GetUserLogFolder().c_str();
}

TEST(CrashHandler, ASegmentationFaultIsReportedAndEndsTheProcess) {
  const std::string tmp = testenv::FreshDir("segv");
  const int status = InChild(tmp, [] {
    InstallCrashHandler();
    g_pLogFile = new CLogFile(GetLogFilePath().c_str(), 2, true);
    WriteThroughNull();
  });
  EXPECT_EQ(status, 128 + SIGSEGV);
  const std::string folder = LogFolder(tmp);
  const std::string report = ReadAll(folder + kCrashReportFileName);
  EXPECT_NE(report.find("*** Exception: Access Violation at 0x"), std::string::npos) << report;
  EXPECT_NE(report.find("--- Registers ---\nRAX = "), std::string::npos);
  EXPECT_NE(report.find("--- FP/MMX Registers ---\nST0 = "), std::string::npos);
  EXPECT_NE(report.find("\t<---\n"), std::string::npos) << "the faulting instruction is marked";
  const size_t stack = report.find("--- Call Stack ---\n0x");
  ASSERT_NE(stack, std::string::npos) << report;
  // The faulting address first, then return addresses: several lines.
  int lines = 0;
  for (size_t at = report.find('\n', stack); at != std::string::npos;
       at = report.find('\n', at + 1)) {
    lines += report.compare(at + 1, 2, "0x") == 0 ? 1 : 0;
  }
  EXPECT_GE(lines, 2) << report;
  EXPECT_NE(report.find("pc_crash_tests"), std::string::npos) << "module names";
  // The application log has the same lines at level 2 in text mode.
  const std::string log = ReadAll(folder + kLogFileName);
  EXPECT_NE(log.find("    *** Exception: Access Violation"), std::string::npos) << log;
  EXPECT_NE(log.find("    --- Call Stack ---\r\n"), std::string::npos);
}

TEST(CrashHandler, UnattendedReportsOnlyToTheReportFile) {
  const std::string tmp = testenv::FreshDir("unattended");
  const int status = InChild(tmp, [] {
    InstallCrashHandler();
    g_pLogFile = new CLogFile(GetLogFilePath().c_str(), 2, true);
    SetCrashDialogUnattended();
    DivideByZero();
  });
  EXPECT_EQ(status, 128 + SIGFPE);
  const std::string folder = LogFolder(tmp);
  EXPECT_NE(ReadAll(folder + kCrashReportFileName).find("*** Exception: Integer Divide-by-Zero"),
            std::string::npos);
  EXPECT_EQ(ReadAll(folder + kLogFileName).find("Exception"), std::string::npos);
}

TEST(CrashHandler, AbortIsReportedAndRemovePutsThePreviousHandlerBack) {
  const std::string tmp = testenv::FreshDir("abort");
  EXPECT_EQ(InChild(tmp,
                    [] {
                      InstallCrashHandler();
                      abort();
                    }),
            128 + SIGABRT);
  EXPECT_NE(ReadAll(LogFolder(tmp) + kCrashReportFileName).find("*** Exception: Unknown"),
            std::string::npos);
  const int removed = InChild(tmp, [] {
    InstallCrashHandler();
    RemoveCrashHandler();
    signal(SIGABRT, SIG_DFL);
    struct sigaction now {};
    sigaction(SIGSEGV, nullptr, &now);
    _exit(IsCrashHandlerInstalled() ? 1 : 7);
  });
  EXPECT_EQ(removed, 7);
}

TEST(CrashHandler, ExceptionNames) {
  struct Case {
    int signal, code;
    const char* name;
  };
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, "Access Violation"},
      {SIGBUS, BUS_ADRALN, "Data Type Misalignment"},
      {SIGILL, ILL_ILLOPC, "Illegal Instruction"},
      {SIGILL, ILL_PRVOPC, "Privileged Instruction"},
      {SIGFPE, FPE_INTDIV, "Integer Divide-by-Zero"},
      {SIGFPE, FPE_INTOVF, "Integer Overflow"},
      {SIGFPE, FPE_FLTDIV, "Floating Point Divide-by-Zero"},
      {SIGFPE, FPE_FLTINV, "Floating Point Invalid Operation"},
      {SIGFPE, FPE_FLTOVF, "Floating Point Overflow"},
      {SIGFPE, FPE_FLTUND, "Floating Point Underflow"},
      {SIGFPE, FPE_FLTSUB, "Array Bounds Exceeded"},
      {SIGABRT, 0, "Unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(GetCrashExceptionName(c.signal, c.code), c.name);
  }
}

TEST(CrashHandler, CodeWindow) {
  EXPECT_EQ(GetCrashWindowStart(0x8F), 0u);  // read from address 0
  EXPECT_EQ(GetCrashWindowStart(0x9F), 0u);
  EXPECT_EQ(GetCrashWindowStart(0xA0), 0x20u);
  EXPECT_EQ(GetCrashWindowStart(0x40123F), 0x401220u - 128);

  // A window that runs into an unmapped page: its blocks there read as zeros.
  const long page = sysconf(_SC_PAGESIZE);
  auto* map = static_cast<uint8_t*>(
      mmap(nullptr, page * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(map, MAP_FAILED);
  std::memset(map, 0xAB, page);
  munmap(map + page, page);
  uint8_t copy[256];
  std::memset(copy, 0x11, sizeof copy);
  ReadCrashWindow(reinterpret_cast<uint64_t>(map + page - 64), copy, sizeof copy);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(copy[i], i < 64 ? 0xAB : 0) << i;
  }
  munmap(map, page);
}

TEST(CrashHandler, ReturnAddressesFollowACall) {
  struct Case {
    std::vector<uint8_t> before;
    bool call;
  };
  const Case cases[] = {
      {{0x90, 0x90, 0xE8, 1, 2, 3, 4}, true},              // call rel32
      {{0x90, 0x90, 0x90, 0x90, 0x90, 0xFF, 0xD3}, true},  // call rbx
      {{0x90, 0x90, 0x90, 0x41, 0xFF, 0x55, 0x08}, true},  // call [r13+8]
      {{0x90, 0xFF, 0x15, 1, 2, 3, 4}, true},              // call [rip+disp32]
      {{0x90, 0xFF, 0x94, 1, 2, 3, 4}, true},              // call [rsp+disp32] form
      {{0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xC3}, false},
      {{0x48, 0x89, 0xE5, 0x48, 0x83, 0xEC, 0x10}, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> code = c.before;
    code.push_back(0x90);
    EXPECT_EQ(LooksLikeReturnAddress(reinterpret_cast<uint64_t>(code.data() + 7)), c.call);
  }
}

TEST(CrashText, FormatsAsPrintfWould) {
  char text[32];
  char expected[32];
  for (double v : {0.0, 1.0, -2.5, 1234.5678, 1e-7, 3.0e38, 9.9999999}) {
    CrashFormatFloatE(text, sizeof text, v);
    std::snprintf(expected, sizeof expected, "%e", v);
    EXPECT_STREQ(text, expected) << v;
  }
  CrashFormatHex(text, sizeof text, 0xBEEF, 8);
  EXPECT_STREQ(text, "0000beef");
  CrashFormatDec(text, sizeof text, -42);
  EXPECT_STREQ(text, "-42");
  char small[5];
  CrashFormatHex(small, sizeof small, 0x123456789ull, 1);
  EXPECT_STREQ(small, "1234");  // cut to the buffer
}

}  // namespace
