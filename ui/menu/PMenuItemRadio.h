#pragma once
#include "core/PString.h"
#include "ui/menu/PMenuItem.h"

class PObject;
class RwRaster;
class RwTexture;

// A radio group: it makes Size child items of its own style in one row when it is set up
// (named the radio's name followed by their index) and keeps one of them selected: a
// confirmed child that differs from the selection becomes the Value ("radioitem_selected"),
// and the selected child keeps its pressed look. Main thread only.
//
// Block after the item's: Size (4 bytes).
class PMenuItemRadio : public PMenuItem {
  PNODE_CLASS(PMenuItemRadio, PMenuItem)

 public:
  // Children a radio makes at most (a larger Size is cut to it).
  static constexpr int kMaxSize = 64;

  PMenuItemRadio() = default;
  ~PMenuItemRadio() override = default;

  // The dynamic node's, then the radio's children (once: a second pass keeps them).
  void PreInitOnce(PDNode* group) override;
  // The item's, then the selected child is PRESSED again.
  void FrameMove(float dt) override;
  // No selection, then the item's.
  void AttachToMenu(PMenu* menu) override;
  // The item's navigation; with confirm a new, pressable highlighted child becomes the value.
  PMenuItem* HandleInput(const PMenuInput& input, float dt) override;
  // The pressed child and the selected one.
  bool KeepsChildPressed(const PMenuItem* child) const override {
    return PMenuItem::KeepsChildPressed(child) || (child != nullptr && Get(m_value) == child);
  }

  // Size children in one row, each with the radio's style name, which the radio then drops.
  void CreateRadioItems();
  // Value = -1.
  void ClearValue() { m_value = -1; }
  int GetValue() const { return m_value; }
  // Stores the value, then presses the child at it.
  void SetValue(int index);
  // Stores only; 0 .. kMaxSize.
  void SetSize(int size);
  int GetRadioSize() const { return m_size; }
  void SetButtonStyle(const char* name) { m_buttonStyle = name != nullptr ? name : ""; }
  const char* GetButtonStyle() const { return m_buttonStyle.c_str(); }
  void SetTransformName(const char* name) { m_transformName = name != nullptr ? name : ""; }
  const char* GetTransformName() const { return m_transformName.c_str(); }

 private:
  PString m_buttonStyle;
  PString m_transformName;
  int m_size = 1;
  int m_value = -1;
  int m_created = 0;
};

// An image: a disabled item with the caption "Arrow" that loads a texture when it joins a
// menu, and shows or hides an object of its own with itself. Main thread only.
class PMenuItemImage : public PMenuItem {
  PNODE_CLASS(PMenuItemImage, PMenuItem)

 public:
  PMenuItemImage();
  // Releases the texture when FinalCleanup did not.
  ~PMenuItemImage() override;

  // The item's clean-up, then the texture goes.
  void FinalCleanup() override;
  // The item's, then the custom object follows the item's visibility.
  void Update() override;
  // The item's, then LoadImage.
  void AttachToMenu(PMenu* menu) override;

  // With a texture name: the texture from the character texture folder (null when it fails).
  void LoadImage();
  // The texture the image loads (no attribute or script method sets it).
  void SetImageTexture(const char* name) { m_imageTexture = name != nullptr ? name : ""; }
  const char* GetImageTexture() const { return m_imageTexture.c_str(); }
  // The loaded raster, or null.
  RwRaster* GetRaster() const;
  void SetCustomObject(PObject* object) { m_customObject = object; }
  PObject* GetCustomObject() const { return m_customObject; }

 private:
  void ReleaseImage();

  PString m_imageTexture;
  RwTexture* m_texture = nullptr;
  PObject* m_customObject = nullptr;
};
