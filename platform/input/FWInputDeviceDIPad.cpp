/*
 * Polls the first joystick and translates its state into the device's channels. SDL's game
 * controller interface is preferred, and a joystick it cannot open is read by plain axis, button
 * and hat numbers instead. Opening is tried at construction and again from Read whenever no pad is
 * held, so a pad plugged in later is picked up without outside help. Both paths write the same
 * channel range, which lets filters stay bound when the pad changes.
 */
#include "platform/input/FWInputDeviceDIPad.h"

#include <SDL.h>

#include <algorithm>

namespace {

struct ButtonChannel {
  SDL_GameControllerButton button;
  int channel;
};

constexpr ButtonChannel kButtons[] = {
    {SDL_CONTROLLER_BUTTON_X, 46},
    {SDL_CONTROLLER_BUTTON_A, 47},
    {SDL_CONTROLLER_BUTTON_B, 48},
    {SDL_CONTROLLER_BUTTON_Y, 49},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 50},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 51},
    {SDL_CONTROLLER_BUTTON_BACK, 54},
    {SDL_CONTROLLER_BUTTON_START, 55},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 56},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 57},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 58},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 59},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 60},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 61},
};

float StickRaw(Sint16 value) {
  // SDL's axis range is lopsided: -32768 scales to about -255.008, so the clamp brings it back to
  // -255.
  return std::clamp(static_cast<float>(value) / 32767.0f * FWInputDeviceDIPad::kAxisRaw,
                    -FWInputDeviceDIPad::kAxisRaw, FWInputDeviceDIPad::kAxisRaw);
}

float TriggerRaw(Sint16 value) {
  return std::clamp(static_cast<float>(value) / 32767.0f * FWInputDeviceDIPad::kAxisRaw, 0.0f,
                    FWInputDeviceDIPad::kAxisRaw);
}

}  // namespace

FWInputDeviceDIPad::FWInputDeviceDIPad() : FWInputDevice(kPad) { Open(); }

FWInputDeviceDIPad::~FWInputDeviceDIPad() { Close(); }

bool FWInputDeviceDIPad::Open() {
  if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 || SDL_NumJoysticks() <= 0) {
    return false;
  }
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0 && SDL_IsGameController(0)) {
    m_controller = SDL_GameControllerOpen(0);
    if (m_controller != nullptr) {
      m_joystick = SDL_GameControllerGetJoystick(m_controller);
    }
  }
  // Reached with no joystick when the pad has no controller mapping or opening it as a controller
  // failed.
  if (m_joystick == nullptr) {
    m_joystick = SDL_JoystickOpen(0);
  }
  return m_joystick != nullptr;
}

void FWInputDeviceDIPad::Close() {
  // A joystick obtained through the controller belongs to it and goes with it, so only one of the
  // two handles may be closed.
  if (m_controller != nullptr) {
    SDL_GameControllerClose(m_controller);
  } else if (m_joystick != nullptr) {
    SDL_JoystickClose(m_joystick);
  }
  m_controller = nullptr;
  m_joystick = nullptr;
}

bool FWInputDeviceDIPad::Rumble(int on, int strength) {
  if (m_joystick == nullptr) {
    return false;
  }
  // 257 spreads 0-255 over the full 16 bits: 255 gives 65535 and 128 gives 32896.
  Uint16 large = static_cast<Uint16>(std::clamp(strength, 0, 255) * 257);
  Uint16 small = on != 0 ? 0xFFFF : 0;
  // The duration is in milliseconds, so an effect fades after about 65 seconds unless it is
  // requested again. With both motors at 0 the call stops the vibration.
  Uint32 duration = (large != 0 || small != 0) ? 0xFFFF : 0;
  return SDL_JoystickRumble(m_joystick, large, small, duration) == 0;
}

void FWInputDeviceDIPad::Read() {
  // Clearing comes first because the code below writes only held buttons, and the return without a
  // pad writes nothing.
  ClearRaw();
  // A detached pad is closed before the next test, so a replacement can be opened and read in the
  // same turn.
  if (m_joystick != nullptr && !SDL_JoystickGetAttached(m_joystick)) {
    Close();
  }
  if (m_joystick == nullptr && !Open()) {
    return;
  }
  // Refreshes SDL's stored state, which the getters below report.
  SDL_JoystickUpdate();

  if (m_controller != nullptr) {
    SetRaw(0, StickRaw(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_LEFTX)));
    SetRaw(1, StickRaw(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_LEFTY)));
    SetRaw(3, StickRaw(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_RIGHTX)));
    SetRaw(4, StickRaw(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_RIGHTY)));
    float left =
        TriggerRaw(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    float right =
        TriggerRaw(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    SetRaw(2, left);
    SetRaw(5, right);
    // The triggers also act as buttons. Exactly 30 is still up; the change comes near 3855 of
    // SDL's 32767.
    SetRaw(52, left > kTriggerThreshold ? kButtonRaw : 0.0f);
    SetRaw(53, right > kTriggerThreshold ? kButtonRaw : 0.0f);
    for (const ButtonChannel& b : kButtons) {
      if (SDL_GameControllerGetButton(m_controller, b.button)) {
        SetRaw(b.channel, kButtonRaw);
      }
    }
    return;
  }

  int axes = std::min(SDL_JoystickNumAxes(m_joystick), 6);
  for (int a = 0; a < axes; ++a) {
    SetRaw(a, StickRaw(SDL_JoystickGetAxis(m_joystick, a)));
  }
  // Channels 46-61 leave room for 16 buttons; higher button numbers are ignored.
  int buttons = std::min(SDL_JoystickNumButtons(m_joystick), kChannelCount - kFirstButtonChannel);
  for (int i = 0; i < buttons; ++i) {
    if (SDL_JoystickGetButton(m_joystick, i)) {
      SetRaw(kFirstButtonChannel + i, kButtonRaw);
    }
  }
  // The hat shares channels 58-61 with buttons 12-15. It only sets values, so either source can
  // press a direction, and a diagonal sets two channels.
  if (SDL_JoystickNumHats(m_joystick) > 0) {
    Uint8 hat = SDL_JoystickGetHat(m_joystick, 0);
    if (hat & SDL_HAT_UP) {
      SetRaw(58, kButtonRaw);
    }
    if (hat & SDL_HAT_RIGHT) {
      SetRaw(59, kButtonRaw);
    }
    if (hat & SDL_HAT_DOWN) {
      SetRaw(60, kButtonRaw);
    }
    if (hat & SDL_HAT_LEFT) {
      SetRaw(61, kButtonRaw);
    }
  }
}
