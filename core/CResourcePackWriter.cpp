/*
 * Collects names and sizes first and produces the pack in one later pass. Every add ends in one
 * function that normalises the name and keeps the running total below the limit, which lets the
 * write step narrow offsets to 32 bits. Disk files are only measured when added; their bytes are
 * read during the write, so they must stay in place until then.
 */
#include "core/CResourcePackWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/CResourcePackFormat.h"
#include "core/PFileIo.h"

namespace fs = std::filesystem;

namespace {
// Packs stay below 2 GiB: the reader passes positions as signed 32-bit values.
constexpr uint64_t kPackLimit = 0x7FFFFFFFu;

std::string FoldCase(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    c = FoldAscii(c);
  }
  return out;
}

bool WriteAll(int fd, const void* data, size_t size) { return WriteFully(fd, data, size) == size; }

// Copies exactly size bytes of the file at path to fd.
bool CopyFile(int fd, const std::string& path, uint32_t size) {
  int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    return false;
  }
  std::vector<char> buffer(1 << 20);
  uint64_t left = size;
  bool ok = true;
  bool failed = false;
  while (ok && left > 0) {
    // Zero bytes while some are still owed means the file shrank or cannot be read, and fails the
    // copy. A file that grew is cut at the size recorded when it was added.
    const size_t n =
        ReadFully(in, buffer.data(), size_t(std::min<uint64_t>(left, buffer.size())), &failed);
    ok = n > 0 && WriteAll(fd, buffer.data(), n);
    left -= n;
  }
  ::close(in);
  return ok;
}

void SetError(std::string* error, const std::string& text) {
  if (error) {
    *error = text;
  }
}
}  // namespace

bool CResourcePackWriter::Add(File file) {
  for (char& c : file.name) {
    if (c == '\\') {
      c = '/';
    }
  }
  if (file.name.empty() || file.name.size() > kPackNameSize) {
    return false;
  }
  // Counts the new file's directory entry too: a first file of 100 bytes gives 16 + 276 + 100 =
  // 392. A refused file leaves the writer unchanged.
  const uint64_t total =
      kPackHeaderSize + uint64_t(m_files.size() + 1) * kPackEntrySize + m_dataSize + file.size;
  if (total >= kPackLimit) {
    return false;
  }
  m_dataSize += file.size;
  m_files.push_back(std::move(file));
  return true;
}

bool CResourcePackWriter::AddFile(const std::string& name, const void* data, uint32_t size) {
  File file;
  file.name = name;
  file.size = size;
  if (size > 0) {
    file.bytes.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
  }
  return Add(std::move(file));
}

bool CResourcePackWriter::AddDiskFile(const std::string& name, const std::string& path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  // Checked before the cast below, which would turn 4 GiB + 1 into 1.
  if (ec || size >= kPackLimit) {
    return false;
  }
  File file;
  file.name = name;
  file.path = path;
  file.size = uint32_t(size);
  return Add(std::move(file));
}

bool CResourcePackWriter::AddFolder(const std::string& folder, std::string* error) {
  std::error_code ec;
  std::vector<std::string> names;
  fs::recursive_directory_iterator it(folder, ec), end;
  if (ec) {
    SetError(error, "cannot read folder " + folder + ": " + ec.message());
    return false;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      break;
    }
    if (it->is_regular_file(ec)) {
      names.push_back(fs::relative(it->path(), folder, ec).generic_string());
    }
    if (ec) {
      break;
    }
  }
  // A failed increment can also end the loop by making the iterator equal to end, so the error is
  // tested again here; a partial listing is never packed.
  if (ec) {
    SetError(error, "cannot read folder " + folder + ": " + ec.message());
    return false;
  }
  // Directory iteration has no fixed order; sorting makes the pack's layout repeatable.
  std::sort(names.begin(), names.end());
  std::vector<std::string> folded;
  for (const std::string& n : names) {
    folded.push_back(FoldCase(n));
  }
  // Sorting puts equal folded names side by side for adjacent_find. Lookups ignore case and take
  // the first match, so the second twin could never be opened.
  std::vector<std::string> sorted = folded;
  std::sort(sorted.begin(), sorted.end());
  auto twin = std::adjacent_find(sorted.begin(), sorted.end());
  if (twin != sorted.end()) {
    SetError(error, "two files differ only in letter case: " + *twin);
    return false;
  }
  // Failures above add nothing, but a refusal here keeps the files already added.
  for (const std::string& n : names) {
    if (!AddDiskFile(n, (fs::path(folder) / n).string())) {
      SetError(error,
               "cannot add " + n + " (name over 260 characters, unreadable, or pack over 2 GiB)");
      return false;
    }
  }
  return true;
}

bool CResourcePackWriter::Write(const std::string& path, std::string* error) const {
  const uint32_t count = uint32_t(m_files.size());
  SPackHeader header{kPackTag, kPackVersion, count, kPackHeaderSize};
  std::vector<SPackEntry> directory(count);
  // Data starts right after the directory: two files of 100 and 50 bytes get offsets 16 + 2 * 276
  // = 568 and 668.
  uint64_t offset = kPackHeaderSize + uint64_t(count) * kPackEntrySize;
  for (uint32_t i = 0; i < count; ++i) {
    SPackEntry& e = directory[i];
    std::memset(&e, 0, sizeof e);
    e.nameLength = uint32_t(m_files[i].name.size());
    e.size = m_files[i].size;
    e.offset = uint32_t(offset);
    // Add has limited the name to the field's 260 characters; a name of full length leaves no
    // terminator.
    std::memcpy(e.name, m_files[i].name.data(), e.nameLength);
    offset += e.size;
  }

  const std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    SetError(error, "cannot create " + temp + ": " + std::strerror(errno));
    return false;
  }
  bool ok = WriteAll(fd, &header, sizeof header) &&
            (count == 0 || WriteAll(fd, directory.data(), directory.size() * sizeof(SPackEntry)));
  // Data must follow in the order the offsets were assigned, each file with exactly its recorded
  // size, or all later offsets would be wrong.
  for (uint32_t i = 0; ok && i < count; ++i) {
    const File& f = m_files[i];
    ok = f.path.empty() ? (f.size == 0 || WriteAll(fd, f.bytes.data(), f.size))
                        : CopyFile(fd, f.path, f.size);
    if (!ok) {
      SetError(error, "cannot write the data of " + f.name);
    }
  }
  // Runs even after a failure, to release the descriptor; close can also report a late write
  // error, so it comes before the rename.
  if (::close(fd) != 0) {
    ok = false;
  }
  // The old pack stays untouched until this point, as the rename replaces it in one step.
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    SetError(error, "cannot rename " + temp + " to " + path + ": " + std::strerror(errno));
    ok = false;
  }
  if (!ok) {
    // Keeps a more specific message set earlier.
    if (error && error->empty()) {
      *error = "cannot write " + temp;
    }
    ::unlink(temp.c_str());
  }
  return ok;
}
