#pragma once
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"

// The marker that hovers over the item the player can pick up or use and shows that item's
// icon: a child of its character's switch "highlightSwitch" per item type (the type's name,
// or the name followed by the input controls' name, "Touch" for instance, where the switch has
// such a child). The target is held as a handle: a target that goes hides the marker. The
// newest highlighter past its post-init is the current one. Main thread only.
class PItemHighlighter : public PStateMachine {
  PNODE_CLASS(PItemHighlighter, PStateMachine)

 public:
  enum { HIGHLIGHTED = 0, INVISIBLE = 1 };
  static constexpr const char* kSwitchName = "highlightSwitch";
  static constexpr const char* kLocatorName = "highlighterLocator";
  static constexpr const char* kClip = "highlighted";

  // The two states, without a transition table.
  PItemHighlighter();
  ~PItemHighlighter() override;
  PNode* Clone(PNode* target) override;
  // The machine's; its char ref and switch found, INVISIBLE entered; it becomes the current
  // highlighter.
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  // The machine's; while HIGHLIGHTED the marker follows the target (a target gone hides it).
  void FrameMove(float dt) override;
  // HIGHLIGHTED shows the char ref and plays "highlighted"; INVISIBLE clears the target and
  // hides the char ref.
  void OnStateChanged() override;

  // Marks the target with the icon of the item type; a null target hides the marker. The same
  // target while it shows changes nothing.
  void Highlight(PObject* target, int itemType);

  PObject* GetTarget() const { return m_target.Get(); }
  const PVec3& GetOffset() const { return m_offset; }
  POCharRef* GetOwnCharRef() const { return m_charRef.Get(); }
  PObjSwitch* GetSwitch() const { return m_switch.Get(); }
  // The highlighter of the running level (null without one).
  static PItemHighlighter* GetCurrent();

 private:
  void SelectIcon(int itemType);
  bool IsShown();
  void Show();
  PVec3 OffsetOf(PObject* target);

  PNodeHandle<POCharRef> m_charRef;
  PNodeHandle<PObjSwitch> m_switch;
  PNodeHandle<PObject> m_target;
  PVec3 m_offset{0.0f, 0.0f, 0.0f};
};

class IItemHighlighter;
// The front end's provider of the items' highlighter: the current highlighter.
IItemHighlighter& ItemHighlighterProvider();
