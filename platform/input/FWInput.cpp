/*
 * Collects SDL input as it happens and hands it out once per turn. Watch, called by SDL as events
 * are posted, copies input events into a locked list; FWInputUpdate takes that list, feeds the
 * mouse, keyboard and touch code, sends out the touch messages and then updates the devices. State
 * lives in one Kit, of which only the pending list is locked, so the public functions belong on a
 * single thread. Nothing is collected before FWInputInit or after FWInputShutdown.
 */
#include "platform/input/FWInput.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/input/FWInputDevice.h"
#include "platform/input/FWInputDeviceDIPad.h"
#include "platform/input/FWInputDeviceKeyboard.h"
#include "platform/input/FWInputDeviceMouse.h"
#include "platform/input/FWTouchQueue.h"

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_EVENTS;
// Started apart from the events, so that input still works when the pad subsystem fails.
constexpr Uint32 kPadSubsystems = SDL_INIT_GAMECONTROLLER;

struct Kit {
  bool started = false;
  bool pads = false;
  std::vector<std::unique_ptr<FWInputDevice>> devices;
  // These two point into devices, which owns the objects, and are cleared with it.
  FWInputDeviceMouse* mouse = nullptr;
  FWInputDeviceKeyboard* keyboard = nullptr;

  std::mutex lock;
  std::vector<SDL_Event> pending;  // under lock

  FWKeyCallback keyDown = nullptr;
  FWKeyCallback keyUp = nullptr;
  void* keyUser = nullptr;
  FWWindowMessageFn messageHandler = nullptr;
  void* messageUser = nullptr;
};

Kit& TheKit() {
  static Kit kit;
  return kit;
}

bool IsInputEvent(Uint32 type) {
  switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      return true;
    default:
      return false;
  }
}

// SDL may call this on whichever thread posts the event, so it only stores a copy and leaves the
// handling to the next update. SDL ignores a watch's return value.
int SDLCALL Watch(void*, SDL_Event* event) {
  if (event == nullptr || !IsInputEvent(event->type)) {
    return 0;
  }
  Kit& kit = TheKit();
  std::lock_guard<std::mutex> guard(kit.lock);
  // When the list is full the newest events are dropped and those already waiting are kept.
  if (kit.pending.size() < size_t(kFWInputMaxPendingEvents)) {
    kit.pending.push_back(*event);
  }
  return 0;
}

// The key or mouse button an event presses or releases, as one number (0 for other events).
int PressedControl(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Keys count up from 1 and mouse buttons down from -1, so the two never meet and neither
      // gives 0: scancode 4 is 5, button 1 is -2.
      return 1 + int(event.key.keysym.scancode);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return -1 - int(event.button.button);
    default:
      return 0;
  }
}

bool IsRelease(const SDL_Event& event) {
  return event.type == SDL_KEYUP || event.type == SDL_MOUSEBUTTONUP;
}

void HandleEvent(Kit& kit, const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: {
      int code = kit.keyboard->HandleEvent(event);
      // Text goes to the keyboard device alone, and a key for which the device returns 0 reaches
      // no callback.
      if (code == 0 || event.type == SDL_TEXTINPUT) {
        break;
      }
      FWKeyCallback callback = event.type == SDL_KEYDOWN ? kit.keyDown : kit.keyUp;
      if (callback != nullptr) {
        callback(code, kit.keyUser);
      }
      break;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      kit.mouse->HandleEvent(event);
      break;
    // Only types that pass IsInputEvent are queued, so what remains here are the finger events.
    default:
      fwtouch::HandleFingerEvent(event);
      break;
  }
}

}  // namespace

bool FWInputInit() {
  Kit& kit = TheKit();
  // Starts are not counted: a second call changes nothing, and one shutdown ends the input.
  if (kit.started) {
    return true;
  }
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    return false;
  }
  // The pad is read whether or not the window has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  kit.pads = SDL_InitSubSystem(kPadSubsystems) == 0;
  {
    std::lock_guard<std::mutex> guard(kit.lock);
    kit.pending.clear();
  }
  SDL_AddEventWatch(&Watch, nullptr);

  auto mouse = std::make_unique<FWInputDeviceMouse>();
  auto keyboard = std::make_unique<FWInputDeviceKeyboard>();
  kit.mouse = mouse.get();
  kit.keyboard = keyboard.get();
  kit.devices.push_back(std::move(mouse));
  kit.devices.push_back(std::move(keyboard));
  // Pads are looked for only here, so one plugged in later gets no device until input is shut down
  // and started again. The mouse is index 0, the keyboard 1 and the pad, if there is one, 2.
  if (kit.pads && SDL_NumJoysticks() > 0) {
    kit.devices.push_back(std::make_unique<FWInputDeviceDIPad>());
  }
  kit.started = true;
  return true;
}

void FWInputShutdown() {
  Kit& kit = TheKit();
  if (!kit.started) {
    return;
  }
  // The watch goes first, so that no new events arrive while the devices and the list are cleared.
  // The callbacks and the message handler stay set for a later start.
  SDL_DelEventWatch(&Watch, nullptr);
  kit.devices.clear();
  kit.mouse = nullptr;
  kit.keyboard = nullptr;
  {
    std::lock_guard<std::mutex> guard(kit.lock);
    kit.pending.clear();
  }
  fwtouch::Reset();
  // SDL counts starts per subsystem, so the pads are stopped only if their start succeeded.
  if (kit.pads) {
    SDL_QuitSubSystem(kPadSubsystems);
  }
  SDL_QuitSubSystem(kSubsystems);
  kit.pads = false;
  kit.started = false;
}

bool FWInputIsStarted() { return TheKit().started; }

void FWInputUpdate() {
  Kit& kit = TheKit();
  if (!kit.started) {
    return;
  }
  std::vector<SDL_Event> events;
  {
    std::lock_guard<std::mutex> guard(kit.lock);
    // The lock is held just for the swap. Callbacks run without it, so one that posts an SDL event
    // does not deadlock in Watch.
    events.swap(kit.pending);
  }
  // A release of a key or button pressed in this turn waits, with every event after it, for
  // the next turn: the turn sees the press however short it was.
  std::vector<int> pressed;
  size_t handled = 0;
  for (; handled < events.size(); ++handled) {
    const SDL_Event& event = events[handled];
    const int control = PressedControl(event);
    if (control != 0 && IsRelease(event)) {
      // With A down, A up, B down waiting, this turn handles A down and the next one the other
      // two. A release whose press came in an earlier turn is not in pressed and passes straight
      // through.
      if (std::find(pressed.begin(), pressed.end(), control) != pressed.end()) {
        break;
      }
    } else if (control != 0) {
      pressed.push_back(control);
    }
    HandleEvent(kit, event);
  }
  if (handled < events.size()) {
    std::lock_guard<std::mutex> guard(kit.lock);
    // The held events go in front of those that arrived meanwhile, which keeps the order of
    // arrival.
    kit.pending.insert(kit.pending.begin(), events.begin() + std::ptrdiff_t(handled), events.end());
  }

  // EndTurn runs every turn, even without new events, and each message is closed whether or not a
  // handler is set. The handler has the message only until it returns.
  for (const fwtouch::Message& message : fwtouch::EndTurn(SDL_GetTicks())) {
    if (kit.messageHandler != nullptr) {
      kit.messageHandler(kit.messageUser, message.message, message.wParam, message.lParam);
    }
    fwtouch::CloseHandle(message);
  }

  // Devices come last, when this turn's events have already reached them.
  for (auto& device : kit.devices) {
    device->Update();
  }
}

int FWInputGetDeviceCount() { return static_cast<int>(TheKit().devices.size()); }

// The pointer stays owned by the kit and is good until FWInputShutdown.
FWInputDevice* FWInputGetDevice(int index) {
  Kit& kit = TheKit();
  if (index < 0 || index >= static_cast<int>(kit.devices.size())) {
    return nullptr;
  }
  return kit.devices[size_t(index)].get();
}

// Gives the first device of the type, or null if there is none, as before the start.
FWInputDevice* FWInputFindDevice(int type) {
  for (auto& device : TheKit().devices) {
    if (device->GetType() == type) {
      return device.get();
    }
  }
  return nullptr;
}

// One user pointer serves both callbacks, and null turns a callback off.
void FWInputSetKeyCallbacks(FWKeyCallback down, FWKeyCallback up, void* user) {
  Kit& kit = TheKit();
  kit.keyDown = down;
  kit.keyUp = up;
  kit.keyUser = user;
}

void FWInputSetWindowMessageHandler(FWWindowMessageFn handler, void* user) {
  Kit& kit = TheKit();
  kit.messageHandler = handler;
  kit.messageUser = user;
}
