/*
 * Turns a record's file id text into a number, giving 0 for any failure.
 */
#include "game/campaign/ICementLevelRecords.h"

#include <cstdint>

uint64_t ParsePublishedFileID(const char* text) {
  if (text == nullptr || text[0] == '\0') {
    return 0;
  }
  uint64_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') {
      return 0;
    }
    const uint64_t digit = uint64_t(*c - '0');
    // Checked before multiplying, because unsigned overflow wraps silently: with value
    // 1844674407370955161 a digit 5 still fits, while 6 returns 0.
    if (value > (UINT64_MAX - digit) / 10) {
      return 0;
    }
    value = value * 10 + digit;
  }
  return value;
}

uint64_t PublishedFileIdOf(PNode* record) {
  ICementLevelRecords& records = CementLevelRecords();
  return records.IsCementLevel(record) ? ParsePublishedFileID(records.GetPublishedFileID(record))
                                       : 0;
}
