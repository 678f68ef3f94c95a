#pragma once

// The controller input a menu and its items receive each frame: the left stick (y negative
// is up) and a word of flags.
struct PMenuInput {
  enum Flag {
    kConfirm = 0x1,
    kSkip = 0x2,
    kBack = 0x8,
    kUp = 0x10,
    kDown = 0x20,
    kLeft = 0x40,
    kRight = 0x80,
    kStart = 0x100,
    kSelect = 0x200,
    kGameStart = 0x400,
    kWheelUp = 0x800,
    kWheelDown = 0x1000,
  };
  float stickX = 0.0f;
  float stickY = 0.0f;
  int flags = 0;
};

// The menu events, thrown to listeners of event group 10018.
enum PMenuEvent {
  kMenuEventGroup = 10018,
  eHighlightChanged = 190001,
  eCurrentItemChanged = 190002,
  eButtonPressed = 190003,
  eButtonPressHold = 190004,
  eScrollItemSelected = 190005,
  eCurrentLineChanged = 190006,
  eSliderValueChanged = 190007,
  eAttrValueChanged = 190008,
};
