/*
 * Gives each listed char ref a character and keeps it until cleanup. InitCharacters asks the
 * import master for it, and CreateCharacter, SetClump and SetTextureDictionary are the hooks that
 * the import builds it with. The finished groups gather in m_characters, which the queue and
 * cleanup steps walk. Install has to come before InitCharacters, so that the import finds these
 * hooks.
 */
#include "fakes/CharactersFake.h"

#include "render/rw/RpClump.h"
#include "render/rw/RwFrame.h"
#include "scene/import/PTextureDictionary.h"
#include "scene/level/PImportSettings.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

namespace fakes {

namespace {

// A group that answers as a character and lists the objects added to it.
class FakeCharacter : public PGroup {
 public:
  PGroup* GetCharacter() override { return this; }
  // Fills the list that InitCharacters and QueueVisibleCharacters index, and sets the parent link
  // in the same step so the two agree.
  void OnObjectAdded(PObject* object) override {
    GetObjects().Add(object);
    object->SetParentGroup(this);
  }
};

}  // namespace

CharactersFake::~CharactersFake() { Uninstall(); }

void CharactersFake::Install() {
  // The real provider goes in first and this object over it, so that Real() still has a provider
  // to forward to.
  InstallLevelContentsProvider(true);
  InstallLevelContents(this);
  InstallImportCharacters(this);
}

void CharactersFake::Uninstall() {
  // Characters go before the clumps, because their meshes point at atomics that the clumps hold.
  // Clearing each vector lets the destructor run this again without a second free.
  for (PGroup* character : m_characters) {
    character->FinalCleanup();
    delete character;
  }
  m_characters.clear();
  for (RpClump* clump : m_clumps) {
    RpClump::Release(clump);
  }
  m_clumps.clear();
  for (PTextureDictionary* dictionary : m_dictionaries) {
    dictionary->Release();
  }
  m_dictionaries.clear();
  InstallImportCharacters(nullptr);
  InstallLevelContentsProvider(false);
}

PGroup* CharactersFake::CreateCharacter(const char* name) {
  auto* character = new FakeCharacter;
  character->SetName(name);
  return character;
}

// The root object on the clump's root frame, with a mesh of every atomic (the models of the
// fake hang all their atomics on the root frame), each atomic given the char ref's fade.
void CharactersFake::SetClump(PGroup* character, RpClump* clump) {
  if (clump == nullptr) {
    return;
  }
  // No reference is added here, yet Uninstall releases the clump, so the caller hands its
  // reference over.
  m_clumps.push_back(clump);
  RwFrame* frame = RpClump::GetFrame(clump);
  auto* root = new PObject;
  root->SetName(frame != nullptr && frame->GetName()[0] != '\0' ? frame->GetName() : "N");
  root->SetFrame(frame);
  character->AddChild(root);
  for (int i = 0; i < RpClump::GetNumAtomics(clump); ++i) {
    RpAtomic* atomic = RpClump::GetAtomic(clump, i);
    // The char ref's fade factor, 0 unless a script sets it.
    atomic->SetFade(0.0f);
    PMesh* mesh = PMesh::CreateNamed(atomic->GetName());
    mesh->SetAtomic(atomic);
    root->SetShape(mesh);
  }
}

void CharactersFake::SetTextureDictionary(PGroup*, PTextureDictionary* dictionary) {
  if (dictionary != nullptr) {
    // This reference keeps the dictionary alive until Uninstall releases it.
    dictionary->AddRef();
    m_dictionaries.push_back(dictionary);
  }
}

void CharactersFake::InitCharacters(PLevel& level, IRenderQueueContainer* queues) {
  for (const auto& [refName, fileName] : m_charRefs) {
    auto* charRef = dynamic_cast<PObject*>(level.GetMainGroup()->GetObjectByName(refName.c_str()));
    // A name that is missing or no PObject is skipped, so m_characters can be shorter than
    // m_charRefs: if the second of three fails, index 1 holds the third's character.
    if (charRef == nullptr) {
      continue;
    }
    PImportSettings settings;
    PGroup* character =
        GetImportMaster().ImportCharacter(fileName.c_str(), &settings, 0, 0, charRef);
    if (character == nullptr) {
      continue;
    }
    character->SetLevel(&level, queues);
    // A null clump leaves the list empty, so the count is tested before the root, object 0, is
    // moved.
    if (character->GetObjectCount() > 0) {
      character->GetObject(0)->SetPosition(charRef->GetWorldPositionValue());
    }
    character->InitOnce(character);
    character->PostInitOnce(character);
    m_characters.push_back(character);
  }
}

void CharactersFake::QueueVisibleCharacters(PLevel&, PCamera*) {
  for (PGroup* character : m_characters) {
    for (int i = 0; i < character->GetObjectCount(); ++i) {
      PShape* shape = character->GetObject(i)->GetShape();
      if (shape != nullptr && shape->IsRenderedInCurrentPass()) {
        shape->SubmitToRenderQueues();
      }
    }
  }
}

void CharactersFake::CleanupCharacters(PLevel&) {
  for (PGroup* character : m_characters) {
    character->FinalCleanup();
    delete character;
  }
  // Clumps and dictionaries stay held until Uninstall.
  m_characters.clear();
}

}  // namespace fakes
