/*
 * Merges two sources into one stream: SDL events, translated one at a time, and messages the
 * program posts itself. Looking and taking both go through PeekSystem, which polls SDL until an
 * event translates and parks the result in a one-slot buffer, so a look does not lose what it
 * found. The posted list is reached when that slot stays empty, and the quit flag when the list is
 * empty too. The mutex covers the posted side alone; the slot is touched without it, so looking
 * and taking belong to one thread.
 */
#include "platform/os/OsWindowMessages.h"

#include <SDL.h>

#include <deque>
#include <mutex>

#include "platform/os/OsGLWindow.h"

namespace {

struct Queue {
  std::mutex postedMutex;  // posted, quitPosted and quitCode: posting comes from any thread
  std::deque<OsMessage> posted;
  // A flag and not an entry of the list: several quits posted before one is taken merge into one
  // that carries the last exit code, and posted messages still go ahead of it.
  bool quitPosted = false;
  int quitCode = 0;
  bool peeked = false;  // a translated event waits in "next"
  OsMessage next;
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

bool EventsRunning() { return SDL_WasInit(SDL_INIT_EVENTS) != 0; }

void CurrentSize(int* width, int* height) { OsGetGLWindowSize(width, height); }

// The message of a window-system event; false for events that make none (input events are
// gathered by the kit's input as they arrive).
bool Translate(const SDL_Event& event, OsMessage* out) {
  if (event.type == SDL_QUIT) {
    *out = OsMessage{OS_WM_QUIT, 0, 0};
    return true;
  }
  if (event.type != SDL_WINDOWEVENT) {
    return false;
  }
  int width = 0, height = 0;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      *out = OsMessage{OS_WM_CLOSE, 0, 0};
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      *out = OsMessage{OS_WM_ACTIVATE, 1, 0};
      return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      *out = OsMessage{OS_WM_ACTIVATE, 0, 0};
      return true;
    case SDL_WINDOWEVENT_MINIMIZED:
      *out = OsMessage{OS_WM_SIZE, OS_SIZE_MINIMIZED, 0};
      return true;
    case SDL_WINDOWEVENT_MAXIMIZED:
      CurrentSize(&width, &height);
      *out = OsMessage{OS_WM_SIZE, OS_SIZE_MAXIMIZED, OsMakeSizeParam(width, height)};
      return true;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      CurrentSize(&width, &height);
      *out = OsMessage{OS_WM_SIZE, OS_SIZE_RESTORED, OsMakeSizeParam(width, height)};
      return true;
    case SDL_WINDOWEVENT_EXPOSED:
      *out = OsMessage{OS_WM_PAINT, 0, 0};
      return true;
    default:
      return false;
  }
}

// Fills the slot unless it is already full. Events that translate to nothing are taken off SDL's
// queue and dropped on the way to the first one that does.
bool PeekSystem(Queue& queue) {
  if (queue.peeked) {
    return true;
  }
  if (!EventsRunning()) {
    return false;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (Translate(event, &queue.next)) {
      queue.peeked = true;
      return true;
    }
  }
  return false;
}

}  // namespace

bool OsHasMessage() {
  Queue& queue = TheQueue();
  if (PeekSystem(queue)) {
    return true;
  }
  std::lock_guard<std::mutex> lock(queue.postedMutex);
  return !queue.posted.empty() || queue.quitPosted;
}

bool OsPeekMessage(OsMessage* out) {
  Queue& queue = TheQueue();
  if (PeekSystem(queue)) {
    queue.peeked = false;
    if (out != nullptr) {
      *out = queue.next;
    }
    return true;
  }
  std::lock_guard<std::mutex> lock(queue.postedMutex);
  if (!queue.posted.empty()) {
    if (out != nullptr) {
      *out = queue.posted.front();
    }
    queue.posted.pop_front();
    return true;
  }
  if (queue.quitPosted) {
    queue.quitPosted = false;
    if (out != nullptr) {
      *out = OsMessage{OS_WM_QUIT, uintptr_t(queue.quitCode), 0};
    }
    return true;
  }
  return false;
}

bool OsPostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Queue& queue = TheQueue();
  // A quit goes to the flag, so it succeeds even when the list is full. It is handled before
  // locking because OsPostQuitMessage takes the same mutex, which is not recursive.
  if (message == OS_WM_QUIT) {
    OsPostQuitMessage(int(wParam));
    return true;
  }
  std::lock_guard<std::mutex> lock(queue.postedMutex);
  if (queue.posted.size() >= size_t(kOsMaxPostedMessages)) {
    return false;
  }
  queue.posted.push_back(OsMessage{message, wParam, lParam});
  return true;
}

void OsPostQuitMessage(int exitCode) {
  Queue& queue = TheQueue();
  std::lock_guard<std::mutex> lock(queue.postedMutex);
  queue.quitPosted = true;
  queue.quitCode = exitCode;
}

void OsClearPostedMessages() {
  Queue& queue = TheQueue();
  std::lock_guard<std::mutex> lock(queue.postedMutex);
  queue.posted.clear();
  queue.quitPosted = false;
  queue.quitCode = 0;
}
