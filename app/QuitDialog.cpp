#include "app/QuitDialog.h"

#include <cstring>

#include "app/QuitFlag.h"
#include "engine/IResourceMaster.h"
#include "engine/PDNode.h"
#include "platform/os/OsGLWindow.h"
#include "platform/os/OsMessageBox.h"
#include "ui/menu/PMenuDialogs.h"
#include "ui/menu/PMenuHelper.h"

namespace {

constexpr const char* kTitleKey = "/global/quitDialog/title";
constexpr const char* kTextKey = "/global/quitDialog/text";

// The in-game question's answers: yes sets the quit flag; no leaves the menus as they were
// (the dialog returns to the menu it was asked over).
class QuitAnswer : public PDNode {
 public:
  void EventIn(const char* name, PDNode*) override {
    if (name != nullptr && std::strcmp(name, "quit_confirm") == 0) {
      RequestQuit();
    }
  }
};

// The question the menus ask, over whatever the level shows: true when it is shown (or
// already is); false when the level has no dialog to ask it with.
bool AskInGame() {
  PMenuHelper* helper = GetLevelMenuHelper();
  if (helper == nullptr || helper->GetHintMenu().IsDialogInitialized() == 0) {
    return false;
  }
  if (helper->IsHintMenuActive() != 0) {
    return true;
  }
  static QuitAnswer answer;
  return helper->ShowDialogMenu(kTitleKey, kTextKey, &answer, "quit_confirm", "quit_cancel",
                                helper->GetCurrentMenu(), "/global/menu_hint/ok",
                                "/global/menu_hint/yes", "/global/menu_hint/no") != 0;
}

int AskWithBox(const char* caption, const char* text) {
  return OsMessageBox(OsBoxKind::Question, caption, text, OsGLWindowHandle());
}

QuitQuestionFn g_ask = nullptr;

// The localised text; the key itself when the texts do not have it.
const char* Localised(const char* key) {
  const char* text = ResourceMaster().GetText(key, 1);
  return text != nullptr && text[0] != 0 ? text : key;
}

}  // namespace

void SetQuitQuestion(QuitQuestionFn ask) { g_ask = ask; }

void ShowQuitDialog() {
  if (g_ask == nullptr && AskInGame()) {
    return;
  }
  const char* title = Localised(kTitleKey);
  const char* text = Localised(kTextKey);
  QuitQuestionFn ask = g_ask != nullptr ? g_ask : &AskWithBox;
  if (ask(title, text) == 1) {
    RequestQuit();
  }
}
