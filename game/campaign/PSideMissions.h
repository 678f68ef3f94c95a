#pragma once
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"

class POstrelModelCharacter;

// Side missions: optional tasks of a mission level, each on the entity of a model character.
// A side mission is briefed in a dialog, completes when its condition is met (its completion
// dialog pays its reward items and its character fades out) and fails when its character
// dies. In a level of the level editor a side mission makes no dialogs and takes no state.

// The base: its dialogs' text keys ("<TextKeyPath>briefing", "...completed", "...failed"), the
// reward and the character it watches.
class PSideMission : public PStateMachine {
  PNODE_CLASS(PSideMission, PStateMachine)

 public:
  enum State { ACTIVE = 0, COMPLETED = 1, FAILED = 2 };
  static constexpr const char* kCompleteVoice = "sideMissionComplete";
  static constexpr const char* kFailVoice = "sideMissionFailed";

  PSideMission();
  PNode* Clone(PNode* target) override;
  // The three dialogs (joining the entity and the group), the watched character and ACTIVE;
  // nothing more while a level-editor level plays.
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  // ACTIVE again (the dialogs stay); no state in a level-editor level.
  void ResetPhysics() override;
  // The watched character's death while ACTIVE fails it. Never handled.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  virtual void OnActive() {}
  // The briefing made inactive, the completion dialog started, the character faded out.
  virtual void OnCompleted();
  // The briefing made inactive, the failure dialog started.
  virtual void OnFailed();
  // The briefing's text: here its key, which the dialog HUD looks up.
  virtual PString GetBriefingText();

  // Whether it was set up (outside a level-editor level).
  bool IsSetUp() const { return m_setUp; }
  // Completes when ACTIVE.
  void Complete();
  const char* GetTextKeyPath() const { return m_textKeyPath.c_str(); }
  void SetTextKeyPath(const char* path) { m_textKeyPath = path != nullptr ? path : ""; }
  int GetRewardItem() const { return m_rewardItem; }
  void SetRewardItem(int type) { m_rewardItem = type; }
  int GetRewardItemQuantity() const { return m_rewardItemQuantity; }
  void SetRewardItemQuantity(int quantity) { m_rewardItemQuantity = quantity; }
  POstrelModelCharacter* GetWatchedCharacter() const;
  PBehaviour* GetBriefingDialog() const;
  PBehaviour* GetCompletedDialog() const;
  PBehaviour* GetFailedDialog() const;

 private:
  friend struct PNodeDescriptionOf<PSideMission>;
  PBehaviour* AddDialog(PDNode* group, const char* suffix, const char* text, const char* anim,
                        const char* voice, bool reward);
  void StartDialog(PNodeHandle<PDNode>& dialog);

  PString m_textKeyPath;
  int m_rewardItem = 2;
  int m_rewardItemQuantity = 0;
  PNodeHandle<PDNode> m_watched;
  PNodeHandle<PDNode> m_briefing;
  PNodeHandle<PDNode> m_completed;
  PNodeHandle<PDNode> m_failed;
  bool m_setUp = false;
};

// Completes when a car has been controlled for DriveTime seconds (the car controller's
// eCarControlTime, whole seconds); its briefing text takes DriveTime.
class PSpeedDemon : public PSideMission {
  PNODE_CLASS(PSpeedDemon, PSideMission)

 public:
  PNode* Clone(PNode* target) override;
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  PString GetBriefingText() override;

  int GetDriveTime() const { return m_driveTime; }
  void SetDriveTime(int seconds) { m_driveTime = seconds; }

 private:
  friend struct PNodeDescriptionOf<PSpeedDemon>;
  int m_driveTime = 10;
  bool m_listening = false;
};

// Completes when every zombie is killed (eAllZombiesKilled).
class PZombieKiller : public PSideMission {
  PNODE_CLASS(PZombieKiller, PSideMission)

 public:
  PNode* Clone(PNode* target) override;
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

 private:
  bool m_listening = false;
};

// Completes when the street of the parking lot ("ParkingLotBox") nearest its character stays
// empty (its notifier's eStreetEmpty); the lot's trigger geometry is hidden. Without a lot in
// its character's group it never completes.
class PParkingBoy : public PSideMission {
  PNODE_CLASS(PParkingBoy, PSideMission)

 public:
  static constexpr const char* kParkingLotCharacter = "ParkingLotBox";
  static constexpr const char* kNotifier = "emptyStreetNotifier";

  PNode* Clone(PNode* target) override;
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  PDNode* GetNotifier() const { return m_notifier.Get(); }

 private:
  PNodeHandle<PDNode> m_notifier;
};
