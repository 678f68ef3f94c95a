#pragma once
#include <cstdint>
#include <cstring>

// Media types as the media framework describes them: a major type, a subtype, a format type
// and a format block. Video formats use the second video-information layout: its bitmap
// information header (40 bytes) starts 72 bytes into the block.

struct MediaGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
  bool operator==(const MediaGuid& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

constexpr MediaGuid kMediaSubtypeRGB24 = {
    0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr MediaGuid kMediaSubtypeRGB32 = {
    0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr MediaGuid kMediaFormatVideoInfo2 = {
    0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};

// The bitmap information header of a video format.
struct MediaBitmapHeader {
  uint32_t size;  // 40
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t sizeImage;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  uint32_t clrUsed;
  uint32_t clrImportant;
};
static_assert(sizeof(MediaBitmapHeader) == 40);

constexpr int kMediaBitmapHeaderOffset = 72;
constexpr int kMediaVideoInfo2Size = kMediaBitmapHeaderOffset + 40;

struct MediaType {
  MediaGuid subtype{};
  MediaGuid formatType{};
  const uint8_t* format = nullptr;  // null: no format block
  uint32_t formatSize = 0;
};

// Graph event codes.
constexpr long kMediaEventComplete = 1;  // every stream reached its end

// Result codes of the graph calls.
constexpr int32_t kMediaOk = 0;
constexpr int32_t kMediaFail = int32_t(0x80004005u);
constexpr int32_t kMediaNoAcceptableTypes = int32_t(0x80040207u);  // connecting found no type
constexpr int32_t kMediaNotFound = int32_t(0x80070002u);           // file missing or unreadable
constexpr int32_t kMediaNoStream = int32_t(0x80040218u);           // no stream of that kind

// Volume of the basic-audio interface: hundredths of a decibel, 0 full, -10000 silent.
constexpr long kMediaVolumeSilent = -10000;
