#include "fakes/LoadingScreenHooksFake.h"

#include <cstdio>
#include <map>

#include "engine/PNeighbourHooks.h"

namespace fakes {
namespace {

LoadingScreenWorld* g_world = nullptr;
std::map<const void*, std::string> g_names;
std::map<const void*, const void*> g_attached;  // object -> camera

// A fresh handle of any of the opaque kinds, named for the call lines.
template <class T>
T* Make(const std::string& name) {
  auto* handle = reinterpret_cast<T*>(new char(0));
  g_names[handle] = name;
  ++g_world->live;
  return handle;
}

void Drop(const void* handle) {
  if (handle == nullptr) {
    return;
  }
  g_names.erase(handle);
  delete static_cast<const char*>(handle);
  --g_world->live;
}

std::string Name(const void* handle) {
  if (handle == nullptr) {
    return "null";
  }
  auto it = g_names.find(handle);
  return it != g_names.end() ? it->second : "?";
}

std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

std::string Vec(const float* v) { return Num(v[0]) + " " + Num(v[1]) + " " + Num(v[2]); }

void Call(const std::string& line) { g_world->calls.push_back(line); }

}  // namespace

LoadingScreenWorld::LoadingScreenWorld() { Install(); }
LoadingScreenWorld::~LoadingScreenWorld() { Uninstall(); }

void LoadingScreenWorld::Install() {
  g_world = this;
  SLoadingScreenHooks& h = g_LoadingScreenHooks;
  h.createObject = [](const char* name) {
    Call(std::string("createObject ") + name);
    return Make<PObject>(name);
  };
  h.createCamera = [](const char* name) {
    Call(std::string("createCamera ") + name);
    return Make<PCamera>(name);
  };
  h.attachCamera = [](PObject* o, PCamera* c) {
    Call("attachCamera " + Name(o) + " " + Name(c));
    g_attached[o] = c;
  };
  h.setCameraPosition = [](PCamera* c, const float p[3]) {
    Call("setCameraPosition " + Name(c) + " " + Vec(p));
  };
  h.setCameraTarget = [](PCamera* c, const float p[3]) {
    Call("setCameraTarget " + Name(c) + " " + Vec(p));
  };
  h.setViewWindow = [](PCamera* c, float w, float hgt) {
    Call("setViewWindow " + Name(c) + " " + Num(w) + " " + Num(hgt));
  };
  h.getViewWindow = [](PCamera*, float* w, float* hgt) {
    *w = g_world->viewWindow[0];
    *hgt = g_world->viewWindow[1];
  };
  h.beginRender = [](PCamera* c) { Call("beginRender " + Name(c)); };
  h.endRender = [](PCamera* c) { Call("endRender " + Name(c)); };
  h.screenToWorld = [](PCamera* c, const float s[2], float depth, float w[3]) {
    Call("screenToWorld " + Name(c) + " " + Num(s[0]) + " " + Num(s[1]) + " " + Num(depth));
    for (int i = 0; i < 3; ++i) {
      w[i] = g_world->world[i];
    }
  };
  h.deleteObject = [](PObject* o) {
    Call("deleteObject " + Name(o));
    auto it = g_attached.find(o);
    if (it != g_attached.end()) {
      Drop(it->second);
      g_attached.erase(it);
    }
    Drop(o);
  };
  h.createWorld = []() {
    Call("createWorld");
    return Make<PWorld>("world");
  };
  h.releaseWorld = [](PWorld* w) {
    Call("releaseWorld " + Name(w));
    Drop(w);
  };
  h.createAmbientLight = [](const char* name, float intensity) {
    Call(std::string("createAmbientLight ") + name + " " + Num(intensity));
    return Make<PAmbientLight>(name);
  };
  h.releaseLight = [](PAmbientLight* l) {
    Call("releaseLight " + Name(l));
    Drop(l);
  };
  h.addLight = [](PWorld* w, PAmbientLight* l) { Call("addLight " + Name(w) + " " + Name(l)); };
  h.removeLight = [](PWorld* w, PAmbientLight* l) {
    Call("removeLight " + Name(w) + " " + Name(l));
  };
  h.addCamera = [](PWorld* w, PCamera* c) { Call("addCamera " + Name(w) + " " + Name(c)); };
  h.removeCamera = [](PWorld* w, PCamera* c) { Call("removeCamera " + Name(w) + " " + Name(c)); };
  h.createText = [](const SLoadingTextDesc* d, PObject** object) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "createText %s %s pos %s scale %s font %s text '%s' align %d colour %08x flow %d "
                  "%g %g height %g",
                  d->objectName, d->shapeName, Vec(d->position).c_str(), Vec(d->scale).c_str(),
                  d->font, d->text, d->alignment, d->colour, d->flow,
                  static_cast<double>(d->flowWidth), static_cast<double>(d->flowHeight),
                  static_cast<double>(d->fontHeight));
    Call(line);
    *object = Make<PObject>(d->objectName);
    return Make<P3DText>(d->shapeName);
  };
  h.setText = [](P3DText* t, const char* key, const char* value) {
    Call("setText " + Name(t) + " " + key + "|" + value);
  };
  h.setObjectPosition = [](PObject* o, const float p[3]) {
    Call("setObjectPosition " + Name(o) + " " + Vec(p));
  };
  h.drawText = [](P3DText* t, PCamera* c, uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", colour);
    Call("drawText " + Name(t) + " " + Name(c) + " " + text);
  };
  h.deleteText = [](PObject* o, P3DText* t) {
    Call("deleteText " + Name(o) + " " + Name(t));
    Drop(o);
    Drop(t);
  };

  SCameraMasterHooks& cameras = g_CameraMasterHooks;
  cameras.getCurrentCamera = []() { return g_world->current; };
  cameras.setCurrentCamera = [](PCamera* c) {
    Call("setCurrentCamera " + Name(c));
    g_world->current = c;
  };
  cameras.lookAtTarget = [](PCamera* c) { Call("lookAtTarget " + Name(c)); };
  cameras.orthoNormalizeFrames = [](PCamera* c) { Call("orthoNormalizeFrames " + Name(c)); };
  cameras.clearWithBackground = [](PCamera* c) { Call("clear " + Name(c)); };
  g_TextMasterHooks.isReady = []() { return g_world->textMasterReady; };
}

void LoadingScreenWorld::Uninstall() {
  if (g_world != this) {
    return;
  }
  g_LoadingScreenHooks = SLoadingScreenHooks{};
  g_CameraMasterHooks = SCameraMasterHooks{};
  g_TextMasterHooks = STextMasterHooks{};
  g_world = nullptr;
}

std::vector<std::string> LoadingScreenWorld::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& c : calls) {
    if (c.compare(0, prefix.size(), prefix) == 0) {
      out.push_back(c);
    }
  }
  return out;
}

bool LoadingScreenWorld::Called(const std::string& line) const {
  for (const std::string& c : calls) {
    if (c == line) {
      return true;
    }
  }
  return false;
}

}  // namespace fakes
