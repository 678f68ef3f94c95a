#pragma once
// Waits for a dialog window on an X server, by the server's events: a window mapped for a
// moment is seen as surely as one that stays. Its own source file keeps the X11 headers' macros
// away from the tests' other headers.
#include <sys/types.h>

#include <string>

namespace testenv {

class XDialogWatch {
 public:
  // Connects and asks for the root window's map events: made before the program that shows
  // the dialog starts, so that no map goes unseen.
  explicit XDialogWatch(const std::string& display);
  ~XDialogWatch();
  XDialogWatch(const XDialogWatch&) = delete;
  XDialogWatch& operator=(const XDialogWatch&) = delete;

  // Until a top-level window whose type is _NET_WM_WINDOW_TYPE_DIALOG is mapped, or the process
  // ends first; the bound only catches a hang. "" once the dialog is mapped, else what
  // happened instead.
  std::string Wait(pid_t process, int hangMilliseconds);

 private:
  bool IsDialog(unsigned long window);
  void* display_ = nullptr;
};

}  // namespace testenv
