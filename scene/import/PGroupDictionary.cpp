/*
 * Writes ready-built node trees one after another to a stream and, once read back, hands them out
 * by name. Reading fills the entry list; a call that hands out a tree marks its entry used, and
 * from then on the dictionary no longer deletes that tree. Finishing pushes each leftover through
 * the current level, as a layer or by way of a dummy char ref, so it has to run after the normal
 * lookups and before the destructor, which deletes what is still unused.
 */
#include "scene/import/PGroupDictionary.h"

#include <cstdio>
#include <cstring>

#include "core/CLogFile.h"
#include "render/stream/PStream.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "gfx/PRessourceMaster.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"

int WriteGroupDictionary(PStream& stream, PDNode* const* groups, int count) {
  int ok = 1;
  for (int i = 0; i < count; ++i) {
    ok &= stream.WriteInt(1);
    // A failed write clears ok but does not stop the loop. The result is reduced to 0 or 1 because
    // &= works on bits: a success value of 2 would otherwise clear ok.
    ok &= groups[i]->WriteToStream(&stream) != 0 ? 1 : 0;
  }
  ok &= stream.WriteInt(0);
  return ok;
}

PGroupDictionary::~PGroupDictionary() {
  for (int i = 0; i < m_entries.GetCount(); ++i) {
    // A used tree belongs to whoever took it, so only its entry record is freed.
    if (m_entries[i]->used == 0) {
      delete m_entries[i]->group;
    }
    delete m_entries[i];
  }
  m_entries.Clear();
}

void PGroupDictionary::Load(const char* fileName) {
  m_fileName = fileName != nullptr ? fileName : "";
  LoadProgress().UpdateLoadingScreen();
  PStream stream;
  if (stream.OpenRead(m_fileName.c_str()) == 0) {
    return;
  }
  ReadEntries(stream);
  stream.Close();
}

void PGroupDictionary::LoadFromMemory(const void* data, std::uint32_t size, const char* fileName) {
  m_fileName = fileName != nullptr ? fileName : "";
  PStream stream;
  if (stream.OpenReadMemory(data, size) == 0) {
    return;
  }
  ReadEntries(stream);
  stream.Close();
}

void PGroupDictionary::ReadEntries(PStream& stream) {
  m_stream = &stream;
  PString shortName = m_fileName.GetFileName();
  // A marker needs its four bytes; a record is bounded by the stream's own checks.
  while (stream.BytesLeft() >= 4 && stream.ReadInt() > 0) {
    PNode* node = stream.ReadNewNode();
    char text[1100];
    std::snprintf(text, sizeof text, "Loading dict: %s group %d", shortName.c_str(),
                  m_entries.GetCount() + 1);
    LoadProgress().SetLoadingText(text);
    auto* group = dynamic_cast<PDNode*>(node);
    if (group == nullptr) {
      // A record that is no PDNode is dropped. Without a stream error reading goes on at the next
      // marker; only damage ends the loop here.
      delete node;
      if (stream.HasError()) {
        PENGINE_ERROR("Group dictionary %s: damaged record after group %d", m_fileName.c_str(),
                      m_entries.GetCount());
        break;
      }
    } else {
      auto* entry = new PGroupDictionaryData;
      entry->group = group;
      m_entries.Add(entry);
    }
    LoadProgress().UpdateLoadingScreen();
  }
  m_stream = nullptr;
  m_state = 2;
  LoadProgress().SetLoadingText("");
}

int PGroupDictionary::FindEntry(const char* name) const {
  if (name == nullptr) {
    return -1;
  }
  // Asked and stored names go through the same conversion, so both sides are compared in one
  // spelling. List order decides, not the closer match: asked for "bob" with the suffix "_x", a
  // stored "bob_x" ahead of "bob" is returned.
  PString plain = name;
  PRessourceMaster::ConvertToPlatformSpecificPathInPlace(plain);
  PString suffixed = plain + GetSettings()->GetFileNameSuffix();
  for (int i = 0; i < m_entries.GetCount(); ++i) {
    PString stored = m_entries[i]->group->GetName();
    PRessourceMaster::ConvertToPlatformSpecificPathInPlace(stored);
    if (std::strcmp(stored.c_str(), plain.c_str()) == 0 ||
        std::strcmp(stored.c_str(), suffixed.c_str()) == 0) {
      return i;
    }
  }
  return -1;
}

PDNode* PGroupDictionary::GetGroup(const char* name) {
  int i = FindEntry(name);
  if (i < 0) {
    return nullptr;
  }
  m_entries[i]->used = 1;
  return m_entries[i]->group;
}

int PGroupDictionary::HasGroup(const char* name) { return FindEntry(name) >= 0 ? 1 : 0; }

void PGroupDictionary::RemoveGroup(PDNode* group) {
  for (int i = 0; i < m_entries.GetCount(); ++i) {
    if (m_entries[i]->group == group) {
      // Without its entry the tree is out of the destructor's reach, so the caller has to own it
      // from here on.
      delete m_entries[i];
      m_entries.RemoveAt(i);
      return;
    }
  }
}

PLayer* PGroupDictionary::TakeLayer(const char* name) {
  int i = FindEntry(name);
  if (i < 0) {
    return nullptr;
  }
  // An entry of another type is not marked, so it stays owned by the dictionary.
  auto* layer = dynamic_cast<PLayer*>(m_entries[i]->group);
  if (layer != nullptr) {
    m_entries[i]->used = 1;
  }
  return layer;
}

void PGroupDictionary::Finish() {
  bool anyUnused = false;
  PLevel* level = GetCurrentLevel();
  for (int i = 0; i < m_entries.GetCount(); ++i) {
    PGroupDictionaryData* entry = m_entries[i];
    if (entry->used != 0) {
      continue;
    }
    anyUnused = true;
    PString name = entry->group->GetName();
    CLogFile::Printf(g_pLogFile, 3, "Group never used: %s", name.c_str());
    if (dynamic_cast<PLayer*>(entry->group) != nullptr) {
      if (level != nullptr) {
        level->LoadLayer(name.c_str());
        if (PLayerRef* ref = level->GetLayerRefByLayerName(name.c_str())) {
          ref->ProcessSchedule();
        }
      }
    } else if (level != nullptr) {
      // A character: a char ref asks the level's character list for it.
      if (PNode* ref = GetNodeFactory()->CreateNodeByTypeName("POCharRef")) {
        ref->SetName("dummy");
        ref->SetAttribute("CharFileName", name.c_str());
        if (auto* node = dynamic_cast<PDNode*>(ref)) {
          level->GetMainGroup()->AddChild(node);
        } else {
          delete ref;
        }
      }
    }
    // The entry list may have changed under the calls above.
    if (i < m_entries.GetCount() && m_entries[i] == entry && entry->used == 0) {
      CLogFile::Printf(g_pLogFile, 3, "Used now %d", 0);
    }
  }
  // Runs once after the loop, when the dummy char refs are already in the main group.
  if (anyUnused && level != nullptr) {
    LevelContents().InitPendingCharacters(*level);
  }
}
