#include "PC/App/CGameApp.h"
#include "PC/App/ProcessObjects.h"
#include "PC/App/WinMain.h"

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
