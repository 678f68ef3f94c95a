/*
 * Owns the loaded fonts and tracks the registered 3D texts in two lists: the known ones, and those
 * that can be drawn now. Registration and visibility events feed the second list, which the screen
 * pass draws in order. Loading replaces the whole font set, so texts are unbound before the old
 * fonts go and bound again by name after the new ones are loaded. The engine reaches the same
 * instance through a small forwarding service at the end.
 */
#include "ui/PTextMaster.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/PBaseArray.h"
#include "core/PDataPaths.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/ITextMaster.h"
#include "engine/PSettings.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/PXMLNodeHandle.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderGL.h"
#include "ui/PFont.h"

namespace {

// Removes duplicates of the item too and keeps the order of the rest: taking a out of [a, b, a, c]
// leaves [b, c]. An absent item changes nothing.
template <class T>
void Erase(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

template <class T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

PTextMaster::PTextMaster() { m_texts.reserve(kTextCapacity); }

// Texts still registered get a call here to drop their font, so they must be alive.
PTextMaster::~PTextMaster() { DeleteFonts(); }

// With track 0 no listener is added and the visible list is left alone.
void PTextMaster::RegisterText(PTextMasterText* text, int track) {
  if (text == nullptr) {
    return;
  }
  m_texts.push_back(text);
  if (track != 0) {
    UpdateTextVisibility(text);
    if (PDNode* object = text->GetTextObject()) {
      object->RegisterEventIdListener(eObjectEvent::eVisibilityChanged, this);
    }
    if (PDNode* charRef = text->GetTextCharRef()) {
      // Several texts can share one character, so one listener is enough; OnEvent searches the
      // registered texts for those that use it.
      if (!charRef->HasEventIdListener(eOCharRefEvent::eVisibilityChanged, this)) {
        charRef->RegisterEventIdListener(eOCharRefEvent::eVisibilityChanged, this);
      }
    }
  }
  const char* name = text->GetTextFontName();
  if ((name == nullptr || name[0] == '\0') && !m_fonts.empty()) {
    text->SetTextFontName(m_fonts[0]->GetName());
    // With its font the text may be renderable now.
    if (track != 0) {
      UpdateTextVisibility(text);
    }
  }
}

void PTextMaster::UnregisterText(PTextMasterText* text) {
  Erase(m_texts, text);
  Erase(m_visible, text);
}

// A text that comes back is appended, so the draw order can change: with [A, B, C], hiding and
// showing B gives [A, C, B].
void PTextMaster::UpdateTextVisibility(PTextMasterText* text) {
  if (text == nullptr) {
    return;
  }
  if (text->IsTextRenderable()) {
    if (!Contains(m_visible, text)) {
      m_visible.push_back(text);
    }
  } else {
    Erase(m_visible, text);
  }
}

void PTextMaster::BeginTextPass() {
  tagDEVICESTATE work;
  GetDeviceState(&work);
  // The state was read first, so the fields not set here go back unchanged.
  work.blendMode = 1;
  work.depthTest = 0;
  work.depthWrite = 0;
  SetDeviceState(&work);
  SetTextureWrapS(GL_CLAMP_TO_EDGE);
  SetTextureWrapT(GL_CLAMP_TO_EDGE);
}

// Writes fixed values, not those from before the pass; the blend mode stays as it is.
void PTextMaster::EndTextPass() {
  tagDEVICESTATE work;
  GetDeviceState(&work);
  work.depthTest = 1;
  work.depthWrite = 1;
  SetDeviceState(&work);
  SetTextureWrapS(GL_REPEAT);
  SetTextureWrapT(GL_REPEAT);
}

void PTextMaster::RenderTexts(PCamera* camera) {
  BeginTextPass();
  // A text drawn may change the list (its visibility): walk a copy.
  const std::vector<PTextMasterText*> visible = m_visible;
  for (PTextMasterText* text : visible) {
    text->RenderText(camera);
  }
  EndTextPass();
}

PFont* PTextMaster::FindFont(const char* name) const {
  if (m_fonts.empty()) {
    return nullptr;
  }
  if (name != nullptr) {
    for (PFont* font : m_fonts) {
      if (std::strcmp(font->GetName(), name) == 0) {
        return font;
      }
    }
  }
  return m_fonts[0];
}

PFont* PTextMaster::GetFont(int index) const {
  return index >= 0 && index < int(m_fonts.size()) ? m_fonts[size_t(index)] : nullptr;
}

// FinalCleanup runs before the delete. Texts keep their font name, by which ReadFontList binds
// them again.
void PTextMaster::DeleteFonts() {
  // No text keeps a font that goes.
  if (!m_fonts.empty()) {
    for (PTextMasterText* text : m_texts) {
      text->SetTextFont(nullptr);
    }
  }
  for (PFont* font : m_fonts) {
    font->FinalCleanup();
    delete font;
  }
  m_fonts.clear();
}

void PTextMaster::ReadFontList() {
  DeleteFonts();
  const std::string binary = std::string(GetDataRootPath()) + kFontListBinary;
  PBaseArray<PNode> nodes;
  GetRessourceMaster()->LoadConfig(binary.c_str(), kFontListXml, nodes, 0);
  for (int i = 0; i < nodes.GetCount(); ++i) {
    PNode* node = nodes.GetAt(i);
    if (node == nullptr) {
      continue;
    }
    // Nodes from the list belong to this function until stored, so a rejected one is cleaned up
    // and deleted here.
    if (PFont::s_typeId == 0 || !node->IsOfType(PFont::s_typeId)) {
      PENGINE_ERROR("%s: entry %s is no font", kFontListXml, node->GetName());
      node->FinalCleanup();
      delete node;
      continue;
    }
    m_fonts.push_back(static_cast<PFont*>(node));
  }
  for (PFont* font : m_fonts) {
    font->Load();
  }
  for (PTextMasterText* text : m_texts) {
    // Copied first because the returned pointer may point into the very string the setter
    // overwrites. An empty name leads to the first font.
    const std::string name = text->GetTextFontName() != nullptr ? text->GetTextFontName() : "";
    text->SetTextFontName(name.c_str());
  }
}

void PTextMaster::LoadFonts() { ReadFontList(); }

void PTextMaster::BuildFontsForAllLanguages() {
  PSettings* settings = GetSettings();
  if (settings->GetCreateBinaries() != 0) {
    // A copy, since the loop changes the language code in the settings.
    const std::string saved = settings->GetLanguageCode();
    for (int i = 0; i < kLanguageCount; ++i) {
      settings->SetLanguageCode(GetLanguageTableCode(i));
      IsLanguageCodeKnown(GetLanguageTableCode(i));
      ReadFontList();
    }
    settings->SetLanguageCode(saved.c_str());
    IsLanguageCodeKnown(saved.c_str());
  }
  // Loads again under the restored language; the loop left the fonts of the last one.
  LoadFonts();
}

// The suffixes must be set before the refresh, as the texts look their strings up with them.
void PTextMaster::SetTextVariantSuffixes(const char* first, const char* second) {
  ::SetTextVariantSuffixes(first, second);
  for (PTextMasterText* text : m_texts) {
    text->RefreshText();
  }
}

void PTextMaster::ReloadFontGlyphs() {
  m_reloadingGlyphs = true;
  const PXMLNodeHandle& texts = GetRessourceMaster()->GlobalTexts();
  for (PFont* font : m_fonts) {
    font->PreloadTrueTypeGlyphs(&texts);
  }
  m_reloadingGlyphs = false;
}

// DeleteFonts cleans each font up again, so FinalCleanup must tolerate a second call.
void PTextMaster::FinalCleanupFonts() {
  for (PFont* font : m_fonts) {
    font->FinalCleanup();
  }
  DeleteFonts();
}

int PTextMaster::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId == eObjectEvent::eVisibilityChanged) {
    // Walks a copy, so a change to the register during an update cannot invalidate the loop.
    for (PTextMasterText* text : std::vector<PTextMasterText*>(m_texts)) {
      if (text->GetTextObject() == sender) {
        UpdateTextVisibility(text);
      }
    }
    return 1;
  }
  if (eventId == eOCharRefEvent::eVisibilityChanged) {
    for (PTextMasterText* text : std::vector<PTextMasterText*>(m_texts)) {
      // Texts that use the render queue do not react to their character's visibility here.
      if (text->UsesRenderQueue() == 0 && text->GetTextCharRef() == sender) {
        UpdateTextVisibility(text);
      }
    }
    return 1;
  }
  return 0;
}

// The lists are emptied first, so DeleteFonts calls no text.
void PTextMaster::Reset() {
  m_texts.clear();
  m_visible.clear();
  DeleteFonts();
  m_reloadingGlyphs = false;
}

namespace {

// The engine's text master: this one.
class TextMasterService : public ITextMaster {
 public:
  void BuildFontsForAllLanguages() override { GetTextMaster()->BuildFontsForAllLanguages(); }
  void LoadFonts() override { GetTextMaster()->LoadFonts(); }
  void PrepareFontsForTexts() override { GetTextMaster()->ReloadFontGlyphs(); }
  void SetTextVariantSuffixes(const char* first, const char* second) override {
    GetTextMaster()->SetTextVariantSuffixes(first, second);
  }
  void CleanupFonts() override { GetTextMaster()->FinalCleanupFonts(); }
  bool IsReady() override { return GetTextMaster()->IsReady(); }
};
TextMasterService g_service;

}  // namespace

ITextMaster& TextMasterProvider() { return g_service; }

PTextMaster* GetTextMaster() {
  // Created on the first call; nothing here deletes it, so its destructor does not run at program
  // exit.
  static PTextMaster* master = new PTextMaster();
  return master;
}
