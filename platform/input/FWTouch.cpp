/*
 * Turns SDL finger events into touch or gesture messages. Once a window is registered, events
 * become contact records that EndTurn bundles into one touch message; before that, the first two
 * fingers drive a gesture state machine that queues its messages at once. Message data is stored
 * under a handle carried in lParam, and the functions given out by FWTouchGetProcAddress read it
 * or release it. EndTurn hands over the queue but leaves the stored data in place until a close
 * function or Reset removes it. Both paths share one static state that has no lock.
 */
#include "platform/input/FWTouch.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <map>
#include <variant>

#include "platform/input/FWTouchQueue.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Two fingers count as a gesture once they moved this far (pixels) or turned this much.
constexpr float kGestureStartDistance = 3.0f;
constexpr float kGestureStartAngle = 0.05f;
// Two fingers down and up again within this time without moving are a two-finger tap.
constexpr std::uint32_t kTwoFingerTapMs = 250;

struct Point {
  float x = 0.0f, y = 0.0f;
};

// A finger on the registered path. It keeps its id from down to up, while the reported mark is
// renewed each turn.
struct Contact {
  std::uint32_t id = 0;
  Point point;            // pixels
  bool reported = false;  // has a record in this turn's touch message
};

struct Finger {
  SDL_FingerID finger = 0;
  Point point;
};

// Idle lasts until two fingers are down. Two-down waits for movement beyond a threshold, and
// moving means the gesture is chosen and stays fixed until a finger lifts.
enum class GesturePhase { kIdle, kTwoDown, kMoving };

using Payload = std::variant<std::vector<FWTouchInput>, FWGestureInfo>;

struct TouchState {
  bool registered = false;
  void* window = nullptr;
  std::uint32_t penFeedback = 0;
  bool wantAll = false;  // every gesture; else zoom, pan and two-finger tap

  // The variant remembers which kind of data a handle holds, so a touch handle cannot be read as a
  // gesture.
  std::map<FWTouchHandle, Payload> handles;
  FWTouchHandle nextHandle = 1;
  std::vector<fwtouch::Message> messages;

  // Touch messages.
  std::map<SDL_FingerID, Contact> contacts;
  std::uint32_t nextContactId = 2;  // id 1 is the pointer stroke of the controllers
  std::vector<FWTouchInput> records;

  // Gestures.
  Finger fingers[2];
  int fingerCount = 0;
  GesturePhase phase = GesturePhase::kIdle;
  std::uint32_t gesture = 0;  // the sequence's zoom, pan or rotate
  std::uint32_t startTime = 0;
  float startDistance = 0.0f;
  Point startCentre;
  float startAngle = 0.0f;
  std::uint32_t sequence = 0;
};

TouchState& State() {
  static TouchState state;
  return state;
}

// SDL gives finger positions as fractions of the window, so 0.25 in a window 800 wide becomes 200.
// If the event names no known window, the focused ones and then the current GL window stand in;
// with none at all the point is (0, 0).
Point ToPixels(const SDL_TouchFingerEvent& finger) {
  SDL_Window* window = SDL_GetWindowFromID(finger.windowID);
  if (window == nullptr) {
    window = SDL_GetKeyboardFocus();
  }
  if (window == nullptr) {
    window = SDL_GetMouseFocus();
  }
  if (window == nullptr) {
    window = SDL_GL_GetCurrentWindow();
  }
  int w = 0, h = 0;
  if (window != nullptr) {
    SDL_GetWindowSize(window, &w, &h);
  }
  return {finger.x * static_cast<float>(w), finger.y * static_cast<float>(h)};
}

FWTouchHandle AddPayload(Payload payload) {
  TouchState& s = State();
  FWTouchHandle handle = s.nextHandle++;
  // When the counter wraps, 0 is skipped, so no stored data gets a zero handle.
  if (s.nextHandle == 0) {
    s.nextHandle = 1;
  }
  s.handles.emplace(handle, std::move(payload));
  return handle;
}

void PostGesture(std::uint32_t id, std::uint32_t flags, Point point, std::uint64_t arguments) {
  TouchState& s = State();
  FWGestureInfo info;
  info.flags = flags;
  info.id = id;
  info.target = s.window;
  info.x = static_cast<std::int16_t>(std::lround(point.x));
  info.y = static_cast<std::int16_t>(std::lround(point.y));
  // Counts gesture messages, not whole gestures: a begin, its updates and its end each get their
  // own number.
  info.sequence = ++s.sequence;
  info.arguments = arguments;
  FWTouchHandle handle = AddPayload(info);
  s.messages.push_back({kFWMessageGesture, 0, static_cast<std::intptr_t>(handle)});
}

float Distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }
Point Centre(Point a, Point b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }
float Angle(Point a, Point b) { return std::atan2(b.y - a.y, b.x - a.x); }

// The sequence's gesture with its current values (at the begin: the values at touch-down).
void PostMovement(std::uint32_t flags) {
  TouchState& s = State();
  Point a = s.fingers[0].point, b = s.fingers[1].point;
  float distance = Distance(a, b);
  Point centre = Centre(a, b);
  // The remainder folds the difference into half a turn either way. Going from 3.1 to -3.1 radians
  // is then a turn of about 0.08 instead of -6.2.
  double turn = std::remainder(static_cast<double>(Angle(a, b) - s.startAngle), 2.0 * kPi);
  // The fingers have already passed the threshold here, so the begin message reports the starting
  // values as the base for later ones.
  if (flags & kFWGestureFlagBegin) {
    distance = s.startDistance;
    centre = s.startCentre;
    turn = 0.0;
  }
  // The argument's meaning depends on the gesture: an encoded angle for a rotation, otherwise the
  // finger distance in whole pixels.
  std::uint64_t arguments = s.gesture == kFWGestureRotate
                                ? FWGestureRotateArgument(turn)
                                : static_cast<std::uint64_t>(std::lround(distance));
  PostGesture(s.gesture, flags, centre, arguments);
}

void GestureFingerDown(SDL_FingerID finger, Point point, std::uint32_t time) {
  TouchState& s = State();
  // A third finger gets no slot, so its later moves and its release find no match and are ignored.
  if (s.fingerCount >= 2) {
    return;
  }
  s.fingers[s.fingerCount++] = {finger, point};
  if (s.fingerCount < 2) {
    return;
  }
  // The notify message is queued ahead of the begin, so the window hears of it before the
  // gesture's first data.
  s.messages.push_back({kFWMessageGestureNotify, 0, 0});
  PostGesture(kFWGestureBegin, 0, Centre(s.fingers[0].point, s.fingers[1].point), 0);
  s.phase = GesturePhase::kTwoDown;
  s.startTime = time;
  // These values are the reference for the thresholds, the begin message and the rotation angle
  // until the pair breaks up.
  s.startDistance = Distance(s.fingers[0].point, s.fingers[1].point);
  s.startCentre = Centre(s.fingers[0].point, s.fingers[1].point);
  s.startAngle = Angle(s.fingers[0].point, s.fingers[1].point);
}

int TrackedFinger(SDL_FingerID finger) {
  TouchState& s = State();
  for (int i = 0; i < s.fingerCount; ++i) {
    if (s.fingers[i].finger == finger) {
      return i;
    }
  }
  return -1;
}

void GestureFingerMove(SDL_FingerID finger, Point point) {
  TouchState& s = State();
  int i = TrackedFinger(finger);
  if (i < 0) {
    return;
  }
  // Stored even while one finger is alone, so that a second touch measures from its current
  // position.
  s.fingers[i].point = point;
  if (s.fingerCount < 2) {
    return;
  }
  if (s.phase == GesturePhase::kTwoDown) {
    Point a = s.fingers[0].point, b = s.fingers[1].point;
    float turn = std::fabs(static_cast<float>(
        std::remainder(static_cast<double>(Angle(a, b) - s.startAngle), 2.0 * kPi)));
    float spread = std::fabs(Distance(a, b) - s.startDistance);
    float shift = Distance(Centre(a, b), s.startCentre);
    // All three measures must be small for the pair to count as still. A spread of 2 pixels and a
    // shift of 1 wait, but a turn of 0.06 radians starts a gesture by itself.
    if (spread < kGestureStartDistance && shift < kGestureStartDistance &&
        turn < kGestureStartAngle) {
      return;
    }
    // One gesture per touch: the movement that dominates when the fingers start.
    float arc = turn * s.startDistance * 0.5f;
    // The arc is the path each finger travels around the centre, which makes a turn comparable in
    // pixels: 0.2 radians at a distance of 200 gives 20. Without wantAll a turning pair becomes a
    // zoom or a pan.
    if (s.wantAll && arc > spread && arc > shift) {
      s.gesture = kFWGestureRotate;
    } else {
      // A tie goes to zoom.
      s.gesture = spread >= shift ? kFWGestureZoom : kFWGesturePan;
    }
    s.phase = GesturePhase::kMoving;
    // The update below follows in the same call, so the receiver gets the starting values first
    // and the current ones right after.
    PostMovement(kFWGestureFlagBegin);
  }
  PostMovement(0);
}

void GestureFingerUp(SDL_FingerID finger, Point point, std::uint32_t time) {
  TouchState& s = State();
  int i = TrackedFinger(finger);
  if (i < 0) {
    return;
  }
  // Set before the end message is built, so that message carries the final position. A change seen
  // only at release does not start a gesture.
  s.fingers[i].point = point;
  if (s.fingerCount == 2) {
    Point centre = Centre(s.fingers[0].point, s.fingers[1].point);
    if (s.phase == GesturePhase::kMoving) {
      PostMovement(kFWGestureFlagEnd);
    } else if (time - s.startTime < kTwoFingerTapMs) {
      // The time runs from the second finger's touch to the first release: 249 ms is a tap, 250 is
      // not. The unsigned subtraction stays right when the tick counter wraps. A tap has no
      // course, so its begin and end are posted together.
      auto distance = static_cast<std::uint64_t>(std::lround(s.startDistance));
      PostGesture(kFWGestureTwoFingerTap, kFWGestureFlagBegin, centre, distance);
      PostGesture(kFWGestureTwoFingerTap, kFWGestureFlagEnd, centre, distance);
    }
    // Closes the begin posted at touch-down, whether or not a gesture came between them.
    PostGesture(kFWGestureEnd, 0, centre, 0);
    s.phase = GesturePhase::kIdle;
  }
  // Moves a remaining finger down to slot 0. It stays tracked, so another finger can join it and
  // start a new sequence.
  for (int k = i; k + 1 < s.fingerCount; ++k) {
    s.fingers[k] = s.fingers[k + 1];
  }
  --s.fingerCount;
}

void AddRecord(const Contact& contact, std::uint32_t flags, std::uint32_t time) {
  FWTouchInput record;
  // Record coordinates are hundredths of a pixel, so 12.34 becomes 1234.
  record.x = static_cast<std::int32_t>(std::lround(contact.point.x * 100.0f));
  record.y = static_cast<std::int32_t>(std::lround(contact.point.y * 100.0f));
  record.id = contact.id;
  record.flags = flags;
  record.time = time;
  State().records.push_back(record);
}

void TouchFinger(const SDL_TouchFingerEvent& e, Point point) {
  TouchState& s = State();
  if (e.type == SDL_FINGERDOWN) {
    Contact& contact = s.contacts[e.fingerId];
    // A new touch takes a new id even if SDL reuses the finger number. On wrapping, the count
    // restarts at 2 so that 0 and 1 stay unused.
    contact.id = s.nextContactId++;
    if (s.nextContactId == 0) {
      s.nextContactId = 2;
    }
    contact.point = point;
    contact.reported = true;
    AddRecord(contact, kFWTouchDown, e.timestamp);
    return;
  }
  auto it = s.contacts.find(e.fingerId);
  // A finger that went down before the window was registered has no contact here, and its
  // remaining events are dropped.
  if (it == s.contacts.end()) {
    return;
  }
  it->second.point = point;
  it->second.reported = true;
  AddRecord(it->second, e.type == SDL_FINGERUP ? kFWTouchUp : kFWTouchMove, e.timestamp);
  if (e.type == SDL_FINGERUP) {
    // The record holds its own copy of the id and position, so the contact can go while its up
    // record waits for the end of the turn.
    s.contacts.erase(it);
  }
}

// The handle's payload of the given kind, or null.
template <class T>
T* Find(FWTouchHandle handle) {
  TouchState& s = State();
  auto it = s.handles.find(handle);
  if (it == s.handles.end()) {
    return nullptr;
  }
  return std::get_if<T>(&it->second);
}

// Releases a handle only when its data is of kind T. A handle of the other kind, or one already
// closed, answers 0 and changes nothing.
template <class T>
int Close(FWTouchHandle handle) {
  if (Find<T>(handle) == nullptr) {
    return 0;
  }
  State().handles.erase(handle);
  return 1;
}

int SetGestureConfig(void* window, std::uint32_t, std::uint32_t count, FWGestureConfig* configs,
                     std::uint32_t size) {
  if (configs == nullptr || size != sizeof(FWGestureConfig)) {
    return 0;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    // Only entries with id 0 have an effect, and the last of them wins. Other ids are accepted
    // without changing anything.
    if (configs[i].id == 0) {
      State().wantAll = (configs[i].want & kFWGestureConfigAll) != 0;
    }
  }
  return 1;
}

int GetGestureInfo(FWTouchHandle handle, FWGestureInfo* info) {
  const FWGestureInfo* stored = Find<FWGestureInfo>(handle);
  // The caller must fill in the size before the call. The data is copied out and the handle stays
  // open.
  if (stored == nullptr || info == nullptr || info->size != sizeof(FWGestureInfo)) {
    return 0;
  }
  *info = *stored;
  return 1;
}

int CloseGestureInfoHandle(FWTouchHandle handle) { return Close<FWGestureInfo>(handle); }

int RegisterTouchWindow(void* window, std::uint32_t) {
  // From here on finger events become touch records and no longer reach the gesture functions.
  State().registered = true;
  State().window = window;
  return 1;
}

int GetTouchInputInfo(FWTouchHandle handle, std::uint32_t count, FWTouchInput* inputs, int size) {
  const auto* records = Find<std::vector<FWTouchInput>>(handle);
  if (records == nullptr || inputs == nullptr || size != int(sizeof(FWTouchInput))) {
    return 0;
  }
  // Copies no more than the caller has room for and no more than is stored. Success answers 1, not
  // the number copied, so the count must come from the message's wParam.
  size_t n = std::min<size_t>(count, records->size());
  std::memcpy(static_cast<void*>(inputs), records->data(), n * sizeof(FWTouchInput));
  return 1;
}

int CloseTouchInputHandle(FWTouchHandle handle) { return Close<std::vector<FWTouchInput>>(handle); }

}  // namespace

std::uint64_t FWGestureRotateArgument(double radians) {
  // Maps -2 pi to 2 pi onto 0 to 65535. No turn gives 32767.5, rounded to 32768, and a quarter
  // turn gives 40959; angles beyond the range are held at its ends.
  double encoded = (radians + 2.0 * kPi) / (4.0 * kPi) * 65535.0;
  if (encoded < 0.0) {
    encoded = 0.0;
  }
  if (encoded > 65535.0) {
    encoded = 65535.0;
  }
  return static_cast<std::uint64_t>(std::lround(encoded));
}

void* FWTouchGetProcAddress(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  struct Entry {
    const char* name;
    void* proc;
  };
  static const Entry kEntries[] = {
      {"SetGestureConfig", reinterpret_cast<void*>(&SetGestureConfig)},
      {"GetGestureInfo", reinterpret_cast<void*>(&GetGestureInfo)},
      {"CloseGestureInfoHandle", reinterpret_cast<void*>(&CloseGestureInfoHandle)},
      {"RegisterTouchWindow", reinterpret_cast<void*>(&RegisterTouchWindow)},
      {"GetTouchInputInfo", reinterpret_cast<void*>(&GetTouchInputInfo)},
      {"CloseTouchInputHandle", reinterpret_cast<void*>(&CloseTouchInputHandle)},
  };
  // Names must match exactly, including case. The pointer has lost its type, so the caller must
  // cast it back to the function's own signature.
  for (const Entry& entry : kEntries) {
    if (std::strcmp(entry.name, name) == 0) {
      return entry.proc;
    }
  }
  return nullptr;
}

int FWTouchGetDigitizer() {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
    return 0;
  }
  for (int i = 0; i < SDL_GetNumTouchDevices(); ++i) {
    // Direct devices are touch screens. A touchpad that reports relative to a cursor does not
    // count.
    if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) {
      return 0x40 | 0x80;
    }
  }
  return 0;
}

void FWTouchSetPenFeedback(void*, std::uint32_t flags) { State().penFeedback = flags; }

std::uint32_t FWTouchGetPenFeedback() { return State().penFeedback; }

bool FWTouchIsWindowRegistered() { return State().registered; }

namespace fwtouch {

void HandleFingerEvent(const SDL_Event& event) {
  if (event.type != SDL_FINGERDOWN && event.type != SDL_FINGERUP &&
      event.type != SDL_FINGERMOTION) {
    return;
  }
  // The finger member of the event union is valid only for the three types let through above.
  const SDL_TouchFingerEvent& e = event.tfinger;
  Point point = ToPixels(e);
  // The route is chosen anew for each event, so registering takes effect with the next one.
  if (State().registered) {
    TouchFinger(e, point);
  } else if (e.type == SDL_FINGERDOWN) {
    GestureFingerDown(e.fingerId, point, e.timestamp);
  } else if (e.type == SDL_FINGERMOTION) {
    GestureFingerMove(e.fingerId, point);
  } else {
    GestureFingerUp(e.fingerId, point, e.timestamp);
  }
}

std::vector<Message> EndTurn(std::uint32_t nowMs) {
  TouchState& s = State();
  if (s.registered) {
    for (auto& [finger, contact] : s.contacts) {
      // A resting finger sends no events, so it gets a move record at its last position; the
      // message then covers the contacts still down. A finger that moved twice keeps both records.
      if (!contact.reported) {
        AddRecord(contact, kFWTouchMove, nowMs);
      }
      contact.reported = false;
    }
    if (!s.records.empty()) {
      // Taken before the records are moved into the stored data, when the vector still has its
      // size.
      std::uintptr_t count = s.records.size();
      FWTouchHandle handle = AddPayload(std::move(s.records));
      s.records = {};
      s.messages.push_back({kFWMessageTouch, count, static_cast<std::intptr_t>(handle)});
    }
  }
  std::vector<Message> messages;
  // The swap leaves the queue empty, so messages posted from now on belong to the next turn.
  messages.swap(s.messages);
  return messages;
}

void CloseHandle(const Message& message) {
  // A notify message carries 0 in lParam and has no stored data to release.
  if (message.message == kFWMessageGestureNotify) {
    return;
  }
  // Erasing an absent handle does nothing, so the handler may already have closed it.
  State().handles.erase(static_cast<FWTouchHandle>(message.lParam));
}

// Also drops the registration and restarts handle numbering at 1, so a handle from before must not
// be used afterwards: its number may come to name other data.
void Reset() { State() = TouchState{}; }

}  // namespace fwtouch
