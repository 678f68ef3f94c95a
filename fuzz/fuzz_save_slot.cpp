// The application's save slot is outside input; the game state loads it. The first byte
// chooses what the rest is:
//   0: the slot's file itself, which the slot and the record's check must refuse or take whole;
//   1: a save record of its own, stored with a correct check, so the save-data reader reads it;
//   2: patches to a fresh game's record, stored with a correct check: each 6 bytes put a
//      32-bit value at a 16-bit offset (modulo the record's size), so that counts and lengths reach
//      their limits inside an otherwise valid tree.
// A game that loaded is saved and loaded again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gamemodule/PGameState.h"
#include "gamemodule/PSaveGameData.h"
#include "registry/RegisterTypes.h"
#include "render/stream/PStream.h"
#include "scene/level/PMainGroup.h"
#include "services/save/CSaveSlot.h"

namespace {

std::string Folder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/fuzz_save_slot_XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made != nullptr ? made : "/tmp");
  }();
  return folder;
}

// The record of a fresh game, as the game state stores it.
const std::vector<uint8_t>& FreshRecord() {
  static const std::vector<uint8_t> record = [] {
    PSGData tree;
    tree.InitDefaults();
    PStream stream;
    stream.OpenWriteMemory();
    stream.SetWriteNames(true);
    tree.WriteToStream(&stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory().data);
    std::vector<uint8_t> out(bytes, bytes + stream.GetWriteCount());
    stream.Close();
    return out;
  }();
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterAllTypes(), true);
  (void)registered;
  if (size < 1 || size > (1u << 16)) {
    return 0;
  }
  const int mode = data[0] % 3;
  ++data;
  --size;
  CSaveSlot slot(CSaveSlot::kApplicationCapacity);
  slot.SetFolder(Folder().c_str());
  SetApplicationSaveSlot(&slot);
  PGameState* state = PGameState::CreateNamed("GameState");
  GetGlobalMainGroup()->SetGameState(state);

  bool stored = true;
  if (mode == 0) {
    const std::string path = Folder() + "/datasav0.bin";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(data, 1, size, f);
      std::fclose(f);
    }
  } else {
    std::vector<uint8_t> record;
    if (mode == 1) {
      record.assign(data, data + size);
    } else {
      record = FreshRecord();
      for (size_t at = 0; at + 6 <= size; at += 6) {
        const size_t offset = (size_t(data[at]) | size_t(data[at + 1]) << 8) % record.size();
        for (size_t i = 0; i < 4 && offset + i < record.size(); ++i) {
          record[offset + i] = data[at + 2 + i];
        }
      }
    }
    stored = PGameState::StoreSaveRecord(slot, record.data(), uint32_t(record.size())) != 0 &&
             slot.Write("", "") != 0;
  }
  if (stored && state->LoadGame(0) != 0) {
    state->SaveGame(0, 0);
    state->LoadGame(0);
  }

  GetGlobalMainGroup()->SetGameState(nullptr);
  state->FinalCleanup();
  delete state;
  SetApplicationSaveSlot(nullptr);
  return 0;
}
