#pragma once
#include "core/PBaseArray.h"
#include "engine/PStateMachine.h"

class PNode;

// Answers whether a list entry may be picked as the nearest one on the globe.
class IMainEarthDisplayCityValidityChecker {
 public:
  virtual ~IMainEarthDisplayCityValidityChecker() = default;
  virtual bool IsCityValid(PNode* entry) = 0;
};

// What the front end's menus use of a globe display: the list of cities (or missions) whose
// dots it shows and the entry it turns to. Entry i of the list belongs to dot i. The list is
// the menu's, refilled by it; the display only borrows it. Not a node type of its own: the
// displays answer as state machines. Main thread only.
class IMainEarthDisplay : public PStateMachine {
 public:
  // Shows that entry (null: back to spinning); with force also the entry already shown.
  virtual void ShowCity(PNode* entry, bool force) = 0;
  virtual void FaceSelectedCity() {}
  virtual PNode* GetNearestCity(IMainEarthDisplayCityValidityChecker* checker) { return nullptr; }
  virtual void SetCityList(PBaseArray<PNode>* list) { m_cityList = list; }
  virtual void Drag(float yaw, float pitch) {}

  PBaseArray<PNode>* GetCityList() const { return m_cityList; }

  // Progress of the current profile (which must exist): a city by its profile record, a
  // mission by its own record and score; anything else counts as locked with no stars.
  static bool IsCityUnlocked(PNode* entry);
  static bool IsCityUnlockSeen(PNode* entry);
  static int GetCityStars(PNode* entry);
  static int GetCityMaxStars(PNode* entry);

 protected:
  PBaseArray<PNode>* m_cityList = nullptr;
};
