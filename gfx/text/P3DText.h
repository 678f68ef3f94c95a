#pragma once
#include <cstdint>

#include "core/PMatrix.h"
#include "core/PString.h"
#include "scene/nodes/PShape.h"
#include "ui/PTextMaster.h"

class PCamera;
class PFont;
class PMaterial;
class PObject;

// A shape that shows a line or a box of text in the scene or on screen, set directly or
// looked up by a key in the localised texts, drawn through a font of the text master at a
// size from the font height, the object's matrix and the camera: aligned, depth-scaled,
// width-limited or wrapped into a flow box. It registers with the text master, which keeps it
// in its draw list while renderable and re-applies its key when the language or the input
// variant changes. Main thread only.
//
// Block: FontHeight, FontName, Bold (0), Italic (0), Text, MaxWidth, TextKey, AlignCenter,
// AlignRight, IsFlowText, FlowBoxWidth, FlowBoxHeight, UseFixedDigitWidth, UniformScaling,
// UseFontColorPalette, UseRenderQueue, EnabledDepthScaling, AlignCenterHoriz (72 bytes and
// the three strings).
class P3DText : public PShape, public PTextMasterText {
  PNODE_CLASS(P3DText, PShape)

 public:
  static constexpr std::uint32_t kSetUpColour = 0xff00ff78u;  // R 0x78, G 0xff, B 0, A 0xff
  static constexpr std::uint32_t kBlack = 0xff000000u;

  P3DText();
  ~P3DText() override;
  // The shape's clean-up; the text master forgets the text; its own material goes.
  void FinalCleanup() override;
  void Render(void* pass) override { DrawShape(); }
  void SetVisible(int visible) override;
  void SubmitToRenderQueues() override;
  void SubmitToFirstRenderQueue() override;
  PNode* Clone(PNode* target, PDNode* group) override;
  void InitForObject(PObject* object) override;

  // --- Text ---
  // A null text or an unchanged one changes nothing; else the text master re-checks it.
  void SetTextEx(const char* text, int flag);
  void SetText(const char* text) { SetTextEx(text, 1); }
  const char* GetText() const { return m_text.c_str(); }
  void SetTextKey(const char* key);
  const char* GetTextKey() const { return m_textKey.c_str(); }
  // The key "/global/SimpleTexts/_<n>", shown when initialised.
  void SetSimpleText(int n);
  void RefreshText() override;

  // --- Font ---
  // An empty name is ignored; else the text master's font of that name (or its first).
  void SetFontName(const char* name);
  const char* GetFontName() const { return m_fontName.c_str(); }
  void SetFont(PFont* font);
  PFont* GetFont() const { return m_font; }
  void SetFontHeight(int height) { m_fontHeight = height; }
  int GetFontHeight() const { return m_fontHeight; }

  // --- Layout switches ---
  void SetAlignRight(int on) { m_alignRight = on; }
  int GetAlignRight() const { return m_alignRight; }
  void SetAlignCenter(int on) { m_alignCenter = on; }
  int GetAlignCenter() const { return m_alignCenter; }
  void SetIsFlowText(int on) { m_isFlowText = on; }
  int GetIsFlowText() const { return m_isFlowText; }
  // Values <= 0 are stored as 1.
  void SetFlowBoxWidth(float width) { m_flowBoxWidth = width <= 0.0f ? 1.0f : width; }
  float GetFlowBoxWidth() const { return m_flowBoxWidth; }
  void SetFlowBoxHeight(float height) { m_flowBoxHeight = height <= 0.0f ? 1.0f : height; }
  float GetFlowBoxHeight() const { return m_flowBoxHeight; }
  void SetUseFixedDigitWidth(int on) { m_useFixedDigitWidth = on; }
  int GetUseFixedDigitWidth() const { return m_useFixedDigitWidth; }
  void SetEnabledDepthScaling(int on) { m_enabledDepthScaling = on; }
  int GetEnabledDepthScaling() const { return m_enabledDepthScaling; }
  void SetUniformScaling(int on) { m_uniformScaling = on; }
  int GetUniformScaling() const { return m_uniformScaling; }
  void SetMaxWidth(float width) { m_maxWidth = width; }
  float GetMaxWidth() const { return m_maxWidth; }
  void SetUseFontColorPalette(int on) { m_useFontColorPalette = on; }
  int GetUseFontColorPalette() const { return m_useFontColorPalette; }
  void SetUseRenderQueue(int on) { m_useRenderQueue = on; }
  int GetUseRenderQueue() const { return m_useRenderQueue; }
  void SetAlignCenterHoriz(int on) { m_alignCenterHoriz = on; }
  int GetAlignCenterHoriz() const { return m_alignCenterHoriz; }
  void SetColours(std::uint32_t first, std::uint32_t second) {
    m_colour1 = first;
    m_colour2 = second;
  }
  std::uint32_t GetColour1() const { return m_colour1; }
  std::uint32_t GetColour2() const { return m_colour2; }
  PMaterial* GetMaterial() const { return m_material; }
  PDNode* GetTextGroup() const { return m_group; }

  // --- Drawing ---
  bool IsRenderable();
  // Width of the text at its size (0 for an empty text).
  float MeasureWidth(PCamera* camera);
  // How far the text's lowest letter reaches below the object's point (the middle of its
  // line), in the units MeasureWidth gives; 0 for an empty text.
  float MeasureDrop(PCamera* camera);
  // At the object's world matrix with the camera.
  void Render(PCamera* camera);
  // With the current camera, when renderable.
  void DrawShape();
  // Draws at world matrix W through the camera.
  void Draw(const PMatrix& world, PCamera* camera);
  // The horizontal and vertical scale for matrix m (see the .cpp).
  void ComputeScale(const PMatrix& m, PCamera* camera, float* sx, float* sy);

  // PTextMasterText
  bool IsTextRenderable() override { return IsRenderable(); }
  void RenderText(PCamera* camera) override { Render(camera); }
  const char* GetTextFontName() override { return GetFontName(); }
  void SetTextFontName(const char* name) override { SetFontName(name); }
  void SetTextFont(PFont* font) override { SetFont(font); }
  int UsesRenderQueue() override { return m_useRenderQueue; }
  PDNode* GetTextObject() override;
  // The char ref that shows the text's character; null when its group is no character.
  PDNode* GetTextCharRef() override;

 private:
  PString m_text;
  PString m_textKey;
  PFont* m_font = nullptr;
  PString m_fontName;
  std::int32_t m_fontHeight = 32;
  std::int32_t m_alignRight = 0;
  std::int32_t m_alignCenter = 0;
  PMaterial* m_material = nullptr;
  PDNode* m_group = nullptr;
  std::int32_t m_isFlowText = 0;
  float m_flowBoxWidth = 1.0f;
  float m_flowBoxHeight = 1.0f;
  std::uint32_t m_colour1 = kBlack;
  std::uint32_t m_colour2 = kBlack;
  std::int32_t m_useFixedDigitWidth = 0;
  std::int32_t m_enabledDepthScaling = 0;
  std::int32_t m_uniformScaling = 1;
  float m_maxWidth = 0.0f;
  std::int32_t m_useFontColorPalette = 1;
  std::int32_t m_useRenderQueue = 0;
  std::int32_t m_alignCenterHoriz = 0;
  PMaterial* m_ownMaterial = nullptr;  // made at set-up for a text without an atomic
  bool m_registered = false;
};

P3DText* CreateP3DText(const char* name);
