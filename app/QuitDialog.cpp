#include "app/QuitDialog.h"

#include "app/QuitFlag.h"
#include "engine/IResourceMaster.h"
#include "platform/os/OsGLWindow.h"
#include "platform/os/OsMessageBox.h"

namespace {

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
  const char* title = Localised("/global/quitDialog/title");
  const char* text = Localised("/global/quitDialog/text");
  QuitQuestionFn ask = g_ask != nullptr ? g_ask : &AskWithBox;
  if (ask(title, text) == 1) {
    RequestQuit();
  }
}
