#pragma once
#include "engine/PEventListenerList.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"

class IController;
class PDNode;

// One player of a game: an active flag, the controller it reads, an optional camera and its
// own listeners of named events, with hooks where a game's player class reacts (messages to
// the player, notifications of the game state). The engine's hooks do nothing.
class PPlayer : public PNode {
  PNODE_CLASS(PPlayer, PNode)

 public:
  // The controller is the controller master's active controller at construction.
  PPlayer();

  // Node state := initialised.
  virtual void Init();
  virtual void PlayerHook() {}
  // After the level has rendered this player's view.
  virtual void PostRenderView() {}
  virtual void SetActive(int active) { m_active = active; }
  // The game state's notifications of all players (the query answers 0 here).
  virtual int NotifyQuery() { return 0; }
  virtual void Notify1() {}
  virtual void ClearEventListeners() { m_listeners.Clear(); }
  virtual void Notify2() {}
  virtual void SendMessage(const char* text) {}
  virtual void SendWarning(const char* text, int value) {}
  virtual void SendSuccess(const char* text, int value) {}
  virtual void SendMissionSuccess(const char* text, int value) {}
  virtual void SendMissionFailure(const char* text, int value) {}
  virtual void SendHint(const char* text, int value) {}
  virtual void SendSideMissionSuccess(const char* text, int value) {}
  virtual void SetController(IController* controller) { m_controller = controller; }

  int GetActive() const { return m_active; }
  IController* GetController() const { return m_controller; }
  // The view rendered for this player; null: the level's default camera.
  PNode* GetCamera() const { return m_camera.Get(); }

  // Appended without a duplicate test; a node that is not a dynamic node is refused (logged).
  void RegisterEventListener(PNode* listener);
  // The first occurrence.
  void DeregisterEventListener(PNode* listener);
  int GetNumEventListeners() const { return m_listeners.GetCount(); }
  // EventIn(name, sender) on every living listener, in list order.
  void ThrowEvent(const char* name, PDNode* sender);

 private:
  int m_active = 0;
  PEventListenerList m_listeners;
  PNodeHandle<PNode> m_camera;
  IController* m_controller;
};
