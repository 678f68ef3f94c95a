/*
 * Gathers mouse events between two reads and publishes them as channels. Movement and wheel add up
 * until Read takes them, while position and button state persist. A press and release that both
 * arrive before one Read therefore leave the button up.
 */
#include "platform/input/FWInputDeviceMouse.h"

#include <SDL.h>

FWInputDeviceMouse::FWInputDeviceMouse() : FWInputDevice(kMouse) {}

void FWInputDeviceMouse::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      m_x = static_cast<float>(event.motion.x);
      m_y = static_cast<float>(event.motion.y);
      m_moveX += static_cast<float>(event.motion.xrel);
      m_moveY += static_cast<float>(event.motion.yrel);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      m_x = static_cast<float>(event.button.x);
      m_y = static_cast<float>(event.button.y);
      if (event.button.button == SDL_BUTTON_LEFT) {
        m_left = down;
      }
      if (event.button.button == SDL_BUTTON_MIDDLE) {
        m_middle = down;
      }
      if (event.button.button == SDL_BUTTON_RIGHT) {
        m_right = down;
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      // The precise value keeps fractions of a notch, so 0.5 adds 60 units; the whole count serves
      // when it is zero.
      float notches = event.wheel.preciseY != 0.0f ? event.wheel.preciseY : float(event.wheel.y);
      // A flipped wheel reports the opposite sign, so negating it keeps one direction for both
      // settings.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        notches = -notches;
      }
      m_wheel += notches * kWheelNotch;
      break;
    }
    default:
      break;
  }
}

void FWInputDeviceMouse::Read() {
  SetRaw(kChannelX, m_absolute ? m_x : m_moveX);
  SetRaw(kChannelY, m_absolute ? m_y : m_moveY);
  SetRaw(kChannelWheel, m_wheel);
  SetRaw(kChannelLeft, m_left ? kButtonRaw : 0.0f);
  SetRaw(kChannelMiddle, m_middle ? kButtonRaw : 0.0f);
  SetRaw(kChannelRight, m_right ? kButtonRaw : 0.0f);
  // Cleared in absolute mode too, so switching modes does not release old movement.
  m_moveX = m_moveY = 0.0f;
  m_wheel = 0.0f;
}
