#include "support/XDialogWatch.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

// Last: the X11 headers' macros would clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testenv {

namespace {

Display* Of(void* display) { return static_cast<Display*>(display); }

// A window that is gone by the time it is asked about answers an error: it is no dialog, and
// the error ends nothing.
int IgnoreError(Display*, XErrorEvent*) { return 0; }
XErrorHandler g_before = nullptr;

}  // namespace

XDialogWatch::XDialogWatch(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) {
    return;
  }
  g_before = XSetErrorHandler(&IgnoreError);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  display_ = d;
}

XDialogWatch::~XDialogWatch() {
  if (display_ != nullptr) {
    XCloseDisplay(Of(display_));
    XSetErrorHandler(g_before);
  }
}

bool XDialogWatch::IsDialog(unsigned long window) {
  Display* d = Of(display_);
  const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(d, window, type, 0, 16, False, XA_ATOM, &actual, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && format == 32) {
    // Format 32 comes as an array of longs.
    const unsigned long* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      found = found || atoms[i] == dialog;
    }
  }
  if (data != nullptr) {
    XFree(data);
  }
  return found;
}

std::string XDialogWatch::Wait(pid_t process, int hangMilliseconds) {
  Display* d = Of(display_);
  if (d == nullptr) {
    return "no connection to the X server";
  }
  const int ended = int(syscall(SYS_pidfd_open, process, 0));
  if (ended < 0) {
    return "the process is gone";
  }
  // The events since the watch began: a dialog mapped before the wait is among them.
  auto mapped = [this, d] {
    bool dialog = false;
    while (!dialog && XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      dialog = event.type == MapNotify && IsDialog(event.xmap.window);
    }
    return dialog;
  };
  std::string outcome = "no dialog and the process still runs: a hang";
  for (;;) {
    if (mapped()) {
      outcome = "";
      break;
    }
    pollfd ready[2] = {{ConnectionNumber(d), POLLIN, 0}, {ended, POLLIN, 0}};
    if (poll(ready, 2, hangMilliseconds) <= 0) {
      break;
    }
    if ((ready[1].revents & POLLIN) != 0) {
      // A round trip brings every event the server made before the process ended.
      XSync(d, False);
      outcome = mapped() ? "" : "the process ended without a dialog";
      break;
    }
  }
  close(ended);
  return outcome;
}

}  // namespace testenv
