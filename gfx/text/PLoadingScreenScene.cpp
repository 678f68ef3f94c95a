/*
 * Builds, places and draws the loading screen's objects, cameras and texts, turning the caller's
 * float arrays and ARGB colours into the engine's vectors and RGBA. A text comes with an object
 * that carries its position and scale; the caller keeps both and gives them back through
 * DeleteText. BeginRender and EndRender bracket the drawing for a camera. Null cameras, objects
 * and texts are tolerated and mostly make a call do nothing.
 */
#include "gfx/text/PLoadingScreenScene.h"

#include <cmath>

#include "engine/ILoadingScreenScene.h"
#include "gfx/PMaterial.h"
#include "gfx/camera/PCamera.h"
#include "gfx/text/P3DText.h"
#include "render/rw/RwCamera.h"
#include "scene/nodes/PObject.h"

namespace {

// 0xAARRGGBB as the material's 0xRRGGBBAA.
std::uint32_t ArgbToRgba(std::uint32_t argb) { return (argb << 8) | (argb >> 24); }

PVec3 Vec(const float v[3]) { return PVec3{v[0], v[1], v[2]}; }

}  // namespace

PObject* PLoadingScreenScene::CreateObject(const char* name) {
  PObject* object = PObject::CreateNamed(name);
  if (object != nullptr) {
    object->InitOnce(nullptr);
  }
  return object;
}

PCamera* PLoadingScreenScene::CreateCamera(const char* name) { return CreatePCamera(name); }
void PLoadingScreenScene::AttachCamera(PObject* object, PCamera* camera) {
  if (object != nullptr) {
    object->SetShape(camera);
  }
}

void PLoadingScreenScene::SetCameraPosition(PCamera* camera, const float position[3]) {
  if (camera != nullptr) {
    camera->SetPosition(Vec(position));
  }
}

void PLoadingScreenScene::SetCameraTarget(PCamera* camera, const float target[3]) {
  if (camera != nullptr) {
    camera->SetTargetPosition(Vec(target));
    // The target has an effect only together with this switch, so both are set in one call.
    camera->SetUseTargetPosition(1);
  }
}

void PLoadingScreenScene::SetViewWindow(PCamera* camera, float width, float height) {
  if (camera != nullptr && camera->GetRwCamera() != nullptr) {
    const float window[2] = {width, height};
    RwCamera::SetViewWindow(camera->GetRwCamera(), window);
    // The window is set on the RwCamera, so the PCamera has to read it back; GetViewWindow and the
    // text scale use the PCamera's values.
    camera->ReadViewWindow();
  }
}

void PLoadingScreenScene::GetViewWindow(PCamera* camera, float* width, float* height) {
  // Without a camera the outputs are left untouched, so the caller should preset them.
  if (camera != nullptr) {
    *width = camera->GetViewWindowWidth();
    *height = camera->GetViewWindowHeight();
  }
}

void PLoadingScreenScene::BeginRender(PCamera* camera) {
  if (camera != nullptr && camera->GetRwCamera() != nullptr) {
    RwCamera::BeginRender(camera->GetRwCamera());
  }
}

void PLoadingScreenScene::EndRender(PCamera* camera) {
  // The same test as in BeginRender, so the two calls either both act or both do nothing.
  if (camera != nullptr && camera->GetRwCamera() != nullptr) {
    RwCamera::EndRender(camera->GetRwCamera());
  }
}

void PLoadingScreenScene::ScreenToWorld(PCamera* camera, const float screen[2], float depth,
                                        float world[3]) {
  if (camera == nullptr) {
    return;
  }
  // Starts from the caller's values, so they survive if the conversion writes no result.
  PVec3 out{world[0], world[1], world[2]};
  camera->ScreenToWorld(PVec2{screen[0], screen[1]}, depth, out);
  world[0] = out.x;
  world[1] = out.y;
  world[2] = out.z;
}

void PLoadingScreenScene::DeleteObject(PObject* object) {
  if (object != nullptr) {
    object->FinalCleanup();
    delete object;
  }
}

P3DText* PLoadingScreenScene::CreateText(const SLoadingTextDesc* desc, PObject** object) {
  *object = nullptr;
  P3DText* text = CreateP3DText(desc->shapeName);
  PObject* owner = CreateObject(desc->objectName);
  // If only one of the two was made, it is discarded again. The text has not been set up or
  // registered yet, so a plain delete is enough, and null is fine for both calls.
  if (text == nullptr || owner == nullptr) {
    delete text;
    DeleteObject(owner);
    return nullptr;
  }
  owner->SetPosition(Vec(desc->position));
  owner->SetScale(Vec(desc->scale));
  // A height of zero or less keeps the text's default of 32; fractions are cut, so 24.9 becomes
  // 24.
  if (desc->fontHeight > 0.0f) {
    text->SetFontHeight(int(desc->fontHeight));
  }
  // Alignment 1 centres and 2 aligns right; any other value leaves both switches off.
  text->SetAlignCenter(desc->alignment == 1 ? 1 : 0);
  text->SetAlignRight(desc->alignment == 2 ? 1 : 0);
  text->SetIsFlowText(desc->flow);
  text->SetFlowBoxWidth(desc->flowWidth);
  text->SetFlowBoxHeight(desc->flowHeight);
  text->SetFontName(desc->font);
  text->SetText(desc->text);
  owner->SetShape(text);
  // The text picks its material in InitForObject, so the colour can be set only after the text is
  // attached to its object. ARGB 0x80FF0000 becomes RGBA 0xFF000080.
  if (PMaterial* material = text->GetMaterial()) {
    material->SetDiffuseRGBA(ArgbToRgba(desc->colour));
  }
  *object = owner;
  return text;
}

void PLoadingScreenScene::SetText(P3DText* text, const char* key, const char* value) {
  if (text != nullptr) {
    // The key goes first because it may load its own localised text, which the value then
    // replaces; a null value leaves the key's text showing.
    text->SetTextKey(key);
    text->SetText(value);
  }
}

void PLoadingScreenScene::SetObjectPosition(PObject* object, const float position[3]) {
  if (object != nullptr) {
    object->SetPosition(Vec(position));
  }
}

// The text is drawn upright in the plane of its object: the object's point and the lowest
// letter's bottom are projected through the camera.
float PLoadingScreenScene::TextDrop(P3DText* text, PCamera* camera) {
  if (text == nullptr || camera == nullptr || text->GetOwnerObject() == nullptr) {
    return 0.0f;
  }
  const float drop = text->MeasureDrop(camera);
  const PVec3 point = text->GetOwnerObject()->GetWorldMatrix().GetPos();
  PVec2 at, bottom;
  // If either point cannot be projected the drop is reported as 0. For an object at y 2 with a
  // drop of 0.35, the second point lies at y 1.65.
  if (camera->WorldToScreen(point, at) == 0 ||
      camera->WorldToScreen(PVec3{point.x, point.y - drop, point.z}, bottom) == 0) {
    return 0.0f;
  }
  return bottom.y - at.y;
}

void PLoadingScreenScene::DrawText(P3DText* text, PCamera* camera, std::uint32_t colour) {
  if (text == nullptr || !text->IsRenderable()) {
    return;
  }
  if (PMaterial* material = text->GetMaterial()) {
    // The colour goes through the material because the text takes its colours from there on each
    // draw.
    material->SetDiffuseRGBA(ArgbToRgba(colour));
  }
  // The early return stands before this call, so a text pass that begins is also ended.
  PTextMaster::BeginTextPass();
  text->Render(camera);
  PTextMaster::EndTextPass();
}

void PLoadingScreenScene::DeleteText(PObject* object, P3DText* text) {
  // The object holds the text as its shape and its clean-up is relied on to take the text along,
  // so the text is not deleted a second time. Only a text without an object is cleaned up by
  // itself.
  if (object != nullptr) {
    DeleteObject(object);
  } else if (text != nullptr) {
    text->FinalCleanup();
    delete text;
  }
}

namespace {
PLoadingScreenScene g_provider;
}  // namespace

// Hands out the one shared instance, which callers must not delete.
ILoadingScreenScene& LoadingScreenSceneProvider() { return g_provider; }
