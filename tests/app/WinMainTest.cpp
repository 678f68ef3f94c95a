#include "app/WinMain.h"

#include "AppTestFixture.h"

#include <algorithm>
#include <cstring>

#include "app/DisplaySettings.h"
#include "app/FWWindow.h"
#include "app/QuitDialog.h"
#include "app/QuitFlag.h"
#include "core/crash/CrashHandler.h"
#include "core/PSystem.h"
#include "engine/IAudioMaster.h"
#include "platform/os/OsMessagePump.h"
#include "platform/os/OsSingleInstance.h"
#include "platform/os/OsWindowMessages.h"
#include "render/device/CDisplayDialog.h"

namespace {

using Calls = std::vector<std::string>;

class WinMainTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Windowed and small; the fake primary monitor's nearest mode is 640 x 480.
    StoreNumber("AppCfg.bFullScreen", 0);
    StoreNumber("AppCfg.dwViewXSize", 640);
    StoreNumber("AppCfg.dwViewYSize", 480);
    StoreNumber("AppCfg.dwAASamples", 0);
    std::snprintf(app_.GetStartupInfo().title, sizeof app_.GetStartupInfo().title, "Korvanta");
    std::snprintf(app_.GetStartupInfo().argumentFile, sizeof app_.GetStartupInfo().argumentFile,
                  "fwArgs.txt");
    std::snprintf(app_.GetStartupInfo().argumentFolder, sizeof app_.GetStartupInfo().argumentFolder,
                  "%s", dir_.c_str());
    g_quitAnswer = 0;
    g_questions = 0;
  }

  int Run(std::string commandLine = "") {
    WinMain(nullptr, nullptr, commandLine.data(), 1);
    return GetExitStatus();
  }

  // The window layer's calls without the size and activation messages the window system sends
  // on its own.
  Calls Main() const {
    Calls out;
    for (const auto& c : app_.calls) {
      if (c.rfind("OnResize", 0) != 0 && c.rfind("OnActivate", 0) != 0) {
        out.push_back(c);
      }
    }
    return out;
  }

  static int Ask(const char*, const char*) {
    ++g_questions;
    return g_quitAnswer;
  }

  RecordingApp app_;
  static inline int g_quitAnswer = 0;
  static inline int g_questions = 0;
};

TEST_F(WinMainTest, TurnsPumpUpdateAndRenderUntilTheApplicationStops) {
  ASSERT_EQ(FWApplication::GetApplication(), &app_);
  app_.idleTurns = 3;
  EXPECT_EQ(Run("-local"), 0);
  // The third OnIdle stops the application: no render that turn; the next update turn shuts
  // it down and destroys the window, whose quit message ends the loop.
  EXPECT_EQ(Main(),
            (Calls{"OnInit", "OnIdle", "OnFrame", "OnIdle", "OnFrame", "OnIdle", "OnShutdown"}));
  EXPECT_EQ(app_.arguments, (Calls{"-local"}));
  EXPECT_EQ(app_.GetDisplayMode().width, 640);
  EXPECT_EQ(app_.GetDisplayMode().height, 480);
  EXPECT_EQ(app_.GetDisplayMode().fullScreen, 0);
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_EQ(FWWin32GLWindow::GetWindow(), nullptr);
  // The display settings went back to the registry.
  const std::string text = ReadText(RegistryFile());
  EXPECT_NE(text.find("AppCfg.dwViewXSize=dword:640"), std::string::npos) << text;
}

TEST_F(WinMainTest, FailedInitEndsWithoutShutdownAndANonZeroStatus) {
  app_.initResult = false;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Main(), (Calls{"OnInit"}));
}

TEST_F(WinMainTest, TheCrashHandlerIsInstalledFirstAndRemovedAtTheEnd) {
  struct sigaction before {};
  sigaction(SIGSEGV, nullptr, &before);
  app_.idleTurns = 1;
  Run();
  EXPECT_TRUE(app_.crashHandlerAtInit);
  EXPECT_FALSE(IsCrashHandlerInstalled());
  struct sigaction after {};
  sigaction(SIGSEGV, nullptr, &after);
  EXPECT_EQ(after.sa_sigaction, before.sa_sigaction) << "the previous handler is back";
}

TEST_F(WinMainTest, ArgumentFileReplacesTheCommandLineButBothSetTheWindowOptions) {
  WriteFile("fwArgs.txt", "-local\n\"-package x\"\n-config\n");
  StoreNumber("AppCfg.dwViewXSize", 0);
  static int shown;
  shown = 0;
  SetDisplayDialogPresenter([](CDisplayDialog& dialog) {
    ++shown;
    return dialog.OnOK();
  });
  app_.idleTurns = 1;
  EXPECT_EQ(Run("-rx640 -dipsw40000000"), 0);
  EXPECT_EQ(app_.arguments, (Calls{"-local", "-package x", "-config"}));
  EXPECT_EQ(shown, 1);                                    // "-config" from the file
  EXPECT_EQ(GetDisplaySettings().switches, 0x40000000u);  // "-dipsw" from the command line
  EXPECT_EQ(GetDisplaySettings().configure, 0);
  // No stored width: the low-resolution bit's 640 x 480.
  EXPECT_EQ(app_.GetDisplayMode().width, 640);
  EXPECT_EQ(app_.GetDisplayMode().height, 480);

  // "-noconfig" on the command line wins over the file's "-config".
  ResetQuitRequest();
  OsClearPostedMessages();
  app_.calls.clear();
  app_.arguments.clear();
  app_.idles = 0;
  EXPECT_EQ(Run("-noconfig"), 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Main().front(), "OnInit");
}

TEST_F(WinMainTest, CancelledConfigurationEndsAtOnceAndIsNotAskedAgain) {
  static std::string caption;
  SetDisplayDialogPresenter([](CDisplayDialog& dialog) {
    caption = dialog.GetCaption();
    return dialog.OnCancel();
  });
  EXPECT_EQ(Run("-CONFIG"), 0);
  EXPECT_TRUE(app_.calls.empty());
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_EQ(caption, "Korvanta - Display Configuration");
  // A stored request from an earlier "-config" does not keep every later start from running.
  const std::string text = ReadText(RegistryFile());
  EXPECT_NE(text.find("AppCfg.bConfigure=dword:0"), std::string::npos) << text;
}

TEST_F(WinMainTest, ASecondInstanceAsksTheFirstToComeForwardAndEnds) {
  ASSERT_EQ(OsAcquireSingleInstance("Korvanta"), OsInstanceState::First);  // the running game
  EXPECT_EQ(Run("-local"), 0);
  EXPECT_TRUE(app_.calls.empty());
  EXPECT_TRUE(OsTakeActivationRequest());
  // It read no settings, so it writes none back.
  const std::string text = ReadText(RegistryFile());
  EXPECT_EQ(text.find("AppCfg.dwMonitor"), std::string::npos) << text;
}

TEST_F(WinMainTest, CloseAsksTheQuitQuestionAndYesEndsAfterThatTurn) {
  SetQuitQuestion(&Ask);
  app_.idleTurns = 6;
  app_.onFrame = [](RecordingApp& app) {
    if (app.frames == 1) {
      g_quitAnswer = 0;
      OsPostMessage(OS_WM_CLOSE, 0, 0);
    }
    if (app.frames == 2) {
      EXPECT_FALSE(IsQuitRequested());  // "no" keeps the game running
      g_quitAnswer = 1;
      OsPostMessage(OS_WM_CLOSE, 0, 0);
    }
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(g_questions, 2);
  // The turn whose messages set the quit flag still updates and renders.
  EXPECT_EQ(app_.frames, 3);
  EXPECT_EQ(Main(), (Calls{"OnInit", "OnIdle", "OnFrame", "OnIdle", "OnFrame", "OnIdle", "OnFrame",
                           "OnShutdown"}));
}

TEST_F(WinMainTest, WindowMessagesReachTheApplication) {
  static int videoEvents;
  videoEvents = 0;
  struct Audio : PNullAudioMaster {
    void SoundMute() override { ++mutes; }
    void SoundUnMute() override { ++unmutes; }
    int mutes = 0, unmutes = 0;
  } audio;
  InstallAudioMaster(&audio);
  FWSetVideoEventHandler([](uintptr_t, intptr_t lParam) { videoEvents += int(lParam); });
  app_.idleTurns = 3;
  app_.onFrame = [](RecordingApp& app) {
    if (app.frames != 1) {
      return;
    }
    app.calls.push_back("mark");
    OsPostMessage(OS_WM_SIZE, OS_SIZE_MINIMIZED, 0);
    OsPostMessage(OS_WM_SIZE, OS_SIZE_RESTORED, OsMakeSizeParam(800, 600));
    OsPostMessage(OS_WM_ACTIVATE, 2, 0);
    OsPostMessage(OS_WM_ACTIVATE, 0, 0);
    OsPostMessage(kFWMessageVideoEvent, 0, 5);
    OsPostMessage(OS_WM_QUIT, 0, 0);
  };
  EXPECT_EQ(Run(), 0);
  InstallAudioMaster(nullptr);
  FWSetVideoEventHandler(nullptr);
  const auto mark = std::find(app_.calls.begin(), app_.calls.end(), "mark");
  ASSERT_NE(mark, app_.calls.end());
  Calls after(mark + 1, app_.calls.end());
  // Minimising mutes and never reports 0 x 0; the click activation is not passed on; the quit
  // message ends the loop after this turn.
  EXPECT_EQ(after,
            (Calls{"OnResize(800x600)", "OnActivate(0)", "OnIdle", "OnFrame", "OnShutdown"}));
  EXPECT_EQ(audio.mutes, 1);
  EXPECT_EQ(audio.unmutes, 1);
  EXPECT_EQ(videoEvents, 5);
  EXPECT_EQ(app_.GetDisplayMode().width, 800);
}

TEST_F(WinMainTest, AQuitMessageInAnyPumpSetsTheQuitFlag) {
  // The splash sequence and the progress display pump through the system services.
  OsSetMessagePump(&FWPumpMessages);
  OsPostMessage(OS_WM_PAINT, 0, 0);
  OsPostQuitMessage(0);
  PumpMessages();
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_FALSE(OsHasMessage());
  OsSetMessagePump(nullptr);
}

TEST_F(WinMainTest, CommandLineFromTheProcessArguments) {
  char a0[] = "korvanta", a1[] = "-local", a2[] = "two words", a3[] = "", a4[] = "-rx\t1";
  char* argv[] = {a0, a1, a2, a3, a4, nullptr};
  const std::string line = JoinCommandLine(5, argv);
  EXPECT_EQ(line, "-local \"two words\" \"\" \"-rx\t1\"");
  std::string copy = line;
  SArgumentList list = SplitCommandLine(copy.data());
  ASSERT_EQ(list.argc, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(list.argv[i], argv[i + 1]);
  }
  FreeArgumentList(list);
}

}  // namespace
