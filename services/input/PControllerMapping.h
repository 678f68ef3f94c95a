#pragma once

class PController;

// Turns a controller's raw state into game actions (further buttons and axes of the same
// controller). Each controller runs its mappings in list order once per frame, in the
// controller master's second phase.
class PControllerMapping {
 public:
  virtual ~PControllerMapping() = default;
  virtual void Map(PController* controller, float dt) {}
};
