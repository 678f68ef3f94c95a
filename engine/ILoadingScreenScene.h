#pragma once
#include <cstdint>

#include <cstdint>

#include "core/PInstalled.h"

class P3DText;
class PAmbientLight;
class PCamera;
class PObject;
class PWorld;

class PNullLoadingScreenScene;

// How the loading screen's texts are made: a text shape on its own object.
struct SLoadingTextDesc {
  const char* objectName;
  const char* shapeName;
  float position[3];
  float scale[3];
  const char* font;
  const char* text;
  int alignment;  // 0 left, 1 centred, 2 right
  uint32_t colour;
  int flow;  // flow text in a box of flowWidth x flowHeight
  float flowWidth, flowHeight;
  float fontHeight;  // 0: the font's own
};

// The loading screen's own camera, world, light and texts (cameras, worlds and 3D text).
// Making the camera current, turning it to its target and clearing it go through
// CameraMaster().
class ILoadingScreenScene {
 public:
  using Null = PNullLoadingScreenScene;  // the default while no provider is installed
  virtual ~ILoadingScreenScene() = default;
  virtual PObject* CreateObject(const char* name) = 0;
  virtual PCamera* CreateCamera(const char* name) = 0;
  virtual void AttachCamera(PObject* object, PCamera* camera) = 0;
  virtual void SetCameraPosition(PCamera* camera, const float position[3]) = 0;
  virtual void SetCameraTarget(PCamera* camera, const float target[3]) = 0;  // and uses it
  virtual void SetViewWindow(PCamera* camera, float width, float height) = 0;
  virtual void GetViewWindow(PCamera* camera, float* width, float* height) = 0;
  virtual void BeginRender(PCamera* camera) = 0;
  virtual void EndRender(PCamera* camera) = 0;
  // A screen point (pixels, y down) at a view depth as a world point.
  virtual void ScreenToWorld(PCamera* camera, const float screen[2], float depth,
                             float world[3]) = 0;
  virtual void DeleteObject(PObject* object) = 0;  // with what is attached to it
  virtual PWorld* CreateWorld() = 0;               // initialised
  virtual void ReleaseWorld(PWorld* world) = 0;
  virtual PAmbientLight* CreateAmbientLight(const char* name, float intensity) = 0;
  virtual void ReleaseLight(PAmbientLight* light) = 0;
  virtual void AddLight(PWorld* world, PAmbientLight* light) = 0;
  virtual void RemoveLight(PWorld* world, PAmbientLight* light) = 0;
  virtual void AddCamera(PWorld* world, PCamera* camera) = 0;
  virtual void RemoveCamera(PWorld* world, PCamera* camera) = 0;
  virtual P3DText* CreateText(const SLoadingTextDesc* desc, PObject** object) = 0;
  virtual void SetText(P3DText* text, const char* key, const char* value) = 0;
  virtual void SetObjectPosition(PObject* object, const float position[3]) = 0;
  // How far on screen, in pixels, the text's lowest letter reaches below its object's point,
  // seen through the camera (0 when it cannot be measured).
  virtual float TextDrop(P3DText* text, PCamera* camera) = 0;
  virtual void DrawText(P3DText* text, PCamera* camera, uint32_t colour) = 0;
  virtual void DeleteText(PObject* object, P3DText* text) = 0;
};
inline ILoadingScreenScene& LoadingScreenScene() { return PInstalled<ILoadingScreenScene>::Get(); }
inline void InstallLoadingScreenScene(ILoadingScreenScene* scene) {
  PInstalled<ILoadingScreenScene>::Install(scene);
}

// The default ILoadingScreenScene, in place while no provider is installed.
class PNullLoadingScreenScene : public ILoadingScreenScene {
 public:
  PObject* CreateObject(const char* name) override { return nullptr; }
  PCamera* CreateCamera(const char* name) override { return nullptr; }
  void AttachCamera(PObject* object, PCamera* camera) override {}
  void SetCameraPosition(PCamera* camera, const float position[3]) override {}
  void SetCameraTarget(PCamera* camera, const float target[3]) override {}
  void SetViewWindow(PCamera* camera, float width, float height) override {}
  void GetViewWindow(PCamera* camera, float* width, float* height) override {}
  void BeginRender(PCamera* camera) override {}
  void EndRender(PCamera* camera) override {}
  void ScreenToWorld(PCamera* camera, const float screen[2], float depth, float world[3]) override {
  }
  void DeleteObject(PObject* object) override {}
  PWorld* CreateWorld() override { return nullptr; }
  void ReleaseWorld(PWorld* world) override {}
  PAmbientLight* CreateAmbientLight(const char* name, float intensity) override { return nullptr; }
  void ReleaseLight(PAmbientLight* light) override {}
  void AddLight(PWorld* world, PAmbientLight* light) override {}
  void RemoveLight(PWorld* world, PAmbientLight* light) override {}
  void AddCamera(PWorld* world, PCamera* camera) override {}
  void RemoveCamera(PWorld* world, PCamera* camera) override {}
  P3DText* CreateText(const SLoadingTextDesc* desc, PObject** object) override { return nullptr; }
  void SetText(P3DText* text, const char* key, const char* value) override {}
  void SetObjectPosition(PObject* object, const float position[3]) override {}
  float TextDrop(P3DText* text, PCamera* camera) override { return 0.0f; }
  void DrawText(P3DText* text, PCamera* camera, uint32_t colour) override {}
  void DeleteText(PObject* object, P3DText* text) override {}
};
