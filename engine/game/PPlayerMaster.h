#pragma once
#include "core/PArray.h"
#include "engine/PDNode.h"
#include "engine/game/PPlayer.h"

// Owns the players of a game: creates numbered players on request and hands them to the
// level's split-screen rendering and the game state.
class PPlayerMaster : public PDNode {
  PNODE_CLASS(PPlayerMaster, PDNode)

 public:
  static constexpr int kMaxPlayers = 64;

  // Destroys the players.
  ~PPlayerMaster() override;

  // Run once after the game state created the master; empty here.
  virtual void Setup() {}
  // Destroys every player (clean-up, then delete), prints "Number of players set to %d\n"
  // on the script console, then appends CreatePlayer(i) for i = 0 .. n-1. n above
  // kMaxPlayers is refused with a logged warning.
  virtual void SetNumPlayers(int n);
  virtual int GetNumPlayers() { return m_players.GetCount(); }
  // Null with a logged warning outside the list.
  virtual PPlayer* GetPlayer(int index);
  // A new player named "Player_%d" (not initialised).
  virtual PPlayer* CreatePlayer(int index);

  // Appends the player (owned from now on) and calls its Init. A node that is not a player,
  // or one already listed, is refused with a logged warning.
  void AddPlayer(PNode* node);
  PArray<PPlayer>& GetPlayers() { return m_players; }

  // Each player in list order: NotifyQuery (the last answer; 0 without players), Notify1,
  // ClearEventListeners, Notify2.
  int PlayersQuery();
  void PlayersNotify1();
  void PlayersClearListeners();
  void PlayersNotify2();

  // The "Players" attribute: appends a player not listed yet.
  void AppendPlayerEntry(PPlayer* player);

 private:
  // Clean-up, then delete: every player, or the one at index (nothing outside the list).
  void DestroyPlayers();
  void DestroyPlayerAt(int index);

  PArray<PPlayer> m_players;
};
