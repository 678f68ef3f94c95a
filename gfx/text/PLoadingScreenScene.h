#pragma once
#include <cstdint>

#include "engine/ILoadingScreenScene.h"

// The loading screen's scene as the text library makes it: its objects, camera and texts are
// scene objects, a camera and 3D texts drawn through the text master's fonts. Its world and
// ambient light are the world library's, which derives from it and installs that.
class PLoadingScreenScene : public PNullLoadingScreenScene {
 public:
  PObject* CreateObject(const char* name) override;
  PCamera* CreateCamera(const char* name) override;
  void AttachCamera(PObject* object, PCamera* camera) override;
  void SetCameraPosition(PCamera* camera, const float position[3]) override;
  void SetCameraTarget(PCamera* camera, const float target[3]) override;
  void SetViewWindow(PCamera* camera, float width, float height) override;
  void GetViewWindow(PCamera* camera, float* width, float* height) override;
  void BeginRender(PCamera* camera) override;
  void EndRender(PCamera* camera) override;
  void ScreenToWorld(PCamera* camera, const float screen[2], float depth, float world[3]) override;
  void DeleteObject(PObject* object) override;
  P3DText* CreateText(const SLoadingTextDesc* desc, PObject** object) override;
  void SetText(P3DText* text, const char* key, const char* value) override;
  void SetObjectPosition(PObject* object, const float position[3]) override;
  // The text is drawn upright in the plane of its object: the object's point and the lowest
  // letter's bottom are projected through the camera.
  float TextDrop(P3DText* text, PCamera* camera) override;
  void DrawText(P3DText* text, PCamera* camera, std::uint32_t colour) override;
  void DeleteText(PObject* object, P3DText* text) override;
};
ILoadingScreenScene& LoadingScreenSceneProvider();
