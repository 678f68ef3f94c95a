#pragma once
#include "render/device/RenderShell.h"

// The "Display Configuration" dialog (resource 1000) as a model of its controls: the device
// and mode combo boxes, "Full Screen", the disabled "Triple Buffering", "VBlank Sync" and
// "Anisotropy" boxes and the "Antialiasing" radio group. A presenter draws it and feeds the
// user's actions in; the dialog works on a display settings record.
class CDisplayDialog {
 public:
  enum : int {
    IDD_DISPLAY = 1000,
    IDC_FULLSCREEN = 1001,
    IDC_VSYNC = 1002,
    IDC_TRIPLEBUFFER = 1003,
    IDC_ANISOTROPY = 1007,
    IDC_DEVICE = 1021,
    IDC_MODE = 1023,
    IDC_AA_NONE = 1205,
    IDC_AA_2 = 1206,
    IDC_AA_4 = 1207,
    IDC_AA_8 = 1208,
  };
  static constexpr int kMaxItems = 64;
  static constexpr int kRadioCount = 4;

  struct SCombo {
    int count = 0;
    const char* items[kMaxItems] = {};  // labels owned by the device list
    int selection = -1;
    bool enabled = true;
  };

  explicit CDisplayDialog(DisplaySettings* settings) : m_settings(settings) {}

  // Fills the controls from the settings: caption, device labels and selection (an index at or
  // beyond the last device selects the last one and is stored back; the box is disabled for a
  // single device), the modes of that device, "Full Screen" and the antialiasing radio.
  void OnInit();
  // The device box's selection was accepted: stores the device index and refills the modes.
  void OnDeviceSelected(int index);
  // "Full Screen" was clicked: stores the flag and refills the modes.
  void OnFullScreenClicked(bool checked);
  void SelectMode(int index) { m_mode.selection = index; }
  // Checks one antialiasing radio button (0 to 3) and clears the others.
  void CheckRadio(int index);
  // Takes the selected mode (applied at once in full screen) and the antialiasing samples of
  // the first checked radio button; the dialog ends with 1.
  int OnOK();
  // The dialog ends with 0.
  int OnCancel() { return m_result = 0; }

  const char* GetCaption() const { return m_caption; }
  const SCombo& GetDeviceBox() const { return m_device; }
  const SCombo& GetModeBox() const { return m_mode; }
  bool IsFullScreenChecked() const { return m_fullScreen; }
  bool IsRadioChecked(int index) const {
    return index >= 0 && index < kRadioCount && m_radio[index];
  }
  // "Triple Buffering", "VBlank Sync" and "Anisotropy" stay disabled.
  static bool IsControlEnabled(int id);
  int GetResult() const { return m_result; }
  DisplaySettings* GetSettings() const { return m_settings; }

 private:
  void FillModes();

  DisplaySettings* m_settings;
  char m_caption[256] = "";
  SCombo m_device;
  SCombo m_mode;
  bool m_fullScreen = false;
  bool m_radio[kRadioCount] = {};
  int m_result = -1;
};

// Shows the dialog and drives it until OK or Cancel; returns the dialog's result. Without a
// presenter of the menu system, RunDisplayDialog asks with a question box whether to keep the
// settings as selected.
using DisplayDialogPresenter = int (*)(CDisplayDialog& dialog);
void SetDisplayDialogPresenter(DisplayDialogPresenter presenter);
DisplayDialogPresenter GetDisplayDialogPresenter();
