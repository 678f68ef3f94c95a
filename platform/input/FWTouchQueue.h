#pragma once
#include <cstdint>
#include <vector>

#include "platform/input/FWTouch.h"

union SDL_Event;

// The kit's side of the touch interface (FWTouch.h): turns the turn's finger events into
// window messages. Main thread only; used by FWInput.cpp.
namespace fwtouch {

struct Message {
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

// A finger event of the turn.
void HandleFingerEvent(const SDL_Event& event);
// Closes the turn: a registered window's touch message gets a record for every held contact
// not reported yet (time: nowMs). Then the turn's messages in order.
std::vector<Message> EndTurn(std::uint32_t nowMs);
// The default handling of a message: its handle is closed when still open.
void CloseHandle(const Message& message);
// Forgets contacts, handles, registration and configuration.
void Reset();

}  // namespace fwtouch
