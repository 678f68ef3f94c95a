/*
 * Draws the picture shown during loading, with a title, a hint and an animated spinner. FadeIn,
 * FadeOut and ShowFull choose picture and state; Update advances the fade and draws, while
 * UpdateLoadingScreen acts only in the full state and presents whole frames with the spinner. The
 * cache holds the loaded textures; the current picture and the spinner slots merely point at them.
 * Draw shows nothing until Init or SetupCamera has run, and Release clears everything so that Init
 * can build it again.
 */
#include "engine/PModuleLoadingScreen.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "core/PSystem.h"
#include "engine/PEngineLog.h"
#include "engine/ICameraMaster.h"
#include "engine/ILoadingScreenScene.h"
#include "engine/IResourceMaster.h"
#include "engine/IShell.h"
#include "engine/ITextMaster.h"
#include "engine/PSettings.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/IFontManager.h"
#include "render/device/IRenderShell.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"

namespace {

// The resource master's texture folder, below the data root's "images/".
constexpr const char* kTextureFolder = "textures\\";
constexpr uint32_t kLowResolutionSwitch = 0x40000000u;
constexpr float kLayoutCentreU = 0.46875f;      // 480 / 1024
constexpr float kLayoutCentreV = 0.263671875f;  // 270 / 1024
constexpr float kLayoutWidth = 0.9375f;         // 960 / 1024
constexpr float kLayoutHeight = 0.52734375f;    // 540 / 1024
constexpr float kWideAspect = 16.0f / 9.0f;
constexpr float kNarrowAspect = 4.0f / 3.0f;
constexpr float kSpinnerSide = 128.0f;
constexpr float kSpinnerLeft = 80.0f;   // centre from the left edge
constexpr float kCornerBottom = 36.0f;  // spinner and title centre above the bottom edge
constexpr float kTitleRight = 80.0f;    // title from the right edge
constexpr int kPictureNameBytes = 260;

// Set by LoadImage from the picture's name. DrawPicture takes its texture rectangle from it, and
// DrawTexts draws nothing while it is false.
bool g_pictureLayout = false;

double SystemSeconds() { return static_cast<double>(PSystem::GetTimeMicroseconds64()) / 1e6; }

// Rounds to the nearest step and clamps to 0..255: 127.5 gives 0x80FFFFFF. A value that is not a
// number fails both tests and gives alpha 0.
uint32_t WhiteWithAlpha(float alpha) {
  uint32_t a = 0;
  if (alpha >= 255.0f) {
    a = 255;
  } else if (alpha > 0.0f) {
    a = static_cast<uint32_t>(alpha + 0.5f);
  }
  return (a << 24) | 0x00FFFFFFu;
}

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// The target must hold kPictureNameBytes bytes; a longer text is cut to 259 characters, and null
// becomes "".
void CopyName(char* out, const char* text) {
  std::snprintf(out, kPictureNameBytes, "%s", text != nullptr ? text : "");
}

bool LowResolutionPictures() { return (g_DisplaySettings.switches & kLowResolutionSwitch) != 0; }

void ScreenSize(float* width, float* height) {
  int w = 0, h = 0;
  GetScreenSize(&w, &h);
  *width = static_cast<float>(w);
  *height = static_cast<float>(h);
}

// The settings' screen aspect ratio; the window's while there is none.
float ScreenAspect() {
  PSettings* settings = GetSettings();
  const float aspect = settings != nullptr ? settings->GetScreenAspectRatio() : 0.0f;
  if (aspect > 0.0f && std::isfinite(aspect)) {
    return aspect;
  }
  float w = 0, h = 0;
  ScreenSize(&w, &h);
  // A window without height would divide by zero, so 4:3 stands in.
  return h > 0.0f ? w / h : kNarrowAspect;
}

// The application's aspect ratio; the screen's while the application gives none.
float ApplicationAspect() {
  const float aspect = Shell().AspectRatio();
  return aspect > 0.0f && std::isfinite(aspect) ? aspect : ScreenAspect();
}

// A full-screen 2D quad of the texture (null: untextured) at pixels (x, y) from the top left.
void DrawScreenQuad(tagITEXINFO* texture, float x, float y, float width, float height, float u0,
                    float v0, float u1, float v1, uint32_t colour) {
  Begin2DDrawing();
  BindTexture(0, texture);
  DrawTexturedQuad2D(x, y, 0.0f, width, height, u0, v0, u1, v1, colour, 0);
  End2DDrawing();
}

PModuleLoadingScreen g_moduleLoadingScreen;

}  // namespace

// Both accessors answer the same object, so a fade started through one is visible through the
// other.
PModuleLoadingScreen* GetLoadingScreen() { return &g_moduleLoadingScreen; }

ILoadingScreen& ModuleLoadingScreenProvider() { return g_moduleLoadingScreen; }

bool GetLoadingPictureLayout() { return g_pictureLayout; }
void SetLoadingPictureLayout(bool layout) { g_pictureLayout = layout; }

const char* PModuleLoadingScreen::GetStateName(int state) {
  switch (state) {
    case LOAD_FADE_IN:
      return "LOAD_FADE_IN";
    case LOAD_FADE_OUT:
      return "LOAD_FADE_OUT";
    case LOAD_NONE:
      return "LOAD_NONE";
    case LOAD_FULL:
      return "LOAD_FULL";
    default:
      return "UNKNOWN";
  }
}

// Without the layout the whole texture is used. With it, the 960 x 540 area stays fully visible
// and undistorted, and the rectangle grows around its centre in one direction. At 16:9, u runs
// 0..0.9375 and v 0..0.52734375; at 4:3, r is 0.75, the height becomes 0.703125 and v runs from
// about -0.088 to 0.615.
PModuleLoadingScreen::PictureRect PModuleLoadingScreen::GetPictureRect(bool layout,
                                                                       float aspectRatio) {
  if (!layout) {
    return {0.0f, 0.0f, 1.0f, 1.0f};
  }
  // Written as a negated test so that a value that is not a number is replaced too.
  if (!(aspectRatio > 0.0f) || !std::isfinite(aspectRatio)) {
    aspectRatio = kWideAspect;
  }
  const float r = aspectRatio / kWideAspect;
  float w = kLayoutWidth, h = kLayoutHeight;
  if (r >= 1.0f) {
    w = kLayoutWidth * r;
  } else {
    h = kLayoutHeight / r;
  }
  return {kLayoutCentreU - w * 0.5f, kLayoutCentreV - h * 0.5f, kLayoutCentreU + w * 0.5f,
          kLayoutCentreV + h * 0.5f};
}

// Decides whether the resolution suffix belongs in the first name tried: "logo" takes it, while
// "hint2", "blank" and "white" do not.
bool PModuleLoadingScreen::TakesVariant(const char* name, bool withVariant) {
  if (!withVariant || IsEmpty(name)) {
    return false;
  }
  if (std::isdigit(static_cast<unsigned char>(name[std::strlen(name) - 1]))) {
    return false;
  }
  return std::strcmp(name, "blank") != 0 && std::strcmp(name, "white") != 0;
}

// Only a height of 576 with an aspect other than 4:3 stretches the side: at 16:9 it is 128 * 4 /
// 3, about 170.7. The result serves as both width and height.
float PModuleLoadingScreen::GetSpinnerSize(int screenHeight, float aspectRatio) {
  if (screenHeight == 576 && std::fabs(aspectRatio - kNarrowAspect) > 1e-4f) {
    return kSpinnerSide * aspectRatio / kNarrowAspect;
  }
  return kSpinnerSide;
}

PModuleLoadingScreen::PModuleLoadingScreen() = default;
PModuleLoadingScreen::~PModuleLoadingScreen() = default;

void PModuleLoadingScreen::SetClock(ClockFn clock) { m_clock = clock; }

tagITEXINFO* PModuleLoadingScreen::GetSpinnerPicture(int index) const {
  return index >= 0 && index < kSpinnerPictures ? m_spinner[index] : nullptr;
}

void PModuleLoadingScreen::SetState(int state, float time) {
  m_state = state;
  m_timeInState = time;
}

// ---------------------------------------------------------------------------------------------
// Camera, texts, world

void PModuleLoadingScreen::SetupCamera() {
  // Set even when creating the camera fails, because Draw then still shows the picture, only
  // without camera work.
  m_cameraSetUp = true;
  if (m_camera != nullptr) {
    return;
  }
  ILoadingScreenScene& h = LoadingScreenScene();
  if (m_cameraObject == nullptr) {
    m_cameraObject = h.CreateObject("loadingCameraTrans");
  }
  m_camera = h.CreateCamera("loadingCamera");
  if (m_camera == nullptr) {
    return;
  }
  if (m_cameraObject != nullptr) {
    h.AttachCamera(m_cameraObject, m_camera);
  }
  // Both points lie on the z axis, so the camera looks straight through the plane z = 0, where
  // PlaceTitle puts the title.
  static const float kPosition[3] = {0.0f, 0.0f, 2.0f};
  static const float kTarget[3] = {0.0f, 0.0f, -10.0f};
  h.SetCameraPosition(m_camera, kPosition);
  h.SetCameraTarget(m_camera, kTarget);
}

void PModuleLoadingScreen::Init() {
  ILoadingScreenScene& h = LoadingScreenScene();
  if (m_camera == nullptr) {
    SetupCamera();
  }

  // The title stands for both texts: while it exists, neither it nor the hint is created again.
  if (m_title == nullptr) {
    SLoadingTextDesc title{};
    title.objectName = "titleText";
    title.shapeName = "titleTextShape";
    title.position[0] = 0.65f;
    title.position[1] = -0.8f;
    title.scale[0] = 0.4f;
    title.scale[1] = 0.48f;
    title.scale[2] = 2.0f;
    title.font = "popstar";
    title.text = " ";
    title.alignment = 2;
    title.colour = 0xFFFFFFFFu;
    m_title = h.CreateText(&title, &m_titleObject);

    // Starts as a copy, so the hint shares the title's font, scale, colour and blank text unless
    // changed below.
    SLoadingTextDesc hint = title;
    hint.objectName = "hintText";
    hint.shapeName = "hintTextShape";
    hint.position[0] = 0.0f;
    hint.position[1] = 0.7f;
    hint.alignment = 1;
    hint.flow = 1;
    hint.flowWidth = 1.0f;
    hint.flowHeight = 0.2f;
    hint.fontHeight = 20.0f;
    m_hint = h.CreateText(&hint, &m_hintObject);
  }

  if (m_world == nullptr) {
    m_world = h.CreateWorld();
    if (m_light == nullptr) {
      m_light = h.CreateAmbientLight("ambientLoadingScreenLight", 1.0f);
    }
    if (m_world != nullptr) {
      if (m_light != nullptr) {
        h.AddLight(m_world, m_light);
      }
      if (m_camera != nullptr) {
        h.AddCamera(m_world, m_camera);
      }
    }
  }

  LoadImage("loading", 1);

  char name[32];
  // File numbers start at 1 and have two digits, so slot 0 holds "ufoAnimation01". A picture that
  // can't be loaded leaves its slot null.
  for (int i = 0; i < kSpinnerPictures; ++i) {
    std::snprintf(name, sizeof name, "ufoAnimation%02d", i + 1);
    m_spinner[i] = LoadPicture(name, 0);
  }
}

// Light and camera are taken out of the world before any of the three goes away. Each pointer is
// nulled afterwards, which makes a second call harmless and lets the null checks in Init create
// everything anew.
void PModuleLoadingScreen::Release() {
  ILoadingScreenScene& h = LoadingScreenScene();
  if (m_world != nullptr) {
    if (m_light != nullptr) {
      h.RemoveLight(m_world, m_light);
    }
    if (m_camera != nullptr) {
      h.RemoveCamera(m_world, m_camera);
    }
  }
  if (m_cameraObject != nullptr) {
    h.DeleteObject(m_cameraObject);
  }
  m_cameraObject = nullptr;
  m_camera = nullptr;
  m_cameraSetUp = false;
  if (m_light != nullptr) {
    h.ReleaseLight(m_light);
  }
  m_light = nullptr;
  if (m_world != nullptr) {
    h.ReleaseWorld(m_world);
  }
  m_world = nullptr;

  // Textures are released once, through the cache; the current picture and the spinner slots are
  // only cleared, since they refer to the same textures.
  m_picture = nullptr;
  for (tagITEXINFO* picture : m_cache) {
    ReleaseTexture(picture);
  }
  m_cache.Clear();
  for (tagITEXINFO*& spinner : m_spinner) {
    spinner = nullptr;
  }

  if (m_titleObject != nullptr || m_title != nullptr) {
    h.DeleteText(m_titleObject, m_title);
  }
  if (m_hintObject != nullptr || m_hint != nullptr) {
    h.DeleteText(m_hintObject, m_hint);
  }
  m_titleObject = m_hintObject = nullptr;
  m_title = m_hint = nullptr;
  // Makes the next UpdateLoadingScreen start a fresh spinner period instead of measuring from the
  // old time.
  m_spinnerTimeNoted = false;
}

void PModuleLoadingScreen::SetTitleText(const char* text) {
  const char* value = text != nullptr ? text : "";
  if (m_title != nullptr) {
    IResourceMaster& r = ResourceMaster();
    // A known text key is passed on together with its localised text; anything else is shown
    // literally, with an empty key.
    if (value[0] != '\0' && r.IsTextKeyExisting(value)) {
      const char* localised = r.GetText(value, 1);
      LoadingScreenScene().SetText(m_title, value, localised != nullptr ? localised : "");
    } else {
      LoadingScreenScene().SetText(m_title, "", value);
    }
  }
  // Placed after the text is set, because the distance from the bottom edge depends on how far the
  // new letters drop.
  PlaceTitle();
}

void PModuleLoadingScreen::PlaceTitle() {
  ILoadingScreenScene& h = LoadingScreenScene();
  if (m_camera == nullptr || m_titleObject == nullptr) {
    return;
  }
  float w = 0, hgt = 0;
  ScreenSize(&w, &hgt);
  // The title is centred on its corner point, raised where its lowest letters would reach
  // below the screen's bottom edge.
  const float above = std::max(kCornerBottom, h.TextDrop(m_title, m_camera));
  // On a 1280 x 720 screen, with a drop of at most 36, this is the point (1200, 684).
  const float screen[2] = {w - kTitleRight, hgt - above};
  float world[3] = {0.0f, 0.0f, 0.0f};
  h.ScreenToWorld(m_camera, screen, 1.0f, world);
  float viewW = 1.0f, viewH = 1.0f;
  h.GetViewWindow(m_camera, &viewW, &viewH);
  if (viewW != 0.0f) {
    world[0] /= viewW;
  }
  if (viewH != 0.0f) {
    world[1] /= viewH;
  }
  world[2] = 0.0f;
  h.SetObjectPosition(m_titleObject, world);
}

void PModuleLoadingScreen::SetLoadingText(const char*) {}

// ---------------------------------------------------------------------------------------------
// Pictures

tagITEXINFO* PModuleLoadingScreen::FindOrLoad(const char* name) {
  // The picture search path: data root + "images/" + the texture folder, with '/' separators;
  // the name stays below it.
  char folder[kPictureNameBytes * 2];
  const int n =
      std::snprintf(folder, sizeof folder, "%simages/%s", GetDataRootPath(), kTextureFolder);
  char path[kPictureNameBytes * 2];
  // A cut folder path or a name that can't be resolved ends here, before the cache or the loader
  // sees it.
  if (n < 0 || size_t(n) >= sizeof folder ||
      ResolveContentPath(GetDataRootPath(), folder, name, true, path, sizeof path) < 0) {
    return nullptr;
  }
  // Compared by resolved path without regard to case, so a repeated request gets the texture
  // already loaded instead of a second one.
  for (tagITEXINFO* picture : m_cache) {
    if (strcasecmp(picture->name, path) == 0) {
      return picture;
    }
  }
  tagITEXINFO* picture = LoadTexture(path, 0);
  if (picture != nullptr) {
    m_cache.Add(picture);
  }
  return picture;
}

tagITEXINFO* PModuleLoadingScreen::LoadPicture(const char* name, int withVariant) {
  if (IsEmpty(name)) {
    return nullptr;
  }
  // Names reach here from level data: only plain base names become part of a path.
  if (!IsPlainFileName(name)) {
    PENGINE_WARNING("loading screen: picture name '%.64s' is not a plain file name", name);
    return nullptr;
  }
  const char* suffix = GetResolutionSuffix(LowResolutionPictures());
  char first[kPictureNameBytes], second[kPictureNameBytes];
  // The first name carries the suffix only where TakesVariant allows it; the second always does. A
  // plain "blank" that is not found is therefore tried again with the suffix, while a name that
  // already had it is not looked up twice.
  std::snprintf(first, sizeof first, "%s%s", name,
                TakesVariant(name, withVariant != 0) ? suffix : "");
  std::snprintf(second, sizeof second, "%s%s", name, suffix);

  PSettings* settings = GetSettings();
  // Memory debugging is off for both attempts and gets its earlier value back whether or not a
  // picture was found.
  const int memoryDebug = settings != nullptr ? settings->GetMemoryDebug() : 0;
  if (settings != nullptr) {
    settings->SetMemoryDebug(0);
  }
  tagITEXINFO* picture = FindOrLoad(first);
  if (picture == nullptr && std::strcmp(first, second) != 0) {
    picture = FindOrLoad(second);
  }
  if (settings != nullptr) {
    settings->SetMemoryDebug(memoryDebug);
  }

  if (picture == nullptr) {
    PENGINE_WARNING("loading screen: no picture '%s'", first);
  }
  return picture;
}

void PModuleLoadingScreen::LoadImage(const char* name, int withVariant) {
  // The layout follows the name alone, so it changes even when the picture then fails to load. The
  // match is case-sensitive and may be anywhere in the name.
  SetLoadingPictureLayout(!IsEmpty(name) && (std::strstr(name, "loading") != nullptr ||
                                             std::strstr(name, "logo") != nullptr));
  m_picture = LoadPicture(name, withVariant);
}

// With remove 0 the picture is only forgotten and stays cached for quick reuse. Otherwise it is
// released, but only if the cache held it.
void PModuleLoadingScreen::ReleaseImage(int remove) {
  tagITEXINFO* picture = m_picture;
  m_picture = nullptr;
  if (!remove || picture == nullptr) {
    return;
  }
  if (m_cache.Remove(picture) == 0) {
    return;
  }
  // A spinner slot may point at this very texture and must not keep it after the release.
  for (tagITEXINFO*& spinner : m_spinner) {
    if (spinner == picture) {
      spinner = nullptr;
    }
  }
  ReleaseTexture(picture);
}

// ---------------------------------------------------------------------------------------------
// Fades

void PModuleLoadingScreen::FadeIn(const char* name, const char* extra) {
  // A fade-out that is interrupted turns round at its current alpha instead of jumping to
  // transparent; from every other state the fade starts at 0.
  if (m_state != LOAD_FADE_OUT) {
    m_alpha = 0.0f;
  }
  if (m_state != LOAD_FADE_IN) {
    SetState(LOAD_FADE_IN, 0.0f);
  }
  CopyName(m_extra, extra);
  // Without a name the current picture simply fades in again.
  if (IsEmpty(name)) {
    return;
  }
  ReleaseImage(0);
  LoadImage(name, 1);
  if (std::strcmp(name, "blank") == 0 && m_title != nullptr) {
    LoadingScreenScene().SetText(m_title, "", "");
  }
}

void PModuleLoadingScreen::FadeOut(const char* name) {
  m_alpha = 255.0f;
  if (m_state != LOAD_FADE_OUT) {
    SetState(LOAD_FADE_OUT, 0.0f);
  }
  // Also stops the title and hint from being drawn, unless the picture named here turns the layout
  // on again.
  SetLoadingPictureLayout(false);
  if (!IsEmpty(name)) {
    LoadImage(name, 1);
  }
}

void PModuleLoadingScreen::ShowFull(const char* name, const char* extra) {
  // When the screen is already full, a call with an extra text changes nothing, not even the
  // stored extra.
  if (m_state == LOAD_FULL && !IsEmpty(extra)) {
    return;
  }
  CopyName(m_extra, extra);
  m_alpha = 255.0f;
  // Makes Draw open and present its own frame, so the picture is on screen when this returns.
  // Cleared afterwards, so that Update again draws into a frame its caller handles.
  m_presents = 1;
  if (!IsEmpty(name)) {
    LoadImage(name, 1);
  }
  Draw();
  m_presents = 0;
  SetState(LOAD_FULL, 0.0f);
}

void PModuleLoadingScreen::Update(float dt) {
  // A bad step (negative or not a number) would leave the fade stuck.
  if (!(dt > 0.0f)) {
    dt = 0.0f;
  }
  // After a long stall the fade advances by one limited step instead of finishing at once.
  if (dt > kMaxStep) {
    dt = kMaxStep;
  }
  // Alpha runs over 0..255, so a whole fade takes kFadeSeconds of summed steps.
  const float step = dt * 255.0f / kFadeSeconds;
  switch (m_state) {
    case LOAD_FADE_IN:
      m_alpha += step;
      if (m_alpha > 255.0f) {
        m_alpha = 255.0f;
      }
      Draw();
      if (m_alpha >= 255.0f) {
        SetState(LOAD_FULL, dt);
      } else {
        m_timeInState += dt;
      }
      break;
    case LOAD_FADE_OUT:
      // Drawn before alpha is lowered, the reverse of the fade-in, so the first fade-out frame is
      // still opaque.
      Draw();
      m_alpha -= step;
      // Without this cap a tiny step could leave alpha at, say, 254.8, which Draw still treats as
      // opaque. At 254 the background clear stops from the second frame on.
      if (m_alpha > 254.0f) {
        m_alpha = 254.0f;
      }
      // Exactly 0 does not end the fade; the state changes only when a step goes below it. The
      // texture itself stays cached.
      if (m_alpha < 0.0f) {
        m_alpha = 0.0f;
        m_picture = nullptr;
        SetState(LOAD_NONE, dt);
      } else {
        m_timeInState += dt;
      }
      break;
    case LOAD_FULL:
      Draw();
      m_timeInState += dt;
      break;
    default:
      m_timeInState += dt;
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void PModuleLoadingScreen::DrawPicture() {
  float w = 0, h = 0;
  ScreenSize(&w, &h);
  if (w <= 0.0f || h <= 0.0f) {
    return;
  }
  const PictureRect r = GetPictureRect(GetLoadingPictureLayout(), ScreenAspect());
  DrawScreenQuad(m_picture, 0.0f, 0.0f, w, h, r.u0, r.v0, r.u1, r.v1, WhiteWithAlpha(m_alpha));
}

void PModuleLoadingScreen::DrawTexts() {
  if (!m_textsVisible || !GetLoadingPictureLayout()) {
    return;
  }
  // Skips both texts while the text master is not ready; the picture is drawn regardless.
  if (!TextMaster().IsReady()) {
    return;
  }
  const uint32_t colour = WhiteWithAlpha(m_alpha);
  if (m_title != nullptr) {
    LoadingScreenScene().DrawText(m_title, m_camera, colour);
  }
  if (m_hint != nullptr) {
    LoadingScreenScene().DrawText(m_hint, m_camera, colour);
  }
}

void PModuleLoadingScreen::Draw() {
  // With m_presents 0 the caller must have begun the frame and must present it.
  if (m_presents) {
    BeginFrame(1);
    FontManager().ResetFontUsage();
  }
  if (m_cameraSetUp) {
    ICameraMaster& cameras = CameraMaster();
    ILoadingScreenScene& h = LoadingScreenScene();
    PCamera* previous = nullptr;
    if (m_camera != nullptr) {
      // Remembered so that the camera in use before is current again once the loading screen is
      // drawn.
      previous = cameras.GetCurrentCamera();
      cameras.SetCurrentCamera(m_camera);
      cameras.LookAtTarget(m_camera);
      cameras.OrthoNormalizeFrames(m_camera);
      // Opaque (alpha + 0.5 cut to an integer above 254): the picture hides the frame.
      if (m_alpha >= 254.5f) {
        cameras.ClearWithBackground(m_camera);
      }
      h.SetViewWindow(m_camera, 0.5f, 0.5f);
      h.BeginRender(m_camera);
    }
    DrawPicture();
    DrawTexts();
    // Counter-clockwise culling, also in GL: the texts may have changed it behind the cache.
    SetFaceCulling(2);
    ApplyFaceCulling(2);
    ApplyCachedDepth();
    ApplyCachedBlend();
    if (m_camera != nullptr) {
      h.EndRender(m_camera);
      cameras.SetCurrentCamera(previous);
    }
  }
  if (m_presents) {
    DrawScreenOverlays();
    PresentFrame();
  }
}

void PModuleLoadingScreen::DrawSpinner() {
  float w = 0, h = 0;
  ScreenSize(&w, &h);
  if (w <= 0.0f || h <= 0.0f) {
    return;
  }
  const float side = GetSpinnerSize(static_cast<int>(h), ApplicationAspect());
  // The quad is given by its top left corner: with side 128 on a 720-pixel-high screen that is
  // (16, 620), which puts the centre 80 from the left and 36 above the bottom.
  DrawScreenQuad(m_spinner[m_spinnerFrame], kSpinnerLeft - side * 0.5f,
                 h - kCornerBottom - side * 0.5f, side, side, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
}

// Advances and presents the spinner at most once per kSpinnerPeriod, so it can be called as often
// as wanted. The first call only notes the time.
void PModuleLoadingScreen::UpdateLoadingScreen() {
  if (m_state != LOAD_FULL) {
    return;
  }
  const double now = m_clock != nullptr ? m_clock() : SystemSeconds();
  if (!m_spinnerTimeNoted) {
    m_spinnerTimeNoted = true;
    m_lastSpinnerTime = now;
    return;
  }
  if (now - m_lastSpinnerTime <= kSpinnerPeriod) {
    return;
  }
  // Counted from this redraw, so after a long gap the spinner moves on by one picture and does not
  // catch up.
  m_lastSpinnerTime = now;
  Shell().PumpMessages();
  m_spinnerFrame = (m_spinnerFrame + 1) % kSpinnerPictures;
  BeginFrame(1);
  // The frame is already open here. Were m_presents left set, Draw would begin another one and
  // present it before the spinner was drawn.
  const int presents = m_presents;
  m_presents = 0;
  Draw();
  m_presents = presents;
  DrawSpinner();
  DrawScreenOverlays();
  PresentFrame();
}
