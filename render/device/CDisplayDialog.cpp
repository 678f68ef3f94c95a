#include "render/device/CDisplayDialog.h"

#include <cstdio>

#include "platform/os/OsMessageBox.h"
#include "render/device/DisplayDevices.h"

namespace {
constexpr const char* kCaption = "Display Configuration";
constexpr int kSamples[CDisplayDialog::kRadioCount] = {0, 2, 4, 8};

// The stand-in presentation: one question box naming the selected device and mode.
int AskWithMessageBox(CDisplayDialog& dialog) {
  const CDisplayDialog::SCombo& devices = dialog.GetDeviceBox();
  const CDisplayDialog::SCombo& modes = dialog.GetModeBox();
  int samples = 0;
  for (int i = 0; i < CDisplayDialog::kRadioCount; ++i) {
    if (dialog.IsRadioChecked(i)) {
      samples = kSamples[i];
    }
  }
  char text[512];
  std::snprintf(text, sizeof text, "%s\n%s, %s, antialiasing %s%d\n\nStart with these settings?",
                devices.selection >= 0 ? devices.items[devices.selection] : "",
                modes.selection >= 0 ? modes.items[modes.selection] : "",
                dialog.IsFullScreenChecked() ? "full screen" : "window", samples ? "x " : "",
                samples);
  return OsMessageBox(OsBoxKind::Question, dialog.GetCaption(), text) == 1 ? dialog.OnOK()
                                                                           : dialog.OnCancel();
}

DisplayDialogPresenter g_presenter = nullptr;
}  // namespace

void SetDisplayDialogPresenter(DisplayDialogPresenter presenter) { g_presenter = presenter; }
DisplayDialogPresenter GetDisplayDialogPresenter() {
  return g_presenter != nullptr ? g_presenter : &AskWithMessageBox;
}

bool CDisplayDialog::IsControlEnabled(int id) {
  return id != IDC_TRIPLEBUFFER && id != IDC_VSYNC && id != IDC_ANISOTROPY;
}

void CDisplayDialog::OnInit() {
  std::snprintf(m_caption, sizeof m_caption, "%s - %s", g_RenderApp.appTitle, kCaption);
  EnumerateDisplays();
  m_device = SCombo{};
  for (tagDD* d = GetDisplayDevice(0); d != nullptr && m_device.count < kMaxItems; d = d->next) {
    m_device.items[m_device.count++] = d->label;
  }
  if (m_device.count > 0) {
    if (m_settings->device >= m_device.count) {
      m_settings->device = m_device.count - 1;
    }
    m_device.selection = m_settings->device < 0 ? 0 : m_settings->device;
  }
  m_device.enabled = m_device.count > 1;
  FillModes();
  m_fullScreen = m_settings->fullScreen != 0;
  for (int i = 0; i < kRadioCount; ++i) {
    m_radio[i] = m_settings->aaSamples == kSamples[i];
  }
}

void CDisplayDialog::FillModes() {
  m_mode = SCombo{};
  const tagDD* d = GetDisplayDevice(m_device.selection);
  for (tagDM* m = d != nullptr ? d->modes.GetHead() : nullptr;
       m != nullptr && m_mode.count < kMaxItems; m = m->next) {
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
