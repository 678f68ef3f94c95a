/*
 * Turns PNG data into 32-bit RGBA pixels and back with libpng, working in memory; ReadPNG and
 * WritePNG add the file access. Each run keeps its buffers in an SPNGRun, which the libpng
 * callbacks reach through the pointer given at set-up. An error jumps back into DecodePNG or
 * EncodeRGBA, which return false, and the caller then destroys the libpng structs and frees the
 * run's blocks. On success the output block goes to SetImage after decoding and to the caller
 * after encoding.
 */
#include "render/device/CPNGImage.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "core/MemMgr/MemMgr.h"

namespace {
constexpr size_t kSignatureBytes = 8;
// Deflate expands at most about 1032 times; a file that claims more raw image bytes than its
// size allows cannot be complete, so its block is never allocated.
constexpr size_t kMaxInflateRatio = 1100;
// Added on top of the ratio, once per interlace pass, so that small files are not refused. A
// 100-byte file without interlacing may claim up to 1100 * 100 + 65536 = 175536 raw bytes.
constexpr size_t kInflateSlack = 65536;

// State of one libpng run. libpng reports errors by a long jump back into the run, so every
// resource the run holds lives here, where the clean-up after the jump finds it.
struct SPNGRun {
  const uint8_t* input = nullptr;
  size_t inputLength = 0;
  size_t inputPosition = 0;
  uint8_t* output = nullptr;  // encoded bytes, or decoded pixels
  size_t outputLength = 0;
  size_t outputCapacity = 0;
  png_bytep* rows = nullptr;
  char message[256] = "";
};

// libpng requires that its error handler does not return. The message is copied before the jump so
// that ReadPNGMemory can still report it.
void OnPNGError(png_structp png, png_const_charp message) {
  auto* run = static_cast<SPNGRun*>(png_get_error_ptr(png));
  std::snprintf(run->message, sizeof run->message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

// Warnings do not end a run. Passing an empty handler keeps libpng from printing them itself.
void OnPNGWarning(png_structp, png_const_charp) {}

void ReadFromRun(png_structp png, png_bytep out, png_size_t count) {
  auto* run = static_cast<SPNGRun*>(png_get_io_ptr(png));
  // Compared with what is left rather than by adding to the position, so the test cannot overflow.
  // png_error does not return, so the copy is reached only with enough input.
  if (count > run->inputLength - run->inputPosition) {
    png_error(png, "unexpected end of file");
  }
  std::memcpy(out, run->input + run->inputPosition, count);
  run->inputPosition += count;
}

void WriteToRun(png_structp png, png_bytep data, png_size_t count) {
  auto* run = static_cast<SPNGRun*>(png_get_io_ptr(png));
  if (count > run->outputCapacity - run->outputLength) {
    size_t capacity = run->outputCapacity ? run->outputCapacity : 4096;
    // Doubles until the chunk fits: with 4000 bytes stored and 5000 arriving, 4096 grows to 16384,
    // because 8192 would leave room for only 4192.
    while (capacity - run->outputLength < count) {
      capacity *= 2;
    }
    void* grown = PHeapManager::Realloc(run->output, capacity, PHEAP_GENERIC);
    if (grown == nullptr) {
      png_error(png, "out of memory");
    }
    run->output = static_cast<uint8_t*>(grown);
    run->outputCapacity = capacity;
  }
  std::memcpy(run->output + run->outputLength, data, count);
  run->outputLength += count;
}

void FlushRun(png_structp) {}

void FreeRunRows(SPNGRun* run) {
  if (run->rows != nullptr) {
    PHeapManager::Free(run->rows, 7);
  }
  run->rows = nullptr;
}

// Sets up the RGBA transformations and reads every row into run->output. False after a libpng
// error (message in run) or when the file cannot hold the image it declares.
bool DecodePNG(png_structp png, png_infop info, SPNGRun* run, int* outWidth, int* outHeight) {
  // Has to come before the first libpng call that can fail, or the error handler would have no
  // valid place to jump to.
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_read_fn(png, run, ReadFromRun);
  // ReadPNGMemory has checked the signature and starts inputPosition behind it, so libpng must be
  // told not to expect those bytes.
  png_set_sig_bytes(png, int(kSignatureBytes));
  png_set_user_limits(png, kImageMaxSide, kImageMaxSide);
  png_read_info(png, info);

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colour = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  // Rounds the row's bits up to bytes and adds the filter byte that starts each row: 10 pixels of
  // 1-bit grey give (10 + 7) / 8 + 1 = 3.
  const size_t rawRow = (size_t(width) * size_t(depth) * png_get_channels(png, info) + 7) / 8 + 1;
  const size_t passes = interlace == PNG_INTERLACE_NONE ? 1 : 7;
  if (rawRow * height > kMaxInflateRatio * run->inputLength + kInflateSlack * passes) {
    png_error(png, "image data cannot fit in the file");
  }

  // From here every colour type is brought to four 8-bit channels. An 8-bit grey image without
  // transparency, for example, is widened to RGB and then given an alpha of 0xFF.
  const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
  }
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (hasTransparency) {
    png_set_tRNS_to_alpha(png);
  }
  if (depth == 16) {
    png_set_strip_16(png);
  }
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  // Only an image with neither an alpha channel nor a tRNS chunk needs the filler; the others
  // already have their fourth channel.
  if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  // Applies the conversions to info, so that png_get_rowbytes below reports the converted row and
  // not the one stored in the file.
  png_read_update_info(png, info);

  const size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes != size_t(width) * 4) {
    png_error(png, "unexpected row size after conversion");
  }
  // Both blocks are stored in run before either is tested, so if just one allocation fails the
  // clean-up still finds the other.
  run->output = AllocImageBlock(rowBytes * height, true);
  run->rows =
      static_cast<png_bytep*>(PHeapManager::Alloc(sizeof(png_bytep) * height, PHEAP_GENERIC));
  if (run->output == nullptr || run->rows == nullptr) {
    png_error(png, "out of memory");
  }
  for (png_uint_32 i = 0; i < height; ++i) {
    run->rows[i] = run->output + i * rowBytes;
  }
  png_read_image(png, run->rows);
  *outWidth = int(width);
  *outHeight = int(height);
  return true;
}

bool EncodeRGBA(png_structp png, png_infop info, SPNGRun* run, const uint8_t* pixels, int width,
                int height) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_write_fn(png, run, WriteToRun, FlushRun);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  run->rows =
      static_cast<png_bytep*>(PHeapManager::Alloc(sizeof(png_bytep) * height, PHEAP_GENERIC));
  if (run->rows == nullptr) {
    png_error(png, "out of memory");
  }
  for (int i = 0; i < height; ++i) {
    // libpng takes rows as non-const pointers; the cast only satisfies that type, as writing does
    // not change the pixels.
    run->rows[i] = const_cast<uint8_t*>(pixels) + size_t(i) * width * 4;
  }
  png_write_image(png, run->rows);
  png_write_end(png, nullptr);
  return true;
}
}  // namespace

int CPNGImage::ReadPNG(const char* name) {
  FreePixels();
  size_t length = 0;
  uint8_t* bytes = ReadImageFile(name, &length);
  if (bytes == nullptr) {
    return 0;
  }
  char detail[256];
  const EImageResult result = ReadPNGMemory(bytes, length, detail);
  FreeImageFile(bytes);
  // The detail text is set on success too, because ReadPNGMemory empties it before doing anything
  // that can fail.
  LogImageResult(result, name, detail);
  return result == IMAGE_OK ? 1 : 0;
}

EImageResult CPNGImage::ReadPNGMemory(const uint8_t* bytes, size_t length, char* detail) {
  FreePixels();
  if (detail != nullptr) {
    detail[0] = '\0';
  }
  // The length is tested first because png_sig_cmp reads all eight signature bytes.
  if (bytes == nullptr || length < kSignatureBytes || png_sig_cmp(bytes, 0, kSignatureBytes) != 0) {
    if (detail != nullptr) {
      std::snprintf(detail, 256, "bad signature");
    }
    return IMAGE_BAD_PNG;
  }
  SPNGRun run;
  run.input = bytes;
  run.inputLength = length;
  run.inputPosition = kSignatureBytes;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &run, OnPNGError, OnPNGWarning);
  if (png == nullptr) {
    return IMAGE_NO_MEMORY;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return IMAGE_NO_MEMORY;
  }
  int width = 0;
  int height = 0;
  const bool ok = DecodePNG(png, info, &run, &width, &height);
  png_destroy_read_struct(&png, &info, nullptr);
  FreeRunRows(&run);
  if (!ok) {
    FreeImageBlock(run.output);
    if (detail != nullptr) {
      std::snprintf(detail, 256, "%s", run.message);
    }
    return IMAGE_BAD_PNG;
  }
  SetImage(width, height, 32, run.output);
  return IMAGE_OK;
}

uint8_t* CPNGImage::EncodePNG(size_t* length) const {
  *length = 0;
  if (m_pixels == nullptr || m_bitsPerPixel != 32) {
    return nullptr;
  }
  SPNGRun run;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &run, OnPNGError, OnPNGWarning);
  if (png == nullptr) {
    return nullptr;
  }
  png_infop info = png_create_info_struct(png);
  // Without an info struct EncodeRGBA is not run, and both kinds of failure share the clean-up
  // below.
  const bool ok = info != nullptr && EncodeRGBA(png, info, &run, m_pixels, m_width, m_height);
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  FreeRunRows(&run);
  if (!ok) {
    FreeImageBlock(run.output);
    return nullptr;
  }
  *length = run.outputLength;
  return run.output;
}

int CPNGImage::WritePNG(const char* name) {
  size_t length = 0;
  uint8_t* block = EncodePNG(&length);
  const bool ok = block != nullptr && WriteImageFile(name, block, length);
  // The encoded block belongs to this method and is released whether or not the write succeeded.
  FreeImageBlock(block);
  if (!ok) {
    LogImageResult(IMAGE_WRITE_FAILED, name);
  }
  return ok ? 1 : 0;
}

int CPNGImage::CreatePNGImage(int width, int height, int bitsPerPixel, uint8_t* pixels) {
  if (!SetImage(width, height, bitsPerPixel, pixels)) {
    return 0;
  }
  // An image left without pixels counts as a failure even when SetImage accepted the values.
  return m_pixels != nullptr ? 1 : 0;
}
