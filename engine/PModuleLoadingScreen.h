#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "engine/ILoadingScreen.h"

class P3DText;
class PAmbientLight;
class PCamera;
class PObject;
class PWorld;
struct tagITEXINFO;

// The full-screen picture over everything while levels load: fades in and out, a title and a
// hint text on top, and a spinner in the bottom-left corner while a long load runs. It draws
// through its own camera and world, so it works while no level exists. Main thread only.
class PModuleLoadingScreen : public ILoadingScreen {
 public:
  static constexpr int kSpinnerPictures = 19;
  // Seconds of a whole fade, the largest step Update takes and the spinner's redraw period.
  static constexpr float kFadeSeconds = 0.2f;
  static constexpr float kMaxStep = 0.05f;
  static constexpr double kSpinnerPeriod = 0.2;

  // "LOAD_FADE_IN" ... "LOAD_FULL"; "UNKNOWN" for any other value.
  static const char* GetStateName(int state);

  // The picture rectangle in texture coordinates. Layout pictures are a 960 x 540 picture in
  // the top-left corner of a 1024-texel texture, kept centred over a screen of the aspect ratio.
  struct PictureRect {
    float u0, v0, u1, v1;
  };
  static PictureRect GetPictureRect(bool layout, float aspectRatio);
  // The resolution suffix of a picture: "lo" (low resolution) or "hi".
  static const char* GetResolutionSuffix(bool lowResolution) { return lowResolution ? "lo" : "hi"; }
  // Whether LoadImage appends the suffix first: with variant, unless the name ends in a
  // decimal number or is "blank" or "white".
  static bool TakesVariant(const char* name, bool withVariant);
  // The spinner's side in pixels on a screen of that height and aspect ratio.
  static float GetSpinnerSize(int screenHeight, float aspectRatio);

  PModuleLoadingScreen();
  ~PModuleLoadingScreen() override;
  PModuleLoadingScreen(const PModuleLoadingScreen&) = delete;
  PModuleLoadingScreen& operator=(const PModuleLoadingScreen&) = delete;

  // Camera, texts, world and light, the picture "loading" and the spinner pictures.
  void Init();
  // The camera "loadingCamera" on its object "loadingCameraTrans", at (0, 0, 2) looking at
  // (0, 0, -10).
  void SetupCamera();
  // Makes the named picture current (null or missing: none).
  void LoadImage(const char* name, int withVariant);

  void FadeIn(const char* name, const char* extra) override;
  void FadeOut(const char* name) override;
  // The picture at once, one frame drawn and presented; then the frame is the application's.
  void ShowFull(const char* name, const char* extra);
  // Advances the fades by dt (at most kMaxStep) and draws.
  void Update(float dt);
  // The picture and the texts; begins and presents a frame of its own while presents is set.
  void Draw();
  // Drops the current picture; with remove it also leaves the cache and is released.
  void ReleaseImage(int remove);
  // A text key the resource master knows shows its text; anything else shows itself.
  void SetTitleText(const char* text);
  // Between the steps of long loads: at most every kSpinnerPeriod of the clock, a whole frame
  // with the next spinner picture (only while the screen is full).
  void UpdateLoadingScreen();
  // The loaders' progress texts are not shown.
  void SetLoadingText(const char* text);
  // Camera, world, light, every cached picture and both texts.
  void Release();

  int GetState() const override { return m_state; }
  float GetTimeInState() const override { return m_timeInState; }

  // What the splash sequence drives.
  float GetAlpha() const { return m_alpha; }
  void SetAlpha(float alpha) { m_alpha = alpha; }
  int GetPresents() const { return m_presents; }
  void SetPresents(int presents) { m_presents = presents; }
  bool HasCamera() const { return m_cameraSetUp; }
  PCamera* GetCamera() const { return m_camera; }
  PObject* GetCameraObject() const { return m_cameraObject; }
  tagITEXINFO* GetCurrentPicture() const { return m_picture; }

  int GetTextsVisible() const { return m_textsVisible; }
  void SetTextsVisible(int visible) { m_textsVisible = visible; }
  int GetSpinnerFrame() const { return m_spinnerFrame; }
  tagITEXINFO* GetSpinnerPicture(int index) const;
  int GetCachedPictureCount() const { return m_cache.GetCount(); }
  const char* GetExtraPicture() const { return m_extra; }
  PObject* GetTitleObject() const { return m_titleObject; }
  P3DText* GetTitleShape() const { return m_title; }
  P3DText* GetHintShape() const { return m_hint; }

  // The clock UpdateLoadingScreen reads, in seconds (null: the system clock).
  using ClockFn = double (*)();
  void SetClock(ClockFn clock);

 private:
  void DrawPicture();
  void DrawTexts();
  void DrawSpinner();
  void PlaceTitle();
  // Steps of LoadImage that leave the current picture and the layout flag alone.
  tagITEXINFO* LoadPicture(const char* name, int withVariant);
  tagITEXINFO* FindOrLoad(const char* name);
  void SetState(int state, float time);

  PCamera* m_camera = nullptr;
  PObject* m_cameraObject = nullptr;
  bool m_cameraSetUp = false;
  PWorld* m_world = nullptr;
  PAmbientLight* m_light = nullptr;
  tagITEXINFO* m_picture = nullptr;
  PBaseArray<tagITEXINFO> m_cache;
  PObject* m_titleObject = nullptr;
  P3DText* m_title = nullptr;
  PObject* m_hintObject = nullptr;
  P3DText* m_hint = nullptr;
  int m_textsVisible = 1;
  float m_alpha = 255.0f;
  int m_state = LOAD_NONE;
  float m_timeInState = 0.0f;
  int m_presents = 1;
  int m_spinnerFrame = 0;
  tagITEXINFO* m_spinner[kSpinnerPictures] = {};
  char m_extra[260] = {};
  ClockFn m_clock = nullptr;
  bool m_spinnerTimeNoted = false;
  double m_lastSpinnerTime = 0.0;
};

// The process-wide instance; the engine master's entry installs it as the state machines'
// loading screen.
PModuleLoadingScreen* GetLoadingScreen();
ILoadingScreen& ModuleLoadingScreenProvider();

// Whether the current picture is a composed loading or logo picture (then the texts show).
bool GetLoadingPictureLayout();
void SetLoadingPictureLayout(bool layout);
