#pragma once
#include <cstdint>
#include <vector>

#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"

class PAniPlayer;

// Plays several clips of one character at once and mixes them by weight: one player per clip
// name of Anims, cloned from the character's "aniPlayer" and sharing its controller. Each
// frame the mixer moves those players itself; each mixed player evaluates its clip into the
// value pointers' blend slot 0 and mixes it into slot 1 by its normalised weight, and the mix
// is written into the animated nodes once at the end. Players are kept in the order of their
// name's hash. Main thread only.
class PAniMixer : public PBehaviour {
  PNODE_CLASS(PAniMixer, PBehaviour)

 public:
  // The 32-bit hash that orders the players: h = 5381, then h = h × 33 + c per (signed) byte.
  static std::uint32_t HashName(const char* name);

  // A new mixer of this name when no target is given; the behaviour part, RenderDebug and
  // every name of Anims. The players are made by the target's own InitOnce.
  PNode* Clone(PNode* target) override;
  // The behaviour's pass; the character's "aniPlayer" as template unless one is set; one
  // player per name of Anims.
  void InitOnce(PDNode* group) override;
  void FrameMove(float dt) override;

  // Hooks around the move of a player that takes part in the mix; empty here.
  virtual void PreMix(PAniPlayer* player) {}
  virtual void PostMix(PAniPlayer* player) {}
  // Every player's MixWeight from its weight, normalised by the playing players' sum when
  // that exceeds 1; the sum.
  virtual float ComputeWeights();

  // The player under the name (replacing the one an equal name holds), made a mixed player of
  // the clip of that name and, without a parent, a child of the mixer's group. The name is
  // copied.
  void AddPlayer(PAniPlayer* player, const char* name);
  // A clone of the template with its controller, not playing, added under the name; null
  // without a template.
  PAniPlayer* CreatePlayer(const char* name);
  // Forgets the player under a name equal to this one; the player itself stays.
  void RemovePlayer(const char* name);
  void SetPlayAll(bool on);
  void SetPauseAll(bool on);

  void SetTemplatePlayer(PAniPlayer* player) { m_templatePlayer = player; }
  PAniPlayer* GetTemplatePlayer() const { return m_templatePlayer.Get(); }
  PStringArray& GetAnims() { return m_anims; }
  // Entry index := name, the list grown with empty names; a negative index changes nothing.
  void SetAnims(int index, const char* name);
  void AddAnim(const char* name) { m_anims.Add(name); }
  bool GetRenderDebug() const { return m_renderDebug != 0; }
  void SetRenderDebug(bool on) { m_renderDebug = on ? 1 : 0; }
  int GetPlayerCount() const { return int(m_entries.size()); }
  // Player i in hash order (null once deleted).
  PAniPlayer* GetPlayer(int i) const { return m_entries[std::size_t(i)].player.Get(); }
  // The player under a name equal to this one, or null.
  PAniPlayer* FindPlayer(const char* name) const;

 private:
  struct Entry {
    std::uint32_t hash;
    PString name;
    PNodeHandle<PAniPlayer> player;
  };
  // The index of the entry of that name (found), else where it is to be inserted: after the
  // entries of smaller or equal hash. Names of equal hash are told apart by their text.
  std::size_t Lookup(const char* name, bool& found) const;

  PNodeHandle<PAniPlayer> m_templatePlayer;
  std::vector<Entry> m_entries;
  PStringArray m_anims;
  int m_renderDebug = 0;
};
