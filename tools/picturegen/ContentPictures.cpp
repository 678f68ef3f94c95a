/*
 * Draws the textures of the bundled content in code and saves them as PNG files. ContentPictures
 * lists each picture with its name, pixel size, scale, painter and frame number;
 * WriteContentPictures walks that list, and WritePicture runs the painter on a canvas and copies
 * the result into an image. Painters use design units, so one painter serves both the 1024 and the
 * 512 pixel size of a screen. They paint from back to front, so moving a call changes what covers
 * what.
 */
#include "tools/picturegen/ContentPictures.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "render/device/CPNGImage.h"
#include "tools/picturegen/PictureCanvas.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr int kSpinnerFrames = 19;

// A fixed sequence, so every build draws the same pictures.
class CSequence {
 public:
  explicit CSequence(uint32_t seed) : m_state(seed) {}
  float Next(float lo, float hi) {
    // The unsigned product wraps at 32 bits, which is part of the generator. The upper 24 bits fit
    // a float exactly and give a share from 0 to just under 1. Each draw moves the state, so
    // adding or removing one changes everything drawn after it from the same sequence.
    m_state = m_state * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(m_state >> 8) / float(1u << 24);
  }

 private:
  uint32_t m_state;
};

const SColour kNight{0.04f, 0.05f, 0.16f, 1.0f};
const SColour kDusk{0.93f, 0.45f, 0.22f, 1.0f};
const SColour kSun{1.0f, 0.80f, 0.45f, 1.0f};
const SColour kFarCity{0.30f, 0.17f, 0.30f, 1.0f};
const SColour kNearCity{0.09f, 0.06f, 0.12f, 1.0f};
const SColour kWindow{1.0f, 0.82f, 0.45f, 0.9f};
const SColour kSteel{0.16f, 0.12f, 0.18f, 1.0f};
const SColour kGround{0.05f, 0.04f, 0.07f, 1.0f};
const SColour kOrange{0.95f, 0.55f, 0.15f, 1.0f};

// A row of buildings standing on base, covering the design width and beyond.
void PaintSkyline(CPictureCanvas& c, CSequence& seq, float base, float minWidth, float maxWidth,
                  float minHeight, float maxHeight, const SColour& colour, bool windows) {
  for (float x = -20.0f; x < 1044.0f;) {
    const float w = seq.Next(minWidth, maxWidth);
    const float h = seq.Next(minHeight, maxHeight);
    // The wall stops 4 units short of the next building, leaving a gap. It runs down to 1024, far
    // below base, so the caller has to paint the ground afterwards. The widths must be positive
    // for the outer loop to end.
    c.FillRect(x, base - h, x + w - 4.0f, 1024.0f, colour);
    if (windows) {
      for (float wy = base - h + 12.0f; wy < base - 10.0f; wy += 18.0f) {
        // The limit keeps the 6 unit wide windows inside the wall: a building 60 wide gets columns
        // at 8, 22 and 36.
        for (float wx = x + 8.0f; wx < x + w - 14.0f; wx += 14.0f) {
          // Each window place takes a draw whether it is lit or not; about three in ten are lit.
          if (seq.Next(0.0f, 1.0f) < 0.3f) {
            c.FillRect(wx, wy, wx + 6.0f, wy + 9.0f, kWindow);
          }
        }
      }
    }
    x += w;
  }
}

void PaintStars(CPictureCanvas& c, CSequence& seq, int count, float y0, float y1) {
  for (int i = 0; i < count; ++i) {
    const float r = seq.Next(0.8f, 2.0f);
    c.FillEllipse(seq.Next(0.0f, 1024.0f), seq.Next(y0, y1), r, r,
                  {1.0f, 1.0f, 1.0f, seq.Next(0.4f, 0.9f)});
  }
}

// Dusk over a city; a crane swings its ball into a tower that topples in a cloud of dust.
// The loading screen wraps the texture: on screens narrower than 16:9 the rows at its bottom
// show above the view, so they continue the night sky.
void PaintLoading(CPictureCanvas& c, int) {
  CSequence seq(20130420u);
  c.VerticalGradient(0.0f, 475.0f, kNight, kDusk);
  PaintStars(c, seq, 110, 0.0f, 260.0f);
  c.FillEllipse(690.0f, 400.0f, 125.0f, 125.0f, {1.0f, 0.75f, 0.4f, 0.15f});
  c.FillEllipse(690.0f, 400.0f, 85.0f, 85.0f, kSun);
  PaintSkyline(c, seq, 455.0f, 30.0f, 70.0f, 50.0f, 170.0f, kFarCity, false);
  PaintSkyline(c, seq, 475.0f, 55.0f, 110.0f, 70.0f, 250.0f, kNearCity, true);

  // The toppling tower and its debris.
  c.FillRotatedRect(800.0f, 330.0f, 95.0f, 300.0f, 0.30f, kNearCity);
  // Eleven rows of three windows, laid out upright around the tower's centre (800, 330) and then
  // turned by the tower's angle of 0.30. The window 10 right of and 120 above the centre lands
  // near (845, 218), so the top leans right. Position and rectangle must use the same angle as the
  // tower.
  for (float wy = 210.0f; wy < 440.0f; wy += 22.0f) {
    for (float wx = -28.0f; wx <= 28.0f; wx += 19.0f) {
      const float dy = wy - 330.0f;
      c.FillRotatedRect(800.0f + wx * std::cos(0.30f) - dy * std::sin(0.30f),
                        330.0f + wx * std::sin(0.30f) + dy * std::cos(0.30f), 7.0f, 10.0f, 0.30f,
                        kWindow);
    }
  }
  for (int i = 0; i < 30; ++i) {
    const float s = seq.Next(5.0f, 16.0f);
    c.FillRotatedRect(seq.Next(700.0f, 900.0f), seq.Next(380.0f, 470.0f), s, s * 0.7f,
                      seq.Next(0.0f, kPi), kNearCity);
  }

  // The crane: mast, jib, cable and the ball with its highlight.
  c.FillRect(180.0f, 110.0f, 198.0f, 480.0f, kSteel);
  // The last brace ends at 490, below the ground line at 475; the ground painted later hides its
  // end.
  for (float y = 130.0f; y < 470.0f; y += 30.0f) {
    c.FillLine(182.0f, y, 196.0f, y + 30.0f, 3.0f, kSteel);
  }
  c.FillLine(100.0f, 118.0f, 600.0f, 118.0f, 12.0f, kSteel);
  c.FillLine(189.0f, 90.0f, 600.0f, 116.0f, 3.0f, kSteel);
  c.FillLine(189.0f, 90.0f, 100.0f, 116.0f, 3.0f, kSteel);
  c.FillRect(105.0f, 120.0f, 150.0f, 150.0f, kSteel);
  // The cable ends 20 units from the ball's centre, inside its radius of 36, so the ball must come
  // after it to cover the end.
  c.FillLine(590.0f, 120.0f, 716.0f, 290.0f, 3.0f, kSteel);
  c.FillEllipse(728.0f, 306.0f, 36.0f, 36.0f, {0.20f, 0.20f, 0.25f, 1.0f});
  c.FillEllipse(716.0f, 293.0f, 11.0f, 9.0f, {1.0f, 1.0f, 1.0f, 0.35f});

  // Covers the feet of the buildings, the mast and the debris, so it has to follow them. From 700
  // to 860 the ground fades to kNight, the colour at the very top of the sky, so the wrapped edge
  // shows no step.
  c.FillRect(0.0f, 475.0f, 1024.0f, 700.0f, kGround);
  c.VerticalGradient(700.0f, 860.0f, kGround, kNight);
  c.FillRect(0.0f, 860.0f, 1024.0f, 1024.0f, kNight);
  PaintStars(c, seq, 60, 880.0f, 1024.0f);
  // Painted after the ground so that the dust lies over the ground line as well; the puffs are
  // faint and grow denser where they overlap.
  for (int i = 0; i < 14; ++i) {
    const float r = seq.Next(20.0f, 55.0f);
    c.FillEllipse(seq.Next(690.0f, 930.0f), seq.Next(440.0f, 485.0f), r * 1.4f, r,
                  {0.55f, 0.45f, 0.42f, 0.22f});
  }
  for (float x = 30.0f; x < 1024.0f; x += 90.0f) {
    c.FillRect(x, 505.0f, x + 45.0f, 510.0f, {0.5f, 0.45f, 0.3f, 0.5f});
  }
}

// The studio's emblem on black: a ring round a peak under a small sun, with a bar below.
void PaintLogo(CPictureCanvas& c, int) {
  c.Fill({0.0f, 0.0f, 0.0f, 1.0f});
  const float cx = 480.0f, cy = 260.0f;
  // The disc's radius of 122 against the ring's inner 128 leaves a thin black gap between them.
  c.FillEllipse(cx, cy, 122.0f, 122.0f, {0.08f, 0.12f, 0.30f, 1.0f});
  c.FillRing(cx, cy, 150.0f, 128.0f, kOrange);
  c.FillEllipse(cx + 48.0f, cy - 50.0f, 18.0f, 18.0f, kSun);
  const float peak[] = {cx - 100.0f, cy + 62.0f, cx - 30.0f, cy - 50.0f,  cx + 8.0f,
                        cy,          cx + 38.0f, cy - 26.0f, cx + 100.0f, cy + 62.0f};
  // The count is in points, not floats. The base corners lie about 118 from the centre, so the
  // peak stays within the disc.
  c.FillPolygon(peak, 5, kOrange);
  c.FillRect(cx - 150.0f, cy + 190.0f, cx + 150.0f, cy + 200.0f, kOrange);
  c.FillRect(cx - 90.0f, cy + 212.0f, cx + 90.0f, cy + 218.0f, {0.95f, 0.55f, 0.15f, 0.6f});
}

// The unnamed frame number is there so that still pictures share the painter signature that
// WritePicture calls.
void PaintBlank(CPictureCanvas& c, int) { c.Fill({0.0f, 0.0f, 0.0f, 1.0f}); }
void PaintWhite(CPictureCanvas& c, int) { c.Fill({1.0f, 1.0f, 1.0f, 1.0f}); }

// A saucer bobbing under a beam, its rim lights running round; frame 19 would equal frame 0.
void PaintSpinner(CPictureCanvas& c, int frame) {
  const float phase = float(frame) / kSpinnerFrames;
  const float y = 70.0f + 3.0f * std::sin(2.0f * kPi * phase);
  // The upper edge follows the bobbing saucer while the lower one stays at 126, so the beam
  // stretches and shrinks.
  const float beam[] = {52.0f, y + 12.0f, 76.0f, y + 12.0f, 98.0f, 126.0f, 30.0f, 126.0f};
  c.FillPolygon(beam, 4, {0.6f, 0.9f, 1.0f, 0.22f});
  c.FillEllipse(64.0f, y + 6.0f, 40.0f, 10.0f, {0.30f, 0.34f, 0.42f, 1.0f});
  c.FillEllipse(64.0f, y - 10.0f, 24.0f, 20.0f, {0.50f, 0.90f, 1.0f, 0.9f});
  c.FillEllipse(57.0f, y - 18.0f, 7.0f, 5.0f, {1.0f, 1.0f, 1.0f, 0.6f});
  // Drawn after the dome to hide its lower part, which reaches down to y + 10.
  c.FillEllipse(64.0f, y, 56.0f, 15.0f, {0.55f, 0.62f, 0.72f, 1.0f});
  c.FillEllipse(64.0f, y - 4.0f, 42.0f, 7.0f, {0.75f, 0.80f, 0.88f, 1.0f});
  constexpr int kLights = 8;
  for (int k = 0; k < kLights; ++k) {
    const float angle = 2.0f * kPi * (float(k) + phase) / kLights;
    // With y pointing down, a positive sine is the near side of the rim. The light grows from
    // about 3 to 4.5 in radius as it comes to the front.
    const float s = std::sin(angle);
    if (s <= 0.05f) {
      continue;  // behind the saucer
    }
    const SColour light =
        k % 2 == 0 ? SColour{1.0f, 0.85f, 0.3f, 1.0f} : SColour{1.0f, 0.35f, 0.3f, 1.0f};
    c.FillEllipse(64.0f + 46.0f * std::cos(angle), y + 3.0f + 8.0f * s, 3.0f + 1.5f * s,
                  3.0f + 1.5f * s, light);
  }
}

bool WritePicture(const SContentPicture& picture, const std::string& path) {
  CPictureCanvas canvas(picture.width, picture.height, picture.scale);
  picture.paint(canvas, picture.frame);
  const std::vector<uint8_t> rgba = canvas.ToRGBA();
  CPNGImage image;
  if (image.CreatePNGImage(picture.width, picture.height, 32, nullptr) != 1) {
    return false;
  }
  // At 32 bits a pixel a 16 x 16 picture is 1024 bytes. The copy counts on the image holding its
  // rows in the canvas's order without padding.
  std::memcpy(image.GetPixels(), rgba.data(), rgba.size());
  return image.WritePNG(path.c_str()) == 1;
}
}  // namespace

std::vector<SContentPicture> ContentPictures() {
  std::vector<SContentPicture> list;
  for (const char* base : {"loading", "logoTesmaro"}) {
    // Any base name other than "loading" gets PaintLogo, so a further screen needs its own case
    // here.
    auto paint = std::strcmp(base, "loading") == 0 ? PaintLoading : PaintLogo;
    list.push_back({std::string(base) + "hi", 1024, 1024, 1.0f, paint, 0});
    list.push_back({std::string(base) + "lo", 512, 512, 0.5f, paint, 0});
  }
  list.push_back({"blank", 16, 16, 1.0f, PaintBlank, 0});
  list.push_back({"white", 16, 16, 1.0f, PaintWhite, 0});
  // File names count from 01 to 19, the painter's frames from 0 to 18.
  for (int i = 1; i <= kSpinnerFrames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "ufoAnimation%02d", i);
    list.push_back({name, 128, 128, 1.0f, PaintSpinner, i - 1});
  }
  return list;
}

// Stops at the first picture that fails and leaves the earlier files in place; error may be null.
bool WriteContentPictures(const std::string& folder, std::string* error) {
  for (const SContentPicture& picture : ContentPictures()) {
    const std::string path = folder + "/" + picture.name + ".png";
    if (!WritePicture(picture, path)) {
      if (error != nullptr) {
        *error = "cannot write " + path;
      }
      return false;
    }
  }
  return true;
}
