#include "scene/world/PLevelContents.h"

void PLevelContents::Reset() {}

PLevelContents& GetLevelContents() {
  static PLevelContents contents;
  return contents;
}
