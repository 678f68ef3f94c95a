#pragma once

// The stated limits of the counts that content files give: an integer attribute of one of
// these names sizes a loop or an allocation when its node is read, so the readers (XML node
// files and node records) hold it to 0..most and log the file and the attribute. The classes
// that own a count take their constant from here.

struct PContentCountLimit {
  const char* attribute;
  int most;
};

inline constexpr PContentCountLimit kContentCountLimits[] = {
    {"CharCount", 1024},      // characters of a shared character pool
    {"NumXTiles", 256},       // columns of a tile animator's sheet
    {"NumYTiles", 256},       // rows of a tile animator's sheet
    {"ParticleCount", 8192},  // particles of one emitter
    {"SampleSize", 8192},     // samples of a debug graph
    {"SizeX", 256},           // columns of a grid scroller
    {"SizeY", 256},           // rows of a grid scroller
    {"TextureCount", 256},    // textures of an emitter's animated texture run
};

// The limit for the attribute, 0 when its name states none.
constexpr int ContentCountLimit(const char* attribute) {
  for (const PContentCountLimit& limit : kContentCountLimits) {
    const char* a = limit.attribute;
    const char* b = attribute;
    while (*a != '\0' && *a == *b) {
      ++a;
      ++b;
    }
    if (*a == '\0' && *b == '\0') {
      return limit.most;
    }
  }
  return 0;
}

class PNode;

// The value held to 0..most (most > 0); a value outside is logged as an error naming the file,
// the attribute and the node, and the bound it was given instead.
int BoundContentCount(const char* file, const PNode* node, const char* attribute, int value,
                      int most);
