/*
 * Keeps the state of the display settings dialog and lets a presenter drive it. OnInit loads the
 * controls from the settings record and has to run before a presenter shows them. Device and
 * full-screen choices go into the record at once, while resolution and antialiasing are stored
 * only in OnOK. A presenter is a function that returns the dialog's result; AskWithChoiceBox
 * serves when none is set. The combo items point at labels owned by the device list, so that list
 * must stay in place while the dialog is in use.
 */
#include "render/device/CDisplayDialog.h"

#include <cstdio>

#include "platform/os/OsMessageBox.h"
#include "render/device/DisplayDevices.h"

namespace {
constexpr const char* kCaption = "Display Configuration";
constexpr int kSamples[CDisplayDialog::kRadioCount] = {0, 2, 4, 8};

// The stand-in presentation: a box naming the selected device, mode, window kind and
// antialiasing, with a button for each choice; it comes back after each change until Start or
// Cancel. Without a display to show it on, the start goes on with the stored settings.
int AskWithChoiceBox(CDisplayDialog& dialog) {
  enum { kStart, kNextMode, kFullScreen, kAntialiasing, kNextDevice, kCancel };
  for (;;) {
    const CDisplayDialog::SCombo& devices = dialog.GetDeviceBox();
    const CDisplayDialog::SCombo& modes = dialog.GetModeBox();
    int radio = 0;
    for (int i = 0; i < CDisplayDialog::kRadioCount; ++i) {
      if (dialog.IsRadioChecked(i)) {
        radio = i;
      }
    }
    char text[512];
    std::snprintf(text, sizeof text, "Display: %s\nResolution: %s\n%s, antialiasing %s",
                  devices.selection >= 0 ? devices.items[devices.selection] : "none",
                  modes.selection >= 0 ? modes.items[modes.selection] : "none",
                  dialog.IsFullScreenChecked() ? "Full screen" : "In a window",
                  kSamples[radio] != 0 ? (kSamples[radio] == 2   ? "2x"
                                          : kSamples[radio] == 4 ? "4x"
                                                                 : "8x")
                                       : "off");
    const char* labels[] = {"Start",
                            "Next resolution",
                            dialog.IsFullScreenChecked() ? "In a window" : "Full screen",
                            "Antialiasing",
                            "Next display",
                            "Cancel"};
    const bool severalDevices = devices.count > 1;
    const char* shown[6];
    // Maps a button's position back to its choice. With a single display the "Next display" button
    // is left out, so position 4 holds kCancel, which is 5.
    int ids[6], count = 0;
    for (int i = 0; i < 6; ++i) {
      if (i == kNextDevice && !severalDevices) {
        continue;
      }
      ids[count] = i;
      shown[count++] = labels[i];
    }
    const int pressed = OsChoiceBox(dialog.GetCaption(), text, shown, count);
    if (pressed < 0) {
      std::fprintf(stderr, "%s: no display to show it on; starting with the stored settings\n",
                   dialog.GetCaption());
      return dialog.OnOK();
    }
    switch (ids[pressed]) {
      case kStart:
        return dialog.OnOK();
      case kNextMode:
        // The test also keeps the modulo from dividing by zero. With 5 modes, selection 4 goes on
        // to (4 + 1) % 5 = 0.
        if (modes.count > 0) {
          dialog.SelectMode((modes.selection + 1) % modes.count);
        }
        break;
      case kFullScreen:
        dialog.OnFullScreenClicked(!dialog.IsFullScreenChecked());
        break;
      case kAntialiasing:
        dialog.CheckRadio((radio + 1) % CDisplayDialog::kRadioCount);
        break;
      case kNextDevice:
        // This button is shown only for two or more devices, so the count cannot be 0 here.
        dialog.OnDeviceSelected((devices.selection + 1) % devices.count);
        break;
      default:
        return dialog.OnCancel();
    }
  }
}

DisplayDialogPresenter g_presenter = nullptr;
}  // namespace

void SetDisplayDialogPresenter(DisplayDialogPresenter presenter) { g_presenter = presenter; }
// Setting a null presenter brings the built-in box back.
DisplayDialogPresenter GetDisplayDialogPresenter() {
  return g_presenter != nullptr ? g_presenter : &AskWithChoiceBox;
}

bool CDisplayDialog::IsControlEnabled(int id) {
  return id != IDC_TRIPLEBUFFER && id != IDC_VSYNC && id != IDC_ANISOTROPY;
}

void CDisplayDialog::OnInit() {
  std::snprintf(m_caption, sizeof m_caption, "%s - %s", g_RenderApp.appTitle, kCaption);
  EnumerateDisplays();
  m_device = SCombo{};
  // A device's position in the box doubles as its index for GetDisplayDevice, so the items must
  // keep the order of the list.
  for (tagDD* d = GetDisplayDevice(0); d != nullptr && m_device.count < kMaxItems; d = d->next) {
    m_device.items[m_device.count++] = d->label;
  }
  if (m_device.count > 0) {
    if (m_settings->device >= m_device.count) {
      m_settings->device = m_device.count - 1;
    }
    // A negative index shows the first device but, unlike one that is too large, is not corrected
    // in the record.
    m_device.selection = m_settings->device < 0 ? 0 : m_settings->device;
  }
  m_device.enabled = m_device.count > 1;
  FillModes();
  m_fullScreen = m_settings->fullScreen != 0;
  for (int i = 0; i < kRadioCount; ++i) {
    // A stored count other than 0, 2, 4 or 8 leaves all four buttons clear; unless one is checked
    // later, OnOK then keeps that count.
    m_radio[i] = m_settings->aaSamples == kSamples[i];
  }
}

void CDisplayDialog::FillModes() {
  m_mode = SCombo{};
  const tagDD* d = GetDisplayDevice(m_device.selection);
  for (tagDM* m = d != nullptr ? d->modes.GetHead() : nullptr;
       m != nullptr && m_mode.count < kMaxItems; m = m->next) {
    // The first mode of the stored size wins, so among entries that differ only in depth or
    // refresh rate the earliest is selected. Without a match the first mode of the list is taken
    // below.
    if (m_mode.selection < 0 && m->mode.width == m_settings->width &&
        m->mode.height == m_settings->height) {
      m_mode.selection = m_mode.count;
    }
    m_mode.items[m_mode.count++] = m->label;
  }
  if (m_mode.selection < 0 && m_mode.count > 0) {
    m_mode.selection = 0;
  }
}

void CDisplayDialog::OnDeviceSelected(int index) {
  if (index < 0 || index >= m_device.count) {
    return;
  }
  m_device.selection = index;
  m_settings->device = index;
  // The modes belong to the device, so the box is rebuilt. FillModes selects by the stored size,
  // not by the previous position in the box.
  FillModes();
}

void CDisplayDialog::OnFullScreenClicked(bool checked) {
  m_fullScreen = checked;
  m_settings->fullScreen = checked ? 1 : 0;
  FillModes();
}

void CDisplayDialog::CheckRadio(int index) {
  if (index < 0 || index >= kRadioCount) {
    return;
  }
  for (int i = 0; i < kRadioCount; ++i) {
    m_radio[i] = i == index;
  }
}

int CDisplayDialog::OnOK() {
  m_settings->mode = m_mode.selection;
  tagDD* d = GetDisplayDevice(m_device.selection);
  // When no mode is found, size, depth and refresh rate keep their stored values and the screen is
  // left as it is; the antialiasing choice is still taken.
  if (const tagDM* m = GetDisplayMode(d, m_settings->mode)) {
    m_settings->width = m->mode.width;
    m_settings->height = m->mode.height;
    m_settings->bitsPerPixel = m->mode.bitsPerPixel;
    m_settings->refreshRate = m->mode.refreshRate;
    if (m_settings->fullScreen) {
      ChangeDisplayMode(d, m);
    }
  }
  for (int i = 0; i < kRadioCount; ++i) {
    if (m_radio[i]) {
      m_settings->aaSamples = kSamples[i];
      break;
    }
  }
  return m_result = 1;
}
