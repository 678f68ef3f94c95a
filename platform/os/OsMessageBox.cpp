/*
 * Shows modal SDL message boxes. OsMessageBox and OsChoiceBox both check OsHasDisplay, fill in the
 * box data and go through ShowBox, which replaces the termination signal handlers and sets
 * g_boxOwner while the box is open. A fork handler reads g_boxOwner to tie processes forked in
 * that time to this one. When no box can be shown, OsMessageBox writes to stderr and OsChoiceBox
 * returns -1.
 */
#include "platform/os/OsMessageBox.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool OsHasDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    return false;
  }
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

namespace {

// The process showing a box, while it shows one: a process the box forks ends with it.
std::atomic<pid_t> g_boxOwner{0};

// Runs in the child after each fork once ShowBox has registered it; with no box open the owner is
// 0 and the child is left alone.
void BoxChildEndsWithOwner() {
  const pid_t owner = g_boxOwner.load();
  if (owner != 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The owner may have ended before prctl took effect, and then no death signal would come. A
    // different parent id reveals that.
    if (getppid() != owner) {
      _exit(1);
    }
  }
}

// Uses only write and _exit, which are allowed in a signal handler; stdio or exit could block on a
// lock the interrupted code holds. SIGTERM (15) gives status 143.
void EndOnSignal(int signal) {
  static const char kLine[] = "ended by a termination signal while a dialog was open\n";
  const ssize_t ignored = write(2, kLine, sizeof kLine - 1);
  (void)ignored;
  _exit(128 + signal);
}

// The box's own event loop runs while it is open; the termination signals end the process
// meanwhile and get their earlier handlers back when the box closes.
int ShowBox(const SDL_MessageBoxData& box, int* pressed) {
  static const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  struct sigaction before[3];
  struct sigaction end {};
  end.sa_handler = &EndOnSignal;
  sigemptyset(&end.sa_mask);
  for (int i = 0; i < 3; ++i) {
    sigaction(kSignals[i], &end, &before[i]);
  }
  // A fork handler cannot be removed again, so the static registers it once rather than once per
  // box.
  static const bool forkHandled = pthread_atfork(nullptr, nullptr, &BoxChildEndsWithOwner) == 0;
  (void)forkHandled;
  g_boxOwner = getpid();
  const int result = SDL_ShowMessageBox(&box, pressed);
  g_boxOwner = 0;
  for (int i = 0; i < 3; ++i) {
    sigaction(kSignals[i], &before[i], nullptr);
  }
  return result;
}

}  // namespace

int OsChoiceBox(const char* caption, const char* text, const char* const* labels, int count,
                void* owner) {
  if (!OsHasDisplay() || labels == nullptr || count < 1 || count > 8) {
    return -1;
  }
  SDL_MessageBoxButtonData buttons[8];
  for (int i = 0; i < count; ++i) {
    uint32_t flags = 0;
    if (i == 0) {
      flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    }
    if (i == count - 1) {
      flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    // The button id is the label's index, so the id SDL reports can be returned directly. A single
    // label gets both the Return and the Escape key.
    buttons[i] = {flags, i, labels[i] != nullptr ? labels[i] : ""};
  }
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.window = static_cast<SDL_Window*>(owner);
  box.title = caption != nullptr ? caption : "";
  box.message = text != nullptr ? text : "";
  box.numbuttons = count;
  box.buttons = buttons;
  int pressed = -1;
  if (ShowBox(box, &pressed) != 0) {
    return -1;
  }
  // A box closed without a button gives no valid index and counts as the last label, the Escape
  // key's.
  return pressed >= 0 && pressed < count ? pressed : count - 1;
}

int OsMessageBox(OsBoxKind kind, const char* caption, const char* text, void* owner) {
  if (!caption) {
    caption = "";
  }
  if (!text) {
    text = "";
  }
  if (OsHasDisplay()) {
    SDL_MessageBoxButtonData ok[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"}};
    SDL_MessageBoxButtonData yesNo[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
                                        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"}};
    SDL_MessageBoxData box{};
    box.flags = kind == OsBoxKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    box.window = static_cast<SDL_Window*>(owner);
    box.title = caption;
    box.message = text;
    if (kind == OsBoxKind::Question) {
      box.numbuttons = 2;
      box.buttons = yesNo;
    } else {
      box.numbuttons = 1;
      box.buttons = ok;
    }
    int pressed = -1;
    if (ShowBox(box, &pressed) == 0) {
      return pressed == 1 ? 1 : 0;
    }
  }
  // Also reached when SDL fails to show the box. The names must keep the order of OsBoxKind, whose
  // value is the index.
  static const char* const kinds[] = {"information", "error", "question"};
  std::fprintf(stderr, "[%s] %s: %s\n", kinds[static_cast<int>(kind)], caption, text);
  std::fflush(stderr);
  return kind == OsBoxKind::Question ? 0 : 1;
}
