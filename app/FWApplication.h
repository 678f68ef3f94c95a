#pragma once

// The framework kit's application: the one object of the process that the window layer
// (FWWindow.h) drives. The game's application object derives from FWGLApplication.

// The display-mode record of the kit: what the window got.
struct FWDisplayMode {
  int width = 0;
  int height = 0;
  int fullScreen = 0;
  int samples = 0;  // antialiasing sample count of the window's format
};

// The start-up record: the window title and the name of the argument file beside the
// executable (see FWWin32GLWindow).
struct FWStartupInfo {
  char title[128] = "";
  char argumentFile[64] = "";
  // Folder of the argument file; empty: the executable's folder.
  char argumentFolder[260] = "";
};

class FWApplication {
 public:
  // The first application constructed is the process's one (GetApplication).
  FWApplication();
  virtual ~FWApplication();
  FWApplication(const FWApplication&) = delete;
  FWApplication& operator=(const FWApplication&) = delete;

  // The window layer's calls, in this slot order.
  // Window creation: the argument list of the argument file, else of the command line. True
  // when the application can run.
  virtual bool OnInit(int argc, char** argv);
  // The window layer's shutdown (only after a successful OnInit).
  virtual void OnShutdown();
  // Every update turn after the kit's input devices were updated; the answer is the new
  // running flag.
  virtual bool OnIdle();
  // The window was activated (true) or deactivated (false).
  virtual void OnActivate(bool active);
  // Every render turn, with the window's context current.
  virtual void OnFrame();
  // The client area changed size (never to 0 x 0: a minimised window keeps its size).
  virtual void OnResize(const FWDisplayMode& mode);
  // Per-frame hook: the first step of the application's OnFrame.
  virtual void OnFrameHook();

  // The process's application, or null.
  static FWApplication* GetApplication();

  FWDisplayMode& GetDisplayMode() { return m_displayMode; }
  const FWDisplayMode& GetDisplayMode() const { return m_displayMode; }
  FWStartupInfo& GetStartupInfo() { return m_startupInfo; }
  const FWStartupInfo& GetStartupInfo() const { return m_startupInfo; }

  // Kept by the window layer from its size messages.
  bool IsMinimized() const { return m_minimized; }
  void SetMinimized(bool minimized) { m_minimized = minimized; }

 protected:
  FWDisplayMode m_displayMode;
  FWStartupInfo m_startupInfo;

 private:
  bool m_minimized = false;
};

// The kit's OpenGL application: keeps the GL viewport on the client area.
class FWGLApplication : public FWApplication {
 public:
  // Sets the viewport to the window; true.
  bool OnInit(int argc, char** argv) override;
  void OnShutdown() override;
  // Viewport and scissor to the new client size; the display-mode record takes it.
  void OnResize(const FWDisplayMode& mode) override;
};
