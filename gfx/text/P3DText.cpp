/*
 * Lays out and draws one text through a font, and offers its properties as attribute rows and
 * script methods. InitForObject registers the text with the text master and picks its material; a
 * text key, once set, is looked up on each refresh and replaces the text. Draw takes the scale
 * from the object's matrix, the shape's box and the camera, then narrows, depth-scales and aligns
 * the text before the font draws it. The measuring methods share that scale but leave out
 * narrowing and depth scaling. FinalCleanup has to run before deletion, because the destructor
 * only unregisters and does not free the text's own material.
 */
#include "gfx/text/P3DText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/PMath.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "render/device/RenderDevice.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RwCamera.h"
#include "scene/nodes/PObject.h"
#include "ui/PFont.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"

namespace {

// Bold and Italic have no storage: they read as 0 and writes are dropped, while their rows keep
// their places in the list.
int Zero(P3DText&) { return 0; }
void Ignore(P3DText&, int) {}
void IgnoreFloat(P3DText&, float) {}

}  // namespace

PNODE_DESCRIPTION(P3DText) {
  using T = P3DText;
  static void SetMaxWidthValue(T & t, float v) { t.SetMaxWidth(v); }
  // The Listed numbers run from 0 to 17 in the order of the block given in the header, so a new or
  // moved row must not disturb them.
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::GetFontHeight, &T::SetFontHeight>("FontHeight").Listed(0),
      Attr::String<&T::GetFontName, &T::SetFontName>("FontName").Listed(1),
      Attr::Bool<&Zero, &Ignore>("Bold").Listed(2),
      Attr::Bool<&Zero, &Ignore>("Italic").Listed(3),
      Attr::String<&T::GetText, &T::SetText>("Text").Listed(4),
      Attr::Float<&T::GetMaxWidth, &SetMaxWidthValue>("MaxWidth").Listed(5),
      Attr::String<&T::GetTextKey, &T::SetTextKey>("TextKey").Listed(6),
      Attr::Bool<&T::GetAlignCenter, &T::SetAlignCenter>("AlignCenter").Listed(7),
      Attr::Bool<&T::GetAlignRight, &T::SetAlignRight>("AlignRight").Listed(8),
      Attr::Bool<&T::GetIsFlowText, &T::SetIsFlowText>("IsFlowText").Listed(9),
      Attr::Float<&T::GetFlowBoxWidth, &T::SetFlowBoxWidth>("FlowBoxWidth").Listed(10),
      Attr::Float<&T::GetFlowBoxHeight, &T::SetFlowBoxHeight>("FlowBoxHeight").Listed(11),
      Attr::Bool<&T::GetUseFixedDigitWidth, &T::SetUseFixedDigitWidth>("UseFixedDigitWidth")
          .Listed(12),
      Attr::Bool<&T::GetUniformScaling, &T::SetUniformScaling>("UniformScaling").Listed(13),
      Attr::Bool<&T::GetUseFontColorPalette, &T::SetUseFontColorPalette>("UseFontColorPalette")
          .Listed(14),
      Attr::Bool<&T::GetUseRenderQueue, &T::SetUseRenderQueue>("UseRenderQueue").Listed(15),
      Attr::Bool<&T::GetEnabledDepthScaling, &T::SetEnabledDepthScaling>("EnabledDepthScaling")
          .Listed(16),
      Attr::Bool<&T::GetAlignCenterHoriz, &T::SetAlignCenterHoriz>("AlignCenterHoriz").Listed(17),
      Script::Action<&T::SetUseFontColorPalette>("SetUseFontColorPalette"),
      Script::Method<&T::GetUseFontColorPalette>("GetUseFontColorPalette"),
      Script::Action<&T::SetAlignRight>("SetAlignRight"),
      Script::Method<&T::GetAlignRight>("GetAlignRight"),
      Script::Action<&Ignore>("SetBold"),
      Script::Method<&Zero>("GetBold"),
      Script::Action<&Ignore>("SetItalic"),
      Script::Method<&Zero>("GetItalic"),
      Script::Action<&T::SetAlignCenter>("SetAlignCenter"),
      Script::Method<&T::GetAlignCenter>("GetAlignCenter"),
      Script::Action<&IgnoreFloat>("SetLeftMargin"),
      Script::Method<&T::GetText>("GetText"),
      Script::Action<&T::SetText>("SetText"),
      Script::Method<&T::GetTextKey>("GetTextKey"),
      Script::Action<&T::SetTextKey>("SetTextKey"),
      Script::Method<&T::GetFontHeight>("GetFontHeight"),
      Script::Action<&T::SetFontHeight>("SetFontHeight"),
      Script::Method<&T::GetFontName>("GetFontName"),
      Script::Action<&T::SetFontName>("SetFontName"),
      Script::Action<&T::SetIsFlowText>("SetIsFlowText"),
      Script::Method<&T::GetIsFlowText>("GetIsFlowText"),
      Script::Action<&T::SetFlowBoxWidth>("SetFlowBoxWidth"),
      Script::Method<&T::GetFlowBoxWidth>("GetFlowBoxWidth"),
      Script::Action<&T::SetFlowBoxHeight>("SetFlowBoxHeight"),
      Script::Method<&T::GetFlowBoxHeight>("GetFlowBoxHeight"),
      Script::Action<&T::SetEnabledDepthScaling>("SetEnabledDepthScaling"),
      Script::Method<&T::GetEnabledDepthScaling>("GetEnabledDepthScaling"),
      Script::Action<&T::SetUseFixedDigitWidth>("SetUseFixedDigitWidth"),
      Script::Method<&T::GetUseFixedDigitWidth>("GetUseFixedDigitWidth"),
      Script::Action<&SetMaxWidthValue>("SetMaxWidth"),
      Script::Method<&T::GetMaxWidth>("GetMaxWidth"),
      Script::Action<&T::SetUniformScaling>("SetUniformScaling"),
      Script::Method<&T::GetUniformScaling>("GetUniformScaling"),
      Script::Action<&T::SetUseRenderQueue>("SetUseRenderQueue"),
      Script::Method<&T::GetUseRenderQueue>("GetUseRenderQueue"),
      Script::Action<&T::SetAlignCenterHoriz>("SetAlignCenterHoriz"),
      Script::Method<&T::GetAlignCenterHoriz>("GetAlignCenterHoriz"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "3DText", .rows = kRows, .listChain = kChainEnd};
};
PNODE_DEFINE(P3DText);

P3DText* CreateP3DText(const char* name) { return P3DText::CreateNamed(name); }

namespace {

// Equals 1/64, so font height 32 gives a size of 0.5 before the vertical scale is applied.
constexpr float kSizeFactor = 7.5f / 480.0f;
// Shares of the maximum width and of the flow box width used for languages from
// kFirstPreparedFontLanguage on, outside screen groups: a limit of 10 becomes about 8.61, a box of
// 9 becomes 8.
constexpr float kWideLanguageLimit = 0.8611111f;
constexpr float kWideLanguageFlowBox = 0.88888884f;

// Length of the first three elements of a matrix row, which is the scale along that axis; the
// row's fourth element is left out.
float AxisLength(const PMatrix& m, int row) {
  const float* r = &m.m[row * 4];
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

// The first byte lands in the lowest bits whatever the machine's byte order: 0x78, 0xff, 0x00,
// 0xff give 0xff00ff78, the layout of kSetUpColour.
std::uint32_t PackBytes(const std::uint8_t* b) {
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
         std::uint32_t(b[3]) << 24;
}

// Changes only the top byte: alpha 255 with factor 0.5 gives 127.5, cut to 127. The clamp comes
// before the conversion because a float outside the integer's range has no defined result.
std::uint32_t ScaleAlpha(std::uint32_t colour, float factor) {
  const float alpha = float(colour >> 24) * factor;
  const auto a = std::uint32_t(alpha < 0.0f ? 0.0f : alpha > 255.0f ? 255.0f : alpha);
  return (colour & 0x00ffffffu) | a << 24;
}

}  // namespace

P3DText::P3DText() { m_text = "EMPTY"; }

// FinalCleanup clears m_registered, so this removal acts only for a text deleted after set-up
// without its clean-up.
P3DText::~P3DText() {
  if (m_registered) {
    GetTextMaster()->RemoveText(this);
  }
}

void P3DText::FinalCleanup() {
  PShape::FinalCleanup();
  GetTextMaster()->RemoveText(this);
  m_registered = false;
  if (m_ownMaterial != nullptr) {
    PMaterial* own = m_ownMaterial;
    m_ownMaterial = nullptr;
    // Each pointer this shape holds to its own material is dropped before the delete, so none is
    // left dangling.
    GetMaterialArray()->Remove(own);
    if (GetMainMaterial() == own) {
      SetMainMaterial(nullptr);
    }
    if (m_material == own) {
      m_material = nullptr;
    }
    own->FinalCleanup();
    // The count is read after the material's own clean-up, so the RpMaterial made in InitForObject
    // is released here only while it is still listed.
    if (own->GetRpMaterialCount() > 0) {
      RpMaterial::Release(own->GetRpMaterial(0));
    }
    delete own;
  }
}

PDNode* P3DText::GetTextObject() { return GetOwnerObject(); }

// ---------------------------------------------------------------------------------------------
// Text and font

void P3DText::SetTextEx(const char* text, int) {
  // The comparison also makes it harmless to pass this text's own buffer: it is equal, so m_text
  // is not assigned from itself.
  if (text == nullptr || std::strcmp(text, m_text.c_str()) == 0) {
    return;
  }
  m_text = text;
  // Only a text in a group and outside the render queue concerns the draw list. Before
  // InitForObject there is no group, so the text is just stored.
  if (m_group != nullptr && m_useRenderQueue == 0) {
    GetTextMaster()->UpdateDrawList(this);
  }
}

void P3DText::SetTextKey(const char* key) {
  // A null key becomes the empty one, which RefreshText skips, so the text shown stays as it is.
  m_textKey = key != nullptr ? key : "";
  RefreshText();
}

void P3DText::SetSimpleText(int n) {
  char key[64];
  // For n = 7 the key is "/global/SimpleTexts/_7". The longest int gives 32 characters, well
  // within the buffer.
  std::snprintf(key, sizeof key, "/global/SimpleTexts/_%d", n);
  m_textKey = key;
  // Before initialisation only the key is kept, for a later RefreshText to look up.
  if (IsInitialized()) {
    SetText(GetRessourceMaster()->GetSimpleText(n));
  }
}

void P3DText::RefreshText() {
  if (IsInitialized() && !m_textKey.IsEmpty()) {
    SetText(GetRessourceMaster()->GetText(m_textKey.c_str(), 1));
  }
}

void P3DText::SetFontName(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    return;
  }
  PFont* font = GetTextMaster()->FindFont(name);
  // SetFont stores the found font's own name, which can differ from the one asked for. When none
  // is found, only the name is stored and the present font, if any, stays in use.
  if (font != nullptr) {
    SetFont(font);
  } else {
    m_fontName = name;
  }
}

void P3DText::SetFont(PFont* font) {
  m_font = font;
  // A null font stops the drawing but leaves the name, so the font can still be looked up again by
  // it.
  if (font != nullptr) {
    m_fontName = font->GetName();
  }
}

// ---------------------------------------------------------------------------------------------
// Set-up, visibility, queues, clone

void P3DText::InitForObject(PObject* object) {
  PShape::InitForObject(object);
  // The group has to be known before RefreshText, because SetTextEx reads it when the text
  // changes.
  m_group = object != nullptr ? object->GetParentGroup() : nullptr;
  RefreshText();
  if (GetAtomic() != nullptr) {
    UpdateBoundingBox();
    if (m_useRenderQueue != 0) {
      RpAtomic::SetFlags(GetAtomic(), 1);
    }
  } else {
    // Without an atomic the box is a unit cube, so ComputeScale works from the bare axis lengths
    // of the matrix. The text also needs a material of its own for colour and states; the null
    // test keeps a repeated set-up from making a second one.
    GetBox().Set(PVec3{0.0f, 0.0f, 0.0f}, PVec3{1.0f, 1.0f, 1.0f});
    if (m_ownMaterial == nullptr) {
      m_ownMaterial = CreatePMaterial("textMaterial");
      m_ownMaterial->AddRpMaterial(RpMaterial::Create());
      GetMaterialArray()->Add(m_ownMaterial);
    }
  }
  // Registers once even if set-up runs again. The second argument is 1 under the same condition
  // that SetTextEx uses for the draw list.
  if (!m_registered) {
    GetTextMaster()->AddText(this, m_group != nullptr && m_useRenderQueue == 0 ? 1 : 0);
    m_registered = true;
  }
  // The first listed material is the one whose colour and states Draw uses; with an empty list the
  // text draws in its stored colours.
  m_material = GetMaterialArray()->GetCount() > 0 ? GetMaterialArray()->GetAt(0) : nullptr;
  m_colour1 = m_colour2 = kSetUpColour;
}

void P3DText::SetVisible(int visible) {
  PObject* object = GetOwnerObject();
  if (object == nullptr) {
    PShape::SetVisible(visible);
    return;
  }
  // The object holds the visibility that IsRenderable reads; the shape's own switch follows only
  // for a text in the render queue. An unchanged value returns early and leaves the shape's switch
  // alone.
  if (visible == object->GetVisible()) {
    return;
  }
  object->SetVisible(visible);
  if (m_useRenderQueue != 0) {
    PShape::SetVisible(visible);
  }
}

void P3DText::SubmitToRenderQueues() {
  // A text outside the render queue is left to the text master's draw list and is not submitted
  // here.
  if (m_useRenderQueue != 0) {
    PShape::SubmitToRenderQueues();
  }
}

void P3DText::SubmitToFirstRenderQueue() {
  if (m_useRenderQueue != 0) {
    PShape::SubmitToFirstRenderQueue();
  }
}

PNode* P3DText::Clone(PNode* target, PDNode* group) {
  // The cast is unchecked, so a given target must be a P3DText; a null one is replaced by a new
  // text of the same name.
  P3DText* copy = static_cast<P3DText*>(target);
  if (copy == nullptr) {
    copy = CreateP3DText(GetName());
  }
  if (copy == nullptr) {
    return nullptr;
  }
  PShape::Clone(copy, group);
  copy->m_alignCenter = m_alignCenter;
  copy->m_alignRight = m_alignRight;
  copy->m_alignCenterHoriz = m_alignCenterHoriz;
  copy->m_isFlowText = m_isFlowText;
  copy->m_uniformScaling = m_uniformScaling;
  copy->m_useFixedDigitWidth = m_useFixedDigitWidth;
  copy->m_useFontColorPalette = m_useFontColorPalette;
  // Copied before SetText, which reads it to decide whether the draw list is concerned.
  copy->m_useRenderQueue = m_useRenderQueue;
  copy->m_fontHeight = m_fontHeight;
  copy->SetText(m_text.c_str());
  // Comes after SetText, so on an initialised copy the key's localised text wins over the copied
  // one.
  copy->SetTextKey(m_textKey.c_str());
  copy->m_maxWidth = m_maxWidth;
  copy->SetFlowBoxHeight(m_flowBoxHeight);
  copy->SetFlowBoxWidth(m_flowBoxWidth);
  // Goes through the setter so that the copy gets the font itself and not just its name.
  copy->SetFontName(m_fontName.c_str());
  return copy;
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

// The char ref of the character the shape's group is, or null.
POCharRef* CharRefOf(PShape& shape) {
  PDNode* group = shape.GetParentGroup();
  if (group == nullptr || !group->IsOfType(PCharacter::s_typeId)) {
    return nullptr;
  }
  return static_cast<PCharacter*>(group)->GetCharRef();
}

}  // namespace

PDNode* P3DText::GetTextCharRef() { return CharRefOf(*this); }

// Draw tests only the text and the font, so callers that care about visibility have to ask here
// first.
bool P3DText::IsRenderable() {
  if (m_text.IsEmpty() || m_font == nullptr) {
    return false;
  }
  PObject* object = GetOwnerObject();
  if (object == nullptr || object->GetVisible() == 0) {
    return false;
  }
  // A character's text shows while the char ref that shows the character is visible.
  PDNode* group = GetParentGroup();
  if (group != nullptr && group->IsOfType(PCharacter::s_typeId)) {
    POCharRef* charRef = CharRefOf(*this);
    return charRef != nullptr && charRef->GetVisible() != 0;
  }
  return true;
}

// Yields the height scale in sy and the width relative to that height in sx. With a unit box, axis
// lengths 3 and 2 and a view window height of 0.5, sy is 2 * 0.5 / 0.5 = 2 and sx is 3 / 2 = 1.5;
// uniform scaling fixes sx at 1. A zero height gives sx 0 instead of a division by zero.
void P3DText::ComputeScale(const PMatrix& m, PCamera* camera, float* sx, float* sy) {
  PBoundingBox& box = GetBox();
  const float boxY = box.GetMax().y - box.GetMin().y;
  const float boxX = box.GetMax().x - box.GetMin().x;
  float y = AxisLength(m, 1) * boxY;
  float x = 1.0f;
  if (m_uniformScaling == 0) {
    x = y != 0.0f ? AxisLength(m, 0) * boxX / y : 0.0f;
  }
  float window = camera != nullptr ? camera->GetViewWindowHeight() : 1.0f;
  // A missing camera or a window height of zero or less counts as 1, which keeps the division
  // below valid and its sign unchanged.
  if (window <= 0.0f) {
    window = 1.0f;
  }
  y = y * 0.5f / window;
  *sx = x;
  *sy = y;
}

namespace {

// W x the camera's view (W alone through the render queue).
PMatrix TextMatrix(const PMatrix& world, PCamera* camera, bool renderQueue) {
  if (renderQueue || camera == nullptr || camera->GetRwCamera() == nullptr) {
    return world;
  }
  PMatrix out;
  MatrixMultiply4x4(world, *RwCamera::GetViewMatrix(camera->GetRwCamera()), out);
  return out;
}

const PMatrix& ObjectMatrix(PObject* object) {
  // Static because the function returns a reference, which must outlive the call when there is no
  // object.
  static PMatrix identity = [] {
    PMatrix m;
    MatrixIdentity(m);
    return m;
  }();
  return object != nullptr ? object->GetWorldMatrix() : identity;
}

// The text's line height at its object seen through the camera, and its width factor.
float LineSize(P3DText& text, PCamera* camera, float* sx) {
  const PMatrix m =
      TextMatrix(ObjectMatrix(text.GetOwnerObject()), camera, text.GetUseRenderQueue() != 0);
  float sy = 1.0f;
  *sx = 1.0f;
  text.ComputeScale(m, camera, sx, &sy);
  // Font height 32 at object scale 1 with a unit box and a window height of 0.5 gives 32 / 64 * 1
  // = 0.5. Draw's depth scaling is not included.
  return float(text.GetFontHeight()) * kSizeFactor * std::fabs(sy);
}

}  // namespace

float P3DText::MeasureWidth(PCamera* camera) {
  if (m_text.IsEmpty() || m_font == nullptr) {
    return 0.0f;
  }
  float sx = 1.0f;
  const float size = LineSize(*this, camera, &sx);
  // This is the natural width, before any narrowing to the maximum width; Draw relies on that when
  // it divides its limit by it.
  return m_font->MeasureWidth(m_text.c_str(), size, m_useFixedDigitWidth, sx);
}

float P3DText::MeasureDrop(PCamera* camera) {
  if (m_text.IsEmpty() || m_font == nullptr) {
    return 0.0f;
  }
  float sx = 1.0f;
  const float line = LineSize(*this, camera, &sx);
  // The font's drop counts in lines, and half a line comes off because the object's point is the
  // middle of the line: a drop of 1.2 at line height 0.5 gives 0.35.
  return line * (m_font->MeasureDrop(m_text.c_str()) - 0.5f);
}

// Does not test visibility, unlike DrawShape; the caller decides.
void P3DText::Render(PCamera* camera) { Draw(ObjectMatrix(GetOwnerObject()), camera); }

void P3DText::DrawShape() {
  if (IsRenderable()) {
    Draw(ObjectMatrix(GetOwnerObject()), GetCameraMaster()->GetCurrentCamera());
  }
}

void P3DText::Draw(const PMatrix& world, PCamera* camera) {
  if (m_font == nullptr || m_text.IsEmpty()) {
    return;
  }
  // The glyphs are placed in world space and seen through the camera.
  const PMatrix savedView = g_DeviceMatrices.view;
  const PMatrix savedProjection = g_DeviceMatrices.projection;
  RwCamera* rw = camera != nullptr ? camera->GetRwCamera() : nullptr;
  // The device matrices change only when there is an RwCamera, and the end of the method puts them
  // back under the same test. The saved ones are copies because these calls overwrite the
  // originals.
  if (rw != nullptr) {
    SetViewMatrix(RwCamera::GetViewMatrix(rw)->m);
    SetProjectionMatrix(RwCamera::GetProjectionMatrix(rw)->m);
  }
  bool applied = false;
  POCharRef* charRef = CharRefOf(*this);
  const bool fading = charRef != nullptr && charRef->GetFadeAwayFactor() > 0.0f;
  // Apply is skipped for a material with nothing special to set, unless the character is fading
  // away. The applied flag makes sure that Restore runs exactly when Apply did.
  if (m_material != nullptr &&
      (m_material->GetFaceCulling() != 2 || m_material->GetStateFlags() != 0 || fading) &&
      m_material->GetRpMaterialCount() > 0) {
    m_material->Apply(this, m_material->GetRpMaterial(0));
    applied = true;
  }
  if (m_material != nullptr) {
    // The material's diffuse colour replaces the stored colours on each draw, so values from
    // SetColours last only for a text without a material.
    m_colour1 = m_colour2 = PackBytes(m_material->GetDiffuseBytes());
  }
  PVec3 position = world.GetPos();
  float size = float(m_fontHeight) * kSizeFactor;
  const PMatrix m = TextMatrix(world, camera, m_useRenderQueue != 0);
  float sx = 1.0f, sy = 1.0f;
  ComputeScale(m, camera, &sx, &sy);
  const bool wideLanguage = GetCurrentLanguageIndex() >= kFirstPreparedFontLanguage;
  if (m_maxWidth > 0.0f && GetSettings()->GetEnableTextBoundaries() != 0 && m_isFlowText == 0) {
    const float w = MeasureWidth(camera);
    // Only narrows, never widens: with a maximum of 10 and a natural width of 20, sx is halved.
    // For the later languages outside a screen group the limit is 8.61, so sx is multiplied by
    // about 0.43. Flow text is exempt because it wraps in its box.
    if (m_maxWidth < w) {
      float limit = m_maxWidth;
      if (wideLanguage && !IsInScreenGroup()) {
        limit = m_maxWidth * kWideLanguageLimit;
      }
      sx = limit / w * sx;
    }
  }
  size *= std::fabs(sy);
  if (m_enabledDepthScaling != 0 && camera != nullptr && camera->GetOwnerObject() != nullptr) {
    const PVec3 eye = camera->GetOwnerObject()->GetWorldMatrix().GetPos();
    PVec3 d{eye.x - position.x, eye.y - position.y, eye.z - position.z};
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Pulls the text towards the eye by up to 20 units, then enlarges it by the distance that
    // remains. At distance 150 the step is 20, and the remaining 130 gives a factor of 1 + 120 /
    // 290 * 3, about 2.24.
    const float step = RemapClamped(distance, 5.0f, 150.0f, 0.0f, 20.0f);
    // With the eye exactly on the text there is no direction to move in, and dividing would fail.
    if (distance > 0.0f) {
      position.x += d.x / distance * step;
      position.y += d.y / distance * step;
      position.z += d.z / distance * step;
    }
    size *= RemapClamped(distance - step, 10.0f, 300.0f, 1.0f, 4.0f);
  }
  if (m_isFlowText == 0 && (m_alignCenter != 0 || m_alignRight != 0)) {
    // Measured with the final size and sx, so this must stay after the narrowing and the depth
    // scaling. A width of 4 shifts the text by 2 when centred and by 4 when right-aligned;
    // centring wins if both are set.
    const float w = m_font->MeasureWidth(m_text.c_str(), size, m_useFixedDigitWidth, sx);
    const PVec3 offset{m_alignCenter != 0 ? w * 0.5f : w, 0.0f, 0.0f};
    PVec3 turned;
    if (m_useRenderQueue != 0) {
      Vec3TransformVector(turned, offset, world);
      position = PVec3{position.x - turned.x, position.y - turned.y, position.z - turned.z};
    } else {
      // Outside the render queue the shift follows the current camera's own axes, so it runs
      // across the view however the object is turned.
      PCamera* current = GetCameraMaster()->GetCurrentCamera();
      const PMatrix& cameraMatrix =
          current != nullptr ? ObjectMatrix(current->GetOwnerObject()) : ObjectMatrix(nullptr);
      Vec3TransformVector(turned, offset, cameraMatrix);
      position = PVec3{position.x - turned.x, position.y - turned.y, position.z - turned.z};
    }
  }
  PFontColor colours(m_colour1, m_colour2);
  if (GetAtomic() != nullptr) {
    // A fade of 0.25 keeps three quarters of the alpha, 255 becoming 191. Only the local colours
    // change, so the fade does not build up from draw to draw.
    const float keep = 1.0f - GetAtomic()->GetFade();
    colours.colour1 = ScaleAlpha(colours.colour1, keep);
    colours.colour2 = ScaleAlpha(colours.colour2, keep);
  }
  if (m_isFlowText != 0) {
    float boxWidth = m_flowBoxWidth;
    // A narrower box makes these languages wrap sooner. The alignment switches go to the font
    // here, since the shift above is for single lines only.
    if (wideLanguage && !IsInScreenGroup()) {
      boxWidth *= kWideLanguageFlowBox;
    }
    m_font->DrawFlowText(m_text.c_str(), size, position, &m, colours, m_useFixedDigitWidth, sx,
                         m_useFontColorPalette, boxWidth, m_flowBoxHeight, m_alignCenter,
                         m_alignCenterHoriz);
  } else {
    // Set even when Apply was skipped above, so a plain material still decides depth test, depth
    // write and alpha threshold.
    if (m_material != nullptr) {
      SetDepthTestCached(m_material->GetZTest());
      SetDepthWriteCached(m_material->GetZWrite());
      SetAlphaTestThreshold(m_material->GetAlphaThreshold());
    }
    m_font->DrawText(m_text.c_str(), size, position, &m, colours, m_useFixedDigitWidth, sx,
                     m_useFontColorPalette, 0);
  }
  if (applied) {
    m_material->Restore(this, m_material->GetRpMaterial(0));
  }
  if (rw != nullptr) {
    SetViewMatrix(savedView.m);
    SetProjectionMatrix(savedProjection.m);
  }
}
