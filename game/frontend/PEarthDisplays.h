#pragma once
#include "core/PBaseArray.h"
#include "core/PQuat.h"
#include "engine/PBehaviour.h"
#include "engine/PNodePlain.h"
#include "engine/PStateMachine.h"
#include "game/frontend/IMainEarthDisplay.h"
#include "render/paths/PSmoothDampValue.h"

class PAniPlayer;
class PObject;
class POCharRef;

// The globe displays and the leaderboard panel.

// The front end's earth globe: it spins by its own clip until a menu shows an entry; then the
// spin stops, the root turns smoothly until that entry's orientation ("earth_%d" of the layer
// "main") faces the viewer, and the dots ("cityDotRef%d") light by the profile's progress with
// a connection curve from each dot to the next unlocked one. Missing scene nodes are skipped.
// Main thread only.
class PMainEarthDisplay : public IMainEarthDisplay {
  PNODE_CLASS(PMainEarthDisplay, PStateMachine)

 public:
  enum { EARTH_ROTATING = 0, EARTH_DISPLAYING_CITY = 1 };
  static constexpr const char* kCharacter = "earth";
  static constexpr const char* kLayer = "main";

  // The two states.
  PMainEarthDisplay();
  PNode* Clone(PNode* target) override;
  // The globe's nodes, the orientations, the dots and their locators; the home rotation.
  void PostInitOnce(PDNode* group) override;
  // The turn toward the entry (in EARTH_DISPLAYING_CITY); the dots follow their locators; the
  // connections (with a current profile).
  void FrameMove(float dt) override;
  // Leaving the spin pauses it and blends the inverse transform out; spinning again heads home.
  void OnStateChanged() override;
  void ShowCity(PNode* entry, bool force) override;

  PNode* GetSelectedCity() const { return m_selected; }
  bool IsRevealPending() const { return m_revealPending; }
  int GetOrientationCount() const { return m_orientations.GetCount(); }
  int GetDotCount() const { return m_dots.GetCount(); }
  POCharRef* GetDot(int index) const { return m_dots[index]; }
  // The rotation running toward this target, or null.
  const PQuat* GetRotationTarget() const { return m_rotationTarget; }
  const PSmoothDampValue& GetRotationProgress() const { return m_rotationProgress; }
  PObject* GetEarthRoot() const { return m_earthRoot; }

 private:
  void RotateTo(const PQuat& target);
  void UpdateRotation(float dt);
  void RefreshCityDots(PNode* entry);
  void UpdateConnections();
  int ListCount() const;
  PNode* ListEntry(int index) const;

  PNode* m_selected = nullptr;
  PObject* m_earthRoot = nullptr;
  PBaseArray<PObject> m_orientations;  // borrowed entries
  PAniPlayer* m_spinPlayer = nullptr;
  PQuat m_homeRotation{0.0f, 0.0f, 0.0f, 1.0f};
  PQuat m_rotationStart{0.0f, 0.0f, 0.0f, 1.0f};
  const PQuat* m_rotationTarget = nullptr;
  PSmoothDampValue m_rotationProgress;
  PQuat m_unspinTarget{0.0f, 0.0f, 0.0f, 1.0f};
  PQuat m_unspinStart{0.0f, 0.0f, 0.0f, 1.0f};
  PSmoothDampValue m_unspinProgress;
  PObject* m_inverseTransform = nullptr;
  PObject* m_spinObject = nullptr;
  PBaseArray<POCharRef> m_dots;    // borrowed entries
  PBaseArray<PObject> m_locators;  // borrowed entries
  bool m_revealPending = false;
};

// The earth globe of touch devices.
PNODE_PLAIN_CLASS(PMainEarthDisplayMobile, PStateMachine, PStateMachine);
