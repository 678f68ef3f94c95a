#include "app/CGameApp.h"
#include "app/ProcessObjects.h"
#include "app/WinMain.h"

// A bad automated-run bound is refused before anything starts; then the process-wide objects
// come first and end after the entry has returned.
int main(int argc, char** argv) {
  int turns = 0;
  if (!CGameApp::ReadTurnVariable(&turns)) {
    return CGameApp::kBadTurnsStatus;
  }
  CreateProcessObjects();
  return GameMain(argc, argv);
}
