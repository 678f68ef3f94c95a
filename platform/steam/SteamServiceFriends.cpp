// Persona names, avatars, images, the web-page opener and the application id.
#include <algorithm>

#include "platform/os/OsProcess.h"
#include "platform/steam/SteamServiceState.h"

using namespace steamsvc;

namespace {

constexpr uint32_t kAvatarSize = 64;
constexpr size_t kMaxAvatars = 4096;

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A user's picture: a mirrored 5 x 5 pattern in a colour of its own, from the id.
void DrawAvatar(uint64_t steamId, uint8_t* rgba) {
  const uint64_t bits = Mix(steamId);
  const uint8_t r = uint8_t(64 + (bits >> 40 & 0x7F)), g = uint8_t(64 + (bits >> 48 & 0x7F)),
                b = uint8_t(64 + (bits >> 56 & 0x7F));
  constexpr uint32_t kCell = 12, kMargin = 2;
  for (uint32_t y = 0; y < kAvatarSize; ++y) {
    for (uint32_t x = 0; x < kAvatarSize; ++x) {
      bool on = false;
      if (x >= kMargin && y >= kMargin && x < kMargin + 5 * kCell && y < kMargin + 5 * kCell) {
        uint32_t column = (x - kMargin) / kCell, row = (y - kMargin) / kCell;
        if (column > 2) {
          column = 4 - column;
        }
        on = (bits >> (row * 3 + column)) & 1;
      }
      uint8_t* p = rgba + 4 * (y * kAvatarSize + x);
      p[0] = on ? r : 240;
      p[1] = on ? g : 240;
      p[2] = on ? b : 240;
      p[3] = 255;
    }
  }
}

uint64_t AvatarUser(int image) {
  const auto& avatars = State().avatars;
  return image > 0 && size_t(image) <= avatars.size() ? avatars[size_t(image) - 1] : 0;
}

}  // namespace

const char* ISteamFriends::GetPersonaName() { return State().persona.c_str(); }

const char* ISteamFriends::GetFriendPersonaName(uint64_t steamId) {
  Service& s = State();
  if (steamId == s.userId) {
    return s.persona.c_str();
  }
  auto it = s.users.find(steamId);
  return it != s.users.end() ? it->second.c_str() : "[unknown]";
}

int ISteamFriends::GetMediumFriendAvatar(uint64_t steamId) {
  Service& s = State();
  if (!s.running || steamId == 0) {
    return 0;
  }
  auto it = std::find(s.avatars.begin(), s.avatars.end(), steamId);
  if (it != s.avatars.end()) {
    return int(it - s.avatars.begin()) + 1;
  }
  if (s.avatars.size() == kMaxAvatars) {
    s.avatars.clear();
  }
  s.avatars.push_back(steamId);
  return int(s.avatars.size());
}

void ISteamFriends::ActivateGameOverlayToWebPage(const char* address) {
  if (!OsOpenWebAddress(address)) {
    Warn("the web page \"%s\" was not opened", address ? address : "");
  }
}

uint32_t ISteamUtils::GetAppID() { return State().running ? State().app.appId : 0; }

bool ISteamUtils::GetImageSize(int image, uint32_t* width, uint32_t* height) {
  if (AvatarUser(image) == 0) {
    return false;
  }
  if (width) {
    *width = kAvatarSize;
  }
  if (height) {
    *height = kAvatarSize;
  }
  return true;
}

bool ISteamUtils::GetImageRGBA(int image, uint8_t* destination, int size) {
  const uint64_t user = AvatarUser(image);
  if (user == 0 || !destination || size < int(kAvatarSize * kAvatarSize * 4)) {
    return false;
  }
  DrawAvatar(user, destination);
  return true;
}
