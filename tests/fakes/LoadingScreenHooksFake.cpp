/*
 * Replaces the scene, camera master and text master with versions that draw nothing and write most
 * calls as text lines into the installed LoadingScreenWorld. Objects, cameras, worlds, lights and
 * texts are dummy heap blocks, used only as identities: Make names and counts them, Name turns
 * them back into text, and Drop frees them. The three fakes keep no state of their own, so a world
 * has to be installed before any of them is called.
 */
#include "fakes/LoadingScreenHooksFake.h"

#include <cstdio>
#include <map>

#include "engine/ICameraMaster.h"
#include "engine/ILoadingScreenScene.h"
#include "engine/ITextMaster.h"

namespace fakes {
namespace {

LoadingScreenWorld* g_world = nullptr;
std::map<const void*, std::string> g_names;
// Needed because DeleteObject also frees the camera attached to the object.
std::map<const void*, const void*> g_attached;  // object -> camera

// A fresh handle of any of the opaque kinds, named for the call lines.
template <class T>
T* Make(const std::string& name) {
  // One heap byte gives each live handle its own address. The result is never a real T, so it must
  // not be dereferenced.
  auto* handle = reinterpret_cast<T*>(new char(0));
  g_names[handle] = name;
  ++g_world->live;
  return handle;
}

// Null is ignored and leaves the live count alone. The block is deleted as the char that Make
// allocated, not as the type the handle pretends to be.
void Drop(const void* handle) {
  if (handle == nullptr) {
    return;
  }
  g_names.erase(handle);
  delete static_cast<const char*>(handle);
  --g_world->live;
}

// A handle that was dropped or never made here gives "?", so its use after deletion shows up in
// the recorded line.
std::string Name(const void* handle) {
  if (handle == nullptr) {
    return "null";
  }
  auto it = g_names.find(handle);
  return it != g_names.end() ? it->second : "?";
}

// The %g format drops trailing zeros, so 1.0f is recorded as "1" and 0.5f as "0.5". Expected lines
// in tests have to be written that way.
std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

std::string Vec(const float* v) { return Num(v[0]) + " " + Num(v[1]) + " " + Num(v[2]); }

void Call(const std::string& line) { g_world->calls.push_back(line); }

class Scene : public ILoadingScreenScene {
 public:
  PObject* CreateObject(const char* name) override {
    Call(std::string("createObject ") + name);
    return Make<PObject>(name);
  }
  PCamera* CreateCamera(const char* name) override {
    Call(std::string("createCamera ") + name);
    return Make<PCamera>(name);
  }
  void AttachCamera(PObject* o, PCamera* c) override {
    Call("attachCamera " + Name(o) + " " + Name(c));
    // Attaching another camera to the same object replaces the entry, and only the last one is
    // freed with the object.
    g_attached[o] = c;
  }
  void SetCameraPosition(PCamera* c, const float p[3]) override {
    Call("setCameraPosition " + Name(c) + " " + Vec(p));
  }
  void SetCameraTarget(PCamera* c, const float p[3]) override {
    Call("setCameraTarget " + Name(c) + " " + Vec(p));
  }
  void SetViewWindow(PCamera* c, float w, float hgt) override {
    Call("setViewWindow " + Name(c) + " " + Num(w) + " " + Num(hgt));
  }
  void GetViewWindow(PCamera*, float* w, float* hgt) override {
    *w = g_world->viewWindow[0];
    *hgt = g_world->viewWindow[1];
  }
  void BeginRender(PCamera* c) override { Call("beginRender " + Name(c)); }
  void EndRender(PCamera* c) override { Call("endRender " + Name(c)); }
  void ScreenToWorld(PCamera* c, const float s[2], float depth, float w[3]) override {
    Call("screenToWorld " + Name(c) + " " + Num(s[0]) + " " + Num(s[1]) + " " + Num(depth));
    for (int i = 0; i < 3; ++i) {
      w[i] = g_world->world[i];
    }
  }
  void DeleteObject(PObject* o) override {
    // The line is built before anything is dropped, while the name can still be looked up. With a
    // camera attached, live falls by two.
    Call("deleteObject " + Name(o));
    auto it = g_attached.find(o);
    if (it != g_attached.end()) {
      Drop(it->second);
      g_attached.erase(it);
    }
    Drop(o);
  }
  PWorld* CreateWorld() override {
    Call("createWorld");
    return Make<PWorld>("world");
  }
  void ReleaseWorld(PWorld* w) override {
    Call("releaseWorld " + Name(w));
    Drop(w);
  }
  PAmbientLight* CreateAmbientLight(const char* name, float intensity) override {
    Call(std::string("createAmbientLight ") + name + " " + Num(intensity));
    return Make<PAmbientLight>(name);
  }
  void ReleaseLight(PAmbientLight* l) override {
    Call("releaseLight " + Name(l));
    Drop(l);
  }
  void AddLight(PWorld* w, PAmbientLight* l) override {
    Call("addLight " + Name(w) + " " + Name(l));
  }
  void RemoveLight(PWorld* w, PAmbientLight* l) override {
    Call("removeLight " + Name(w) + " " + Name(l));
  }
  void AddCamera(PWorld* w, PCamera* c) override { Call("addCamera " + Name(w) + " " + Name(c)); }
  void RemoveCamera(PWorld* w, PCamera* c) override {
    Call("removeCamera " + Name(w) + " " + Name(c));
  }
  P3DText* CreateText(const SLoadingTextDesc* d, PObject** object) override {
    char line[512];
    // The strings from Vec live until the whole call ends, so their c_str() pointers stay valid. A
    // line over 511 characters is cut short.
    std::snprintf(line, sizeof line,
                  "createText %s %s pos %s scale %s font %s text '%s' align %d colour %08x flow %d "
                  "%g %g height %g",
                  d->objectName, d->shapeName, Vec(d->position).c_str(), Vec(d->scale).c_str(),
                  d->font, d->text, d->alignment, d->colour, d->flow,
                  static_cast<double>(d->flowWidth), static_cast<double>(d->flowHeight),
                  static_cast<double>(d->fontHeight));
    Call(line);
    *object = Make<PObject>(d->objectName);
    // Object and text are separate handles, so live rises by two; DeleteText takes both back.
    return Make<P3DText>(d->shapeName);
  }
  void SetText(P3DText* t, const char* key, const char* value) override {
    Call("setText " + Name(t) + " " + key + "|" + value);
  }
  void SetObjectPosition(PObject* o, const float p[3]) override {
    Call("setObjectPosition " + Name(o) + " " + Vec(p));
  }
  // Answers from the world without recording a line, as GetViewWindow does.
  float TextDrop(P3DText*, PCamera*) override { return g_world->drop; }
  void DrawText(P3DText* t, PCamera* c, uint32_t colour) override {
    char text[16];
    // The colour is padded to eight lower-case hex digits, so 255 becomes "000000ff".
    std::snprintf(text, sizeof text, "%08x", colour);
    Call("drawText " + Name(t) + " " + Name(c) + " " + text);
  }
  void DeleteText(PObject* o, P3DText* t) override {
    Call("deleteText " + Name(o) + " " + Name(t));
    Drop(o);
    Drop(t);
  }
};

class Cameras : public PNullCameraMaster {
 public:
  PCamera* GetCurrentCamera() override { return g_world->current; }
  // Besides recording the call, this stores the camera for GetCurrentCamera to return. A test can
  // also set the world's current field directly, which leaves no line.
  void SetCurrentCamera(PCamera* c) override {
    Call("setCurrentCamera " + Name(c));
    g_world->current = c;
  }
  void LookAtTarget(PCamera* c) override { Call("lookAtTarget " + Name(c)); }
  void OrthoNormalizeFrames(PCamera* c) override { Call("orthoNormalizeFrames " + Name(c)); }
  void ClearWithBackground(PCamera* c) override { Call("clear " + Name(c)); }
};

class Text : public PNullTextMaster {
 public:
  // Read from the world on each call, so a test can change readiness midway.
  bool IsReady() override { return g_world->textMasterReady; }
};

Scene g_scene;
Cameras g_cameras;
Text g_text;

}  // namespace

LoadingScreenWorld::LoadingScreenWorld() { Install(); }
LoadingScreenWorld::~LoadingScreenWorld() { Uninstall(); }

void LoadingScreenWorld::Install() {
  // A later world takes over from an earlier one, and new lines and live counts then go to it.
  g_world = this;
  InstallLoadingScreenScene(&g_scene);
  InstallCameraMaster(&g_cameras);
  InstallTextMaster(&g_text);
}

void LoadingScreenWorld::Uninstall() {
  // Only the world installed last may restore the defaults. If A and then B are created,
  // destroying A changes nothing and B keeps recording. This also makes a second Uninstall
  // harmless.
  if (g_world != this) {
    return;
  }
  InstallLoadingScreenScene(nullptr);
  InstallCameraMaster(nullptr);
  InstallTextMaster(nullptr);
  g_world = nullptr;
}

std::vector<std::string> LoadingScreenWorld::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& c : calls) {
    // A line shorter than the prefix does not match, and an empty prefix matches every line. The
    // order of the calls is kept.
    if (c.compare(0, prefix.size(), prefix) == 0) {
      out.push_back(c);
    }
  }
  return out;
}

// The whole line must be equal: "createCamera" does not find "createCamera loadingCamera", which
// CallsStartingWith would.
bool LoadingScreenWorld::Called(const std::string& line) const {
  for (const std::string& c : calls) {
    if (c == line) {
      return true;
    }
  }
  return false;
}

}  // namespace fakes
