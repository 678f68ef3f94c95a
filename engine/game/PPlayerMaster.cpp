/*
 * Owns the list of players, creates and destroys them and passes notifications on to each.
 * SetNumPlayers replaces the whole list with newly created players, while AddPlayer takes over an
 * existing node. The list must hold a player once at most, since each entry is deleted when it is
 * removed.
 */
#include "engine/game/PPlayerMaster.h"

#include "core/PString.h"
#include "engine/PConsolePrint.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PPlayerMaster) {
  // The master owns its players: the list's handle adds through AddPlayer (checked,
  // initialised) and destroys what it removes.
  using PlayerArrayOps =
      PScriptOwnedArrayOps<PPlayer, PPlayerMaster, &PPlayerMaster::AddPlayer,
                           &PPlayerMaster::DestroyPlayers, &PPlayerMaster::DestroyPlayerAt>;
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PPlayerMaster::m_players, &PPlayerMaster::AppendPlayerEntry>("Players"),
      PNodeNameRow(),
      Script::Action<&PPlayerMaster::AddPlayer>("AddPlayer"),
      Script::NodeArray<&PPlayerMaster::GetPlayers, PlayerArrayOps>("GetPlayers"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PlayerMaster",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PPlayerMaster);

PPlayerMaster::~PPlayerMaster() { m_players.DeleteAll(); }

void PPlayerMaster::DestroyPlayers() {
  // The players are moved to a local list first, so clean-up code that comes back to this master
  // finds an empty list and no half-destroyed players.
  PBaseArray<PPlayer> players;
  for (PPlayer* player : m_players) {
    players.Add(player);
  }
  m_players.Clear();
  for (PPlayer* player : players) {
    player->FinalCleanup();
    delete player;
  }
}

void PPlayerMaster::DestroyPlayerAt(int index) {
  if (index < 0 || index >= m_players.GetCount()) {
    return;
  }
  PPlayer* player = m_players[index];
  // Taken out before the clean-up, so the list does not hold a player that is being destroyed.
  m_players.RemoveAt(index);
  player->FinalCleanup();
  delete player;
}

void PPlayerMaster::SetNumPlayers(int n) {
  // Tested before anything is destroyed, so a refused number keeps the present players. Zero or a
  // negative number passes and leaves the list empty.
  if (n > kMaxPlayers) {
    PENGINE_WARNING("player master '%s': %d players asked, at most %d; refused", GetName(), n,
                    kMaxPlayers);
    return;
  }
  DestroyPlayers();
  PString text;
  text.Format("Number of players set to %d\n", n);
  PConsolePrint(text.c_str());
  for (int i = 0; i < n; ++i) {
    // A player that could not be created is skipped and later ones move up: if index 1 of 3 fails,
    // "Player_2" stands at position 1.
    if (PPlayer* player = CreatePlayer(i)) {
      m_players.Add(player);
    }
  }
}

PPlayer* PPlayerMaster::GetPlayer(int index) {
  if (index < 0 || index >= m_players.GetCount()) {
    PENGINE_WARNING("player master '%s': no player at index %d", GetName(), index);
    return nullptr;
  }
  return m_players[index];
}

PPlayer* PPlayerMaster::CreatePlayer(int index) {
  PString name;
  name.Format("Player_%d", index);
  return PPlayer::CreateNamed(name.c_str());
}

void PPlayerMaster::AppendPlayerEntry(PPlayer* player) {
  if (player == nullptr) {
    return;
  }
  // A second entry for the same player would lead to a second delete.
  if (m_players.IndexOf(player) >= 0) {
    PENGINE_WARNING("player master '%s': player '%s' is listed already", GetName(),
                    player->GetName());
    return;
  }
  m_players.Add(player);
}

void PPlayerMaster::AddPlayer(PNode* node) {
  if (node == nullptr || !node->IsOfType(PPlayer::s_typeId)) {
    PENGINE_WARNING("player master '%s': AddPlayer with %s; refused", GetName(),
                    node != nullptr ? node->GetTypeName() : "no node");
    return;
  }
  PPlayer* player = static_cast<PPlayer*>(node);
  // AppendPlayerEntry returns nothing, so the count tells whether it took the player. One that was
  // listed already is not initialised again.
  const int before = m_players.GetCount();
  AppendPlayerEntry(player);
  if (m_players.GetCount() != before) {
    player->Init();
  }
}

int PPlayerMaster::PlayersQuery() {
  int answer = 0;
  for (int i = 0; i < m_players.GetCount(); ++i) {
    // Every player is asked, but the last answer is the one returned: answers 1 and 0 give 0.
    // Without players the result is 0.
    answer = m_players[i]->NotifyQuery();
  }
  return answer;
}

void PPlayerMaster::PlayersNotify1() {
  for (int i = 0; i < m_players.GetCount(); ++i) {
    m_players[i]->Notify1();
  }
}

void PPlayerMaster::PlayersClearListeners() {
  for (int i = 0; i < m_players.GetCount(); ++i) {
    m_players[i]->ClearEventListeners();
  }
}

void PPlayerMaster::PlayersNotify2() {
  for (int i = 0; i < m_players.GetCount(); ++i) {
    m_players[i]->Notify2();
  }
}
