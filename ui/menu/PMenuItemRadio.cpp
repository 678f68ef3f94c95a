/*
 * Builds a radio group out of numbered child items, and an image item that holds a texture. The
 * radio makes its children during pre-initialisation from the size and style name it holds at that
 * moment, so both have to be set before then. A selection comes from SetValue or from a confirmed
 * highlight; both end in m_value, which FrameMove turns back into a pressed look. The image loads
 * its texture when it joins a menu and releases it at final clean-up or destruction.
 */
#include "ui/menu/PMenuItemRadio.h"

#include <cstdio>

#include "engine/PNodeDescription.h"
#include "gfx/PTexture.h"
#include "render/rw/RwTexture.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PMenuItemRadio) {
  using T = PMenuItemRadio;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_size, &T::SetSize>("Size").Listed(12),
      Script::Method<&T::GetButtonStyle>("GetButtonStyle"),
      Script::Action<&T::SetButtonStyle>("SetButtonStyle"),
      Script::Method<&T::GetTransformName>("GetTransformName"),
      Script::Action<&T::SetTransformName>("SetTransformName"),
      Script::Method<&T::GetRadioSize>("GetSize"),
      Script::Action<&T::SetSize>("SetSize"),
      Script::Method<&T::GetValue>("GetValue"),
      Script::Action<&T::SetValue>("SetValue"),
  };
  static constexpr PClassDescription kDescription{.typeName = "MenuItemRadio", .rows = kRows};
};
PNODE_DEFINE(PMenuItemRadio);

PNODE_DESCRIPTION(PMenuItemImage) {
  using T = PMenuItemImage;
  static constexpr PClassRow kRows[] = {
      Script::Action<&T::SetCustomObject>("SetCustomObject"),
      Script::Method<&T::GetCustomObject>("GetCustomObject"),
  };
  static constexpr PClassDescription kDescription{.typeName = "MenuItemImage", .rows = kRows};
};
PNODE_DEFINE(PMenuItemImage);

// --- Radio ---

void PMenuItemRadio::SetSize(int size) {
  m_size = size < 0 ? 0 : (size > kMaxSize ? kMaxSize : size);
}

void PMenuItemRadio::PreInitOnce(PDNode* group) {
  PMenuItem::PreInitOnce(group);
  if (m_created == 0) {
    CreateRadioItems();
  }
}

void PMenuItemRadio::CreateRadioItems() {
  m_created = 1;
  SetNumItemsX(m_size);
  for (int i = 0; i < m_size; ++i) {
    char name[16];
    // SetSize caps the count at 64, so an index has at most two digits. A radio named Mode with
    // size 3 makes Mode0, Mode1 and Mode2.
    std::snprintf(name, sizeof name, "%d", i);
    PMenuItem* child = PMenuItem::CreateNamed((PString(GetName()) + name).c_str());
    child->SetStyleName(GetStyleName());
    AddMenuItem(child);
  }
  // Cleared only after the loop, because the loop copies the name to each child.
  SetStyleName("");
}

void PMenuItemRadio::SetValue(int index) {
  m_value = index;
  PressChild(index);
}

void PMenuItemRadio::AttachToMenu(PMenu* menu) {
  m_value = -1;
  PMenuItem::AttachToMenu(menu);
}

PMenuItem* PMenuItemRadio::HandleInput(const PMenuInput& input, float dt) {
  // Navigation runs first, so the highlight read below already includes this input's movement.
  PMenuItem* result = PMenuItem::HandleInput(input, dt);
  if ((input.flags & PMenuInput::kConfirm) != 0) {
    const int index = GetHighlightedChildIndex();
    PMenuItem* child = GetHighlightedChild();
    // Confirming the child that is already selected sends no second event.
    if (child != nullptr && index != m_value && child->GetPressable() != 0) {
      m_value = index;
      EventIn("radioitem_selected", this);
    }
  }
  return result;
}

void PMenuItemRadio::FrameMove(float dt) {
  PMenuItem::FrameMove(dt);
  if (PMenuItem* selected = Get(m_value)) {
    selected->SetStateIndex(PRESSED);
  }
}

// --- Image ---

PMenuItemImage::PMenuItemImage() {
  SetEnabled(0);
  SetText("Arrow");
}

PMenuItemImage::~PMenuItemImage() { ReleaseImage(); }

void PMenuItemImage::ReleaseImage() {
  // The pointer is cleared after the release, so a destructor that follows FinalCleanup does not
  // release the texture twice.
  if (m_texture != nullptr) {
    RwTexture::Release(m_texture);
    m_texture = nullptr;
  }
}

void PMenuItemImage::FinalCleanup() {
  PMenuItem::FinalCleanup();
  ReleaseImage();
}

void PMenuItemImage::Update() {
  PMenuItem::Update();
  if (m_customObject != nullptr) {
    m_customObject->SetVisible(GetVisible() != 0);
  }
}

void PMenuItemImage::AttachToMenu(PMenu* menu) {
  PMenuItem::AttachToMenu(menu);
  LoadImage();
}

void PMenuItemImage::LoadImage() {
  if (m_imageTexture.IsEmpty()) {
    return;
  }
  // Drops the texture of an earlier attach before its pointer is overwritten.
  ReleaseImage();
  m_texture = LoadCharacterTexture(m_imageTexture.c_str());
}

RwRaster* PMenuItemImage::GetRaster() const {
  return m_texture != nullptr ? RwTexture::GetRaster(m_texture) : nullptr;
}
