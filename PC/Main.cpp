#include "PC/App/ProcessObjects.h"
#include "PC/App/WinMain.h"

// The process-wide objects come first and end after the entry has returned.
int main(int argc, char** argv) {
  CreateProcessObjects();
  return GameMain(argc, argv);
}
