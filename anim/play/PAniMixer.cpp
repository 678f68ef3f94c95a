/*
 * Keeps a set of players sorted by name hash and moves them as one mix. InitOnce finds a template
 * player and clones it for each listed name; CreatePlayer and AddPlayer give the clone its
 * controller, clip and place in m_entries. Each FrameMove first computes the weights, then moves
 * the playing players, which add their clips to blend slot 1 of the shared controller, and last
 * applies that slot once. The entry handles can become null, so each use tests them.
 */
#include "anim/play/PAniMixer.h"

#include <algorithm>
#include <cstring>

#include "anim/control/PAniClipBlender.h"
#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "engine/PNodeDescription.h"
#include "scene/nodes/PGroup.h"

namespace {

constexpr const char* kTemplatePlayerName = "aniPlayer";

}  // namespace

PNODE_DESCRIPTION(PAniMixer) {
  using M = PAniMixer;
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&M::m_anims, &M::AddAnim>("Anims").Listed(1),
      Attr::Bool<&M::GetRenderDebug, &M::SetRenderDebug>("RenderDebug"),
      Script::Method<&M::GetAnims>("GetAnims"),
      Script::Action<&M::SetAnims>("SetAnims"),
      Script::Method<&M::GetRenderDebug>("GetRenderDebug"),
      Script::Action<&M::SetRenderDebug>("SetRenderDebug"),
  };
  static constexpr PClassDescription kDescription{.typeName = "AniMixer", .rows = kRows};
};
PNODE_DEFINE(PAniMixer);

// Unsigned arithmetic wraps at 32 bits, which is well defined. For "a" the result is 5381 * 33 +
// 97 = 177670. A null name gives 5381, as an empty one does.
std::uint32_t PAniMixer::HashName(const char* name) {
  std::uint32_t h = 5381;
  for (const char* c = name; c != nullptr && *c != '\0'; ++c) {
    // The byte is sign-extended before it is added: 0xE9 counts as -23, not 233, on any platform.
    // Another conversion would change the order of names with such bytes.
    h = h * 33u + std::uint32_t(std::int32_t(static_cast<signed char>(*c)));
  }
  return h;
}

PNode* PAniMixer::Clone(PNode* target) {
  // Template player and entries are not copied here, so the clone does not drive the source's
  // players.
  return CloneWithValues(*this, target, [](PAniMixer& from, PAniMixer& to) {
    to.m_renderDebug = from.m_renderDebug;
    for (int i = 0; i < from.m_anims.GetCount(); ++i) {
      to.m_anims.Add(from.m_anims.GetAt(i).c_str());
    }
  });
}

std::size_t PAniMixer::Lookup(const char* name, bool& found) const {
  const std::uint32_t h = HashName(name);
  // The search lands on the first entry of this hash, and the loop then compares texts. Without a
  // match it stops behind the run of equal hashes, so inserting there keeps the vector sorted.
  auto at = std::lower_bound(m_entries.begin(), m_entries.end(), h,
                             [](const Entry& e, std::uint32_t key) { return e.hash < key; });
  found = false;
  for (; at != m_entries.end() && at->hash == h; ++at) {
    if (std::strcmp(at->name.c_str(), name) == 0) {
      found = true;
      break;
    }
  }
  return std::size_t(at - m_entries.begin());
}

PAniPlayer* PAniMixer::FindPlayer(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  bool found = false;
  const std::size_t at = Lookup(name, found);
  return found ? m_entries[at].player.Get() : nullptr;
}

void PAniMixer::AddPlayer(PAniPlayer* player, const char* name) {
  if (player == nullptr || name == nullptr) {
    return;
  }
  bool found = false;
  const std::size_t at = Lookup(name, found);
  if (found) {
    // Only the handle changes; hash and name stay, so the order holds.
    m_entries[at].player = player;
  } else {
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(at), Entry{HashName(name), name, player});
  }
  // This turns the solo weight -1 into 1 and leaves other weights alone. The frame move mode goes
  // to none because FrameMove below moves the player; otherwise it could advance twice per frame.
  player->SetEnableMultipleClips(true);
  player->SetFrameMoveMode(kFrameMoveNone);
  player->SetName(name);
  player->SetClipByName(name);
  if (player->GetParentGroup() == nullptr) {
    if (PDNode* group = GetParentGroup()) {
      group->AddChild(player);
    }
  }
}

PAniPlayer* PAniMixer::CreatePlayer(const char* name) {
  PAniPlayer* source = m_templatePlayer.Get();
  if (source == nullptr) {
    return nullptr;
  }
  auto* clone = static_cast<PAniPlayer*>(source->Clone(nullptr));
  if (clone == nullptr) {
    return nullptr;
  }
  // The controller has to be set before AddPlayer, whose SetClipByName looks the clip up in it.
  // PAniPlayer::Clone does not copy the controller but does copy the play state, hence
  // SetPlay(false).
  clone->SetAniControl(source->GetAniControl());
  clone->SetPlay(false);
  AddPlayer(clone, name);
  return clone;
}

void PAniMixer::RemovePlayer(const char* name) {
  if (name == nullptr) {
    return;
  }
  bool found = false;
  const std::size_t at = Lookup(name, found);
  if (found) {
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(at));
  }
}

void PAniMixer::SetPlayAll(bool on) {
  for (Entry& entry : m_entries) {
    if (PAniPlayer* player = entry.player.Get()) {
      player->SetPlay(on);
    }
  }
}

void PAniMixer::SetPauseAll(bool on) {
  for (Entry& entry : m_entries) {
    if (PAniPlayer* player = entry.player.Get()) {
      player->SetPause(on);
    }
  }
}

// Only the list changes. Players are made from it in InitOnce, so a name set later gets none by
// itself.
void PAniMixer::SetAnims(int index, const char* name) {
  if (index < 0) {
    return;
  }
  while (m_anims.GetCount() <= index) {
    m_anims.Add("");
  }
  m_anims.SetAt(index, name != nullptr ? name : "");
}

void PAniMixer::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  if (m_templatePlayer.Get() == nullptr && group != nullptr && group->IsOfType(PGroup::s_typeId)) {
    auto* owner = static_cast<PGroup*>(group);
    if (owner->GetCharacter() != nullptr) {
      PBehaviour* player = owner->GetBehaviourByName(kTemplatePlayerName);
      if (player != nullptr && player->IsOfType(PAniPlayer::s_typeId)) {
        m_templatePlayer = static_cast<PAniPlayer*>(player);
      }
    }
  }
  for (int i = 0; i < m_anims.GetCount(); ++i) {
    CreatePlayer(m_anims.GetAt(i).c_str());
  }
}

float PAniMixer::ComputeWeights() {
  float sum = 0.0f;
  for (Entry& entry : m_entries) {
    PAniPlayer* player = entry.player.Get();
    if (player != nullptr && player->GetPlay()) {
      sum += player->GetWeightMultipleClips();
    }
  }
  for (Entry& entry : m_entries) {
    if (PAniPlayer* player = entry.player.Get()) {
      float w = player->GetWeightMultipleClips();
      // Weights 0.75 and 1.25 sum to 2 and become 0.375 and 0.625; 0.3 and 0.2 stay as they are.
      // Stopped players add nothing to the sum and keep their raw weight.
      if (sum > 1.0f && player->GetPlay()) {
        w *= 1.0f / sum;
      }
      player->SetMixWeight(w);
    }
  }
  return sum;
}

void PAniMixer::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  if (m_entries.empty()) {
    return;
  }
  PAniPlayer* first = m_entries.front().player.Get();
  PAniController* controller = first != nullptr ? first->GetAniControl() : nullptr;
  // The weights must be ready before the moves, since each player mixes with its MixWeight during
  // its own FrameMove.
  const float sum = ComputeWeights();
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    PAniPlayer* player = m_entries[i].player.Get();
    if (player == nullptr || !player->GetPlay()) {
      continue;
    }
    if (player->GetWeightMultipleClips() > 0.0f) {
      PreMix(player);
      player->FrameMove(dt);
      PostMix(player);
    } else {
      player->FrameMove(dt);
    }
  }
  if (sum > 0.0f && controller != nullptr) {
    PAniClipBlender& blender = controller->GetAniClipBlender();
    // Weight 0 takes the mix gathered in slot 1 as it is, and ApplyMaps then writes it to the
    // nodes.
    blender.BlendFromSlot(1, 0.0f, nullptr);
    blender.ApplyMaps(dt);
  }
}
