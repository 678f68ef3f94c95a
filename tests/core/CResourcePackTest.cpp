/*
 * Tests a read-only pack of files that is overlaid by loose files on disk, together with the table
 * of file functions that works on the live pack. The fixture builds a pack and a loose folder with
 * partly equal names, so the text that comes back tells which source answered. The tests then
 * cover lookup, reading, seeking, line reading, caching and writing, and the refusal of damaged
 * directories. A further group changes folders after their index was built and expects lookups to
 * follow. A test on the fixture has to call OpenPack before it uses pack.
 */
#include "core/CResourcePack.h"
#include "core/MemMgr/MemMgr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CLogFile.h"
#include "core/CLooseFileIndex.h"
#include "core/CResourcePackFormat.h"
#include "core/CResourcePackWriter.h"
#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "core/PackTestFiles.h"
#include "core/SFileFunctions.h"
#include "support/TestEnv.h"

using packtest::BuildPack;
using packtest::ReadText;
using packtest::WriteText;

namespace {

// Each byte equals its own offset, so a byte read back shows the position it came from.
std::string Hundred() {
  std::string s;
  for (int i = 0; i < 100; ++i) {
    s.push_back(char(i));
  }
  return s;
}

// Gives "<null>" for a missing block, which keeps it apart from real text. The string is built
// from the reported length, so zero bytes such as the first one of Hundred survive. The block
// comes from the pack's heap and has to go back through PHeapManager.
std::string ReadAll(CResourcePack& pack, const char* name) {
  int length = -1;
  void* block = pack.ReadWholeFile(name, &length);
  if (block == nullptr) {
    return "<null>";
  }
  std::string s(static_cast<char*>(block), size_t(length));
  PHeapManager::Free(block);
  return s;
}

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testenv::FreshDir();
    loose = dir + "/loose";
    // The order of entries matters. next.bin follows hundred.bin so that a read running too far
    // would pick up its text, the first dup.txt has to win, and last.txt must stay last because
    // one test cuts the end of the pack.
    packPath = BuildPack(dir, {{"dir/a.txt", "alpha"},
                               {"a.txt2", "two"},
                               {"hundred.bin", Hundred()},
                               {"next.bin", "NEXTNEXTNEXT"},
                               {"empty.txt", ""},
                               {"lines.txt", "ab\r\ncd"},
                               {"Data/shadowed.txt", "packed"},
                               {"Data/only-packed.txt", "in pack"},
                               {"dup.txt", "first"},
                               {"dup.txt", "second"},
                               {"last.txt", "LASTLAST"}});
    WriteText(loose + "/shadowed.txt", "loose");
    WriteText(loose + "/Sub/Mixed.TXT", "mixed case");
    // These three repeat packed entries byte for byte, so one loop can run the same checks on the
    // packed and the loose copy.
    WriteText(loose + "/hundred.bin", Hundred());
    WriteText(loose + "/empty.txt", "");
    WriteText(loose + "/lines.txt", "ab\r\ncd");
  }

  // A pack whose data folder is the loose folder, so "Data/..." names find loose files.
  void OpenPack() {
    // A failed ASSERT in here leaves only this helper, not the test that called it.
    pack = std::make_unique<CResourcePack>(packPath.c_str());
    ASSERT_TRUE(pack->IsOpen());
    ASSERT_TRUE(pack->SetDataFolder(loose.c_str()));
  }

  std::string dir, loose, packPath;
  std::unique_ptr<CResourcePack> pack;
};

TEST_F(PackTest, LookupIgnoresCaseAndSeparatorsButNotLength) {
  OpenPack();
  // "a.txt" is the tail of one stored name and the start of another, and "dir/a.tx" is one letter
  // short. Both must miss, so a match needs the whole name.
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"DIR\\A.TXT", "alpha"}, {"dir/a.txt", "alpha"}, {"Dir/A.Txt", "alpha"}, {"a.txt", "<null>"},
      {"a.txt2", "two"},       {"dir/a.tx", "<null>"}, {"", "<null>"},         {"dup.txt", "first"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(*pack, c.name), c.expected) << c.name;
  }
  EXPECT_TRUE(pack->Exists("dir\\A.txt"));
  EXPECT_FALSE(pack->Exists("a.txt"));
  EXPECT_EQ(pack->GetFileSize("hundred.bin"), 100);
  // A missing file has size 0 too, so the size alone does not prove that a file exists.
  EXPECT_EQ(pack->GetFileSize("missing.bin"), 0);
  // Both dup.txt entries and the empty file are counted.
  EXPECT_EQ(pack->GetEntryCount(), 11u);
}

TEST_F(PackTest, LooseFileWinsWhileEnabled) {
  OpenPack();
  EXPECT_EQ(ReadAll(*pack, "Data/shadowed.txt"), "loose");
  EXPECT_EQ(ReadAll(*pack, "DATA\\SHADOWED.TXT"), "loose");  // prefix and loose name ignore case
  EXPECT_EQ(ReadAll(*pack, "Data/sub/mixed.txt"), "mixed case");
  EXPECT_EQ(ReadAll(*pack, "Data/only-packed.txt"), "in pack");
  // With loose files off the full name, "Data/" included, is looked up in the pack, which brings
  // the hidden entry back.
  pack->SetLooseFiles(false);
  EXPECT_EQ(ReadAll(*pack, "Data/shadowed.txt"), "packed");
  EXPECT_EQ(ReadAll(*pack, "Data/sub/mixed.txt"), "<null>");
}

TEST_F(PackTest, ReadStopsAtTheEndOfTheFile) {
  OpenPack();
  // The packed entry (followed by next.bin in the pack) and the loose twin behave alike.
  for (const char* name : {"hundred.bin", "Data/hundred.bin"}) {
    SCOPED_TRACE(name);
    tagXF* f = pack->OpenFile(name);
    ASSERT_NE(f, nullptr);
    // Only a packed file has an entry. The first letter picks "hundred.bin" from the two names.
    EXPECT_EQ(f->entry != nullptr, name[0] == 'h');
    // The last argument works as in fseek: 0 counts from the start, 1 from the current position, 2
    // from the end. The result is the new position.
    EXPECT_EQ(pack->Seek(f, 90, 0), 90);
    EXPECT_FALSE(GetFileFunctions()->eof(f));
    char buffer[100];
    // The filler shows whether a short read touches the buffer beyond the bytes it reports.
    std::memset(buffer, 'x', sizeof buffer);
    // From position 90 only 10 of the 100 bytes asked for are left. The packed copy must stop
    // there although the pack itself goes on.
    ASSERT_EQ(pack->ReadFile(f, buffer, 100), 10);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(buffer[i], char(90 + i));
    }
    EXPECT_EQ(buffer[10], 'x');
    EXPECT_EQ(pack->ReadFile(f, buffer, 100), 0);
    EXPECT_TRUE(GetFileFunctions()->eof(f));
    EXPECT_EQ(pack->Tell(f), 100);
    // A seek moves the position counter, so eof follows it.
    EXPECT_EQ(pack->Seek(f, -30, 2), 70);
    EXPECT_FALSE(GetFileFunctions()->eof(f));
    EXPECT_EQ(pack->Seek(f, 5, 1), 75);
    // Size and count are multiplied as in fread, but the result is in bytes: 5 * 2 = 10, not 2
    // items.
    EXPECT_EQ(GetFileFunctions()->read(buffer, 5, 2, f), 10);
    EXPECT_EQ(buffer[0], char(75));
    EXPECT_EQ(pack->Seek(f, 0, 2), 100);
    // Being at the end is enough. Unlike stdio, no read has to fail first.
    EXPECT_TRUE(GetFileFunctions()->eof(f));
    pack->CloseFile(f);
  }
}

TEST_F(PackTest, EmptyFilesReadWholeAsMissing) {
  OpenPack();
  for (const char* name : {"empty.txt", "Data/empty.txt", "missing.txt"}) {
    // Starts off zero so that the check below proves the length is written even when nothing is
    // returned.
    int length = 7;
    EXPECT_EQ(pack->ReadWholeFile(name, &length), nullptr) << name;
    EXPECT_EQ(length, 0) << name;
  }
  EXPECT_TRUE(pack->Exists("empty.txt"));
}

TEST_F(PackTest, WholeFileBlocksAreAlignedAndTerminated) {
  OpenPack();
  int length = 0;
  char* block = static_cast<char*>(pack->ReadWholeFile("dir/a.txt", &length));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 128, 0u);
  EXPECT_EQ(length, 5);
  // The closing zero lies behind the counted bytes, so text can be used as a C string while length
  // stays 5.
  EXPECT_EQ(block[5], '\0');
  PHeapManager::Free(block);
}

TEST_F(PackTest, ShortReadReportsTheBytesThatArrived) {
  OpenPack();
  // Cut the pack inside the data of its last entry after it was opened.
  const off_t full = off_t(std::ifstream(packPath, std::ios::binary | std::ios::ate).tellg());
  // The directory was read when the pack was opened and still promises eight bytes of "LASTLAST";
  // now only the first four exist.
  ASSERT_EQ(::truncate(packPath.c_str(), full - 4), 0);
  int length = 0;
  void* block = pack->ReadWholeFile("last.txt", &length);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(length, 4);
  // Built without a length, so it also needs the zero to follow the bytes that arrived, not the
  // bytes expected.
  EXPECT_EQ(std::string(static_cast<char*>(block)), "LAST");
  PHeapManager::Free(block);
}

TEST_F(PackTest, WritingFiles) {
  OpenPack();
  const std::string out = dir + "/written.txt";
  EXPECT_EQ(pack->OpenFileForWrite(out.c_str(), "a+"), nullptr);  // '+' needs an existing file

  tagXF* f = GetFileFunctions()->open(out.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->writable);
  EXPECT_EQ(GetFileFunctions()->write("hello", 1, 5, f), 5);
  // puts adds no line feed and returns the number of characters, so the position becomes 5 + 6 =
  // 11.
  EXPECT_EQ(GetFileFunctions()->puts(" world", f), 6);
  EXPECT_EQ(pack->Tell(f), 11);
  EXPECT_EQ(pack->GetOpenFileSize(f), 11);
  EXPECT_EQ(pack->Seek(f, 0, 0), 0);
  EXPECT_FALSE(GetFileFunctions()->eof(f));
  // The seek went back to the start, so this replaces the "h" of "hello".
  EXPECT_EQ(pack->WriteFile(f, "J", 1), 1);
  EXPECT_EQ(pack->GetOpenFileSize(f), 11);  // overwriting does not grow the file
  EXPECT_EQ(GetFileFunctions()->close(f), 0);
  EXPECT_EQ(ReadText(out), "Jello world");

  // The same '+' that failed above is accepted now because the file exists, and the new byte lands
  // at its end.
  f = pack->OpenFileForWrite(out.c_str(), "ab+");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pack->WriteFile(f, "!", 1), 1);
  pack->CloseFile(f);
  EXPECT_EQ(ReadText(out), "Jello world!");

  f = pack->OpenFileForWrite(out.c_str(), "w");  // truncates
  pack->CloseFile(f);
  EXPECT_EQ(ReadText(out), "");

  tagXF* r = pack->OpenFile("dir/a.txt");
  ASSERT_NE(r, nullptr);
  // A file opened for reading takes no bytes; both ways of writing report 0 and do not fail
  // otherwise.
  EXPECT_EQ(pack->WriteFile(r, "x", 1), 0);
  EXPECT_EQ(GetFileFunctions()->puts("x", r), 0);
  pack->CloseFile(r);
}

// A file written again lands in the file on disk under whichever spelling it is named by, and
// replaces its bytes; a folder of the name is never opened for writing.
TEST_F(PackTest, RewritingFindsTheFileUnderAnySpelling) {
  OpenPack();
  const struct {
    const char* name;
    const char* text;
  } writes[] = {
      {"/Sub/Mixed.TXT", "exact"},
      {"\\Sub\\Mixed.TXT", "backslashes"},
      {"/sub/MIXED.txt", "other case"},
  };
  for (const auto& w : writes) {
    tagXF* f = pack->OpenFileForWrite((loose + w.name).c_str(), "w");
    ASSERT_NE(f, nullptr) << w.name;
    EXPECT_EQ(pack->WriteFile(f, w.text, int(std::strlen(w.text))), int(std::strlen(w.text)));
    pack->CloseFile(f);
    // Read back under the spelling on disk each time, so a write that went to a new file would
    // leave the old text here.
    EXPECT_EQ(ReadText(loose + "/Sub/Mixed.TXT"), w.text) << w.name;
  }
  // Where the file system tells upper from lower case, a wrong match would add a second file,
  // which this count reveals.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(loose + "/Sub")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "no second file under another spelling";
  EXPECT_EQ(pack->OpenFileForWrite((loose + "/Sub").c_str(), "w"), nullptr);
}

TEST_F(PackTest, WritesDoNotFollowALinkAtTheName) {
  OpenPack();
  const std::string target = dir + "/target.txt", link = dir + "/link.txt";
  WriteText(target, "keep");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(pack->OpenFileForWrite(link.c_str(), "w"), nullptr);
  // Mode "w" would have emptied the target if the link had been followed.
  EXPECT_EQ(ReadText(target), "keep");
}

TEST(Pack, MissingPackStaysClosed) {
  const std::string dir = testenv::FreshDir();
  WriteText(dir + "/loose.txt", "here");
  const std::string path = dir + "/Torva.rsc";
  CResourcePack pack(path.c_str());
  // The application turns this into "Cannot initialize file system, %s not found?".
  EXPECT_FALSE(pack.IsOpen());
  EXPECT_EQ(pack.GetOpenResult(), CResourcePack::OPEN_MISSING);
  // The global pointer is set even though opening failed, so callers have to ask IsOpen as well.
  EXPECT_EQ(CResourcePack::GetGlobal(), &pack);
  const std::string loose = dir + "/loose.txt";
  // The file is on disk, yet a closed pack does not hand out loose files either.
  EXPECT_FALSE(pack.Exists(loose.c_str()));
  EXPECT_EQ(pack.OpenFile(loose.c_str()), nullptr);
  EXPECT_EQ(pack.GetFileTime(loose.c_str()), 0u);
  // Writing needs no pack.
  const std::string out = dir + "/out.txt";
  tagXF* f = GetFileFunctions()->open(out.c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GetFileFunctions()->write("abc", 3, 1, f), 3);
  EXPECT_EQ(GetFileFunctions()->tell(f), 3);
  GetFileFunctions()->close(f);
  EXPECT_EQ(ReadText(out), "abc");
  // A folder is no pack.
  CResourcePack folder(dir.c_str());
  EXPECT_FALSE(folder.IsOpen());
}

TEST(Pack, GlobalPointerFollowsTheLivePack) {
  {
    CResourcePack pack("/nonexistent/Torva.rsc");
    EXPECT_EQ(CResourcePack::GetGlobal(), &pack);
  }
  EXPECT_EQ(CResourcePack::GetGlobal(), nullptr);
  // The table outlives the pack, so its calls have to cope with having none: a null file and
  // false.
  EXPECT_EQ(GetFileFunctions()->open("x", "r"), nullptr);
  EXPECT_FALSE(GetFileFunctions()->exists("x"));
}

// Every count, length and offset of the directory is bounded by the file.
TEST(Pack, CorruptDirectoriesAreRejected) {
  const std::string dir = testenv::FreshDir();
  const std::string good = BuildPack(dir, {{"a.txt", "alpha"}, {"b.txt", "bravo"}}, "good.rsc");
  std::string bytes = ReadText(good);
  // The two texts have five bytes each, which makes the last 10. Knowing the exact size is what
  // lets the cases below step just past the end.
  ASSERT_EQ(bytes.size(), kPackHeaderSize + 2 * kPackEntrySize + 10);
  // These pointers reach into the string's own storage and hold only until it is resized. The one
  // patch that resizes it uses none of them.
  auto header = [&](std::string& b) { return reinterpret_cast<SPackHeader*>(b.data()); };
  auto entry = [&](std::string& b, int i) {
    return reinterpret_cast<SPackEntry*>(b.data() + kPackHeaderSize + i * kPackEntrySize);
  };
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture anything and get the records and the
    // bytes as arguments.
    void (*patch)(SPackHeader*, SPackEntry*, SPackEntry*, std::string&);
    EPackCheck check;
  } cases[] = {
      {"short header", [](SPackHeader*, SPackEntry*, SPackEntry*, std::string& b) { b.resize(10); },
       EPackCheck::ShortHeader},
      {"huge count",
       [](SPackHeader* h, SPackEntry*, SPackEntry*, std::string&) { h->count = 0xFFFFFFFFu; },
       EPackCheck::DirectoryRange},
      {"count one too many",
       [](SPackHeader* h, SPackEntry*, SPackEntry*, std::string&) { h->count = 3; },
       EPackCheck::DirectoryRange},
      {"directory past the end",
       [](SPackHeader* h, SPackEntry*, SPackEntry*, std::string&) { h->dirOffset = 1u << 30; },
       EPackCheck::DirectoryRange},
      {"name over 260",
       [](SPackHeader*, SPackEntry*, SPackEntry* e, std::string&) { e->nameLength = 261; },
       EPackCheck::NameLength},
      {"name length + 1 wraps",
       [](SPackHeader*, SPackEntry* e, SPackEntry*, std::string&) { e->nameLength = 0xFFFFFFFFu; },
       EPackCheck::NameLength},
      {"data past the end",
       [](SPackHeader*, SPackEntry*, SPackEntry* e, std::string&) { e->size = 6; },
       EPackCheck::DataRange},
      {"offset + size wraps",
       [](SPackHeader*, SPackEntry* e, SPackEntry*, std::string&) {
         // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, which looks like a place inside the file.
         // The range check has to catch this before or without such a sum.
         e->offset = 0xFFFFFFF0u;
         e->size = 0x20;
       },
       EPackCheck::DataRange},
  };
  const std::string logPath = dir + "/Torva.log";
  CLogFile log(logPath.c_str(), 0, true);
  // Rejections are reported through this global log, so it must be set before the first damaged
  // pack is opened.
  g_pLogFile = &log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case patches a fresh copy, so exactly one thing is wrong in each file.
    std::string b = bytes;
    c.patch(header(b), entry(b, 0), entry(b, 1), b);
    const std::string path = dir + "/bad.rsc";
    WriteText(path, b);
    CResourcePack pack(path.c_str());
    EXPECT_FALSE(pack.IsOpen());
    EXPECT_EQ(pack.GetOpenResult(), CResourcePack::OPEN_CORRUPT);
    EXPECT_EQ(pack.GetCheck(), c.check);
    EXPECT_EQ(pack.OpenFile("a.txt"), nullptr);
  }
  // log is a local variable; the global must not point to it once the test ends.
  g_pLogFile = nullptr;
  const std::string logged = ReadText(logPath);
  EXPECT_NE(logged.find("Resource pack " + dir +
                        "/bad.rsc rejected: directory runs past the end of the file\r\n"),
            std::string::npos)
      << logged;
  // Entries are numbered from zero: this case patched the second record, the one below the first.
  EXPECT_NE(logged.find("rejected: entry name longer than 260 characters (entry 1)"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("rejected: entry data runs past the end of the file (entry 0)"),
            std::string::npos)
      << logged;
  // A 260-character name fills its field exactly and is fine.
  std::string b = bytes;
  std::string name(260, 'n');
  // No closing zero is copied, so the name's end has to come from nameLength.
  std::memcpy(entry(b, 1)->name, name.data(), 260);
  entry(b, 1)->nameLength = 260;
  WriteText(dir + "/long.rsc", b);
  CResourcePack pack((dir + "/long.rsc").c_str());
  ASSERT_TRUE(pack.IsOpen());
  EXPECT_EQ(ReadAll(pack, name.c_str()), "bravo");
}

TEST_F(PackTest, LineReader) {
  OpenPack();
  const std::string eight = dir + "/eight.txt", longLine = dir + "/long.txt";
  WriteText(eight, "ab\r\n\r\ncd");
  WriteText(longLine, "abcdefghij\nxy");
  SFileFunctions* ff = GetFileFunctions();
  // gets stores up to the given count and then a zero, so the buffer needs one byte more than the
  // count: 255 for these 256.
  char buffer[256];
  for (const char* name : {"lines.txt", "Data/lines.txt"}) {  // packed and loose
    SCOPED_TRACE(name);
    tagXF* f = ff->open(name, "rb");
    ASSERT_NE(f, nullptr);
    std::memset(buffer, 0, sizeof buffer);
    ASSERT_EQ(ff->gets(buffer, 255, f), buffer);
    // Bytes behind the line break may stay in the buffer, so only the line itself is compared. The
    // position tells where the next line starts: two letters and CR LF make 4.
    EXPECT_EQ(std::strncmp(buffer, "ab", 2), 0);
    EXPECT_EQ(f->position, 4);
    EXPECT_EQ(ff->tell(f), 4);
    ASSERT_EQ(ff->gets(buffer, 255, f), buffer);
    EXPECT_STREQ(buffer, "cd");
    EXPECT_TRUE(ff->eof(f));
    EXPECT_EQ(ff->gets(buffer, 255, f), nullptr);
    ff->close(f);
  }
  tagXF* f = ff->open(eight.c_str(), "r");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ff->gets(buffer, 10, f), buffer);
  EXPECT_EQ(std::memcmp(buffer, "ab\r\n\r\ncd", 9), 0);  // all eight bytes and the zero
  // The position moves behind the whole run of line breaks, 2 + 2 + 2 = 6, so the blank line is
  // never returned by itself.
  EXPECT_EQ(f->position, 6);
  ff->close(f);

  f = ff->open(longLine.c_str(), "r");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ff->gets(buffer, 4, f), buffer);
  // Without a break among the four characters the piece is returned as it is, and the next call
  // goes on from there.
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(f->position, 4);
  ASSERT_EQ(ff->gets(buffer, 10, f), buffer);  // "efghij\nxy": the break is inside
  // 4 already read, 6 for "efghij" and 1 for the line feed make 11.
  EXPECT_EQ(f->position, 11);
  ASSERT_EQ(ff->gets(buffer, 10, f), buffer);
  EXPECT_STREQ(buffer, "xy");
  ff->close(f);
}

TEST_F(PackTest, CacheKeepsMappedNames) {
  OpenPack();
  tagXFCACHE* a = pack->CacheFile("Data\\shadowed.txt");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(a->name), loose + "/shadowed.txt");
  // "/shadowed.txt" adds 13 characters to the folder: the slash, eight letters and ".txt".
  EXPECT_EQ(a->nameLength, int(loose.size() + 13));
  EXPECT_EQ(std::string(static_cast<char*>(a->data), size_t(a->dataLength)), "loose");
  tagXFCACHE* b = pack->CacheFile("dir\\a.txt");
  ASSERT_NE(b, nullptr);
  // Names from the pack keep their own path, but the backslash has become a slash.
  EXPECT_STREQ(b->name, "dir/a.txt");
  EXPECT_EQ(pack->CacheFile("missing.txt"), nullptr);
  pack->ReleaseCachedFile(a);
  pack->ReleaseCachedFile(nullptr);
  // b is left for the pack to free.
}

TEST_F(PackTest, DataPrefixMapping) {
  OpenPack();
  // Just the four letters are replaced, whatever follows them: "Data/x" gives "/d" + "/x" and
  // "Database" gives "/d" + "base".
  ASSERT_TRUE(pack->SetDataFolder("/d"));
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"Data/x", "/d/x"},
               {"DATA\\x", "/d\\x"},
               {"Database", "/dbase"},
               {"Dat", "Dat"},
               {"xData", "xData"}};
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.in);
    // True means that the result fits, not that a prefix was found; "Dat" and "xData" pass
    // unchanged.
    EXPECT_TRUE(pack->MapDataPrefix(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
  ASSERT_TRUE(pack->SetDataFolder("/a/long/data/folder"));
  char small[12] = "Data/x.txt";
  // The result would need 19 + 6 characters and a zero, far more than 12. On failure the buffer
  // keeps its old text.
  EXPECT_FALSE(pack->MapDataPrefix(small, sizeof small));
  EXPECT_STREQ(small, "Data/x.txt");
  EXPECT_FALSE(pack->SetDataFolder(std::string(260, 'f').c_str()));
  // The folder name that was too long has not replaced the one set before.
  EXPECT_STREQ(pack->GetDataFolder(), "/a/long/data/folder");
}

TEST_F(PackTest, FileTimeOfLooseFilesOnly) {
  OpenPack();
  const std::string path = loose + "/shadowed.txt";
  // The second value is the modification time. Its 500 nanoseconds are 5 steps of 100, the unit of
  // a file time, hence the + 5 below.
  const timespec times[2] = {{1368000000, 0}, {1368000000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const uint64_t ft = pack->GetFileTime("Data/shadowed.txt");
  EXPECT_EQ(ft, 116444736000000000ull + 1368000000ull * 10000000ull + 5);
  EXPECT_EQ(FileTimeToUnixTime(ft), 1368000000u);
  // Packed entries carry no time, so 0 stands for "not a loose file" here and once loose files are
  // off.
  EXPECT_EQ(pack->GetFileTime("Data/only-packed.txt"), 0u);
  pack->SetLooseFiles(false);
  EXPECT_EQ(pack->GetFileTime("Data/shadowed.txt"), 0u);
}

// Loose files made, renamed and removed after the index of the data folder was built, by
// this process or outside it, keep their precedence over the pack.
TEST_F(PackTest, LooseIndexFollowsTheDataFolder) {
  OpenPack();
  // Read once before anything changes, so that the index exists and the steps below test how it
  // follows the folder, not how it is first built.
  EXPECT_EQ(ReadAll(*pack, "Data/only-packed.txt"), "in pack");
  ASSERT_TRUE(pack->IsLooseIndexWatching());

  const std::string shadow = loose + "/only-packed.txt";
  WriteText(shadow, "written later");
  EXPECT_EQ(ReadAll(*pack, "Data/Only-Packed.txt"), "written later");
  ASSERT_EQ(::unlink(shadow.c_str()), 0);
  EXPECT_EQ(ReadAll(*pack, "Data/only-packed.txt"), "in pack");

  // Through the pack's own write, and in folders made after the start.
  tagXF* f = pack->OpenFileForWrite(shadow.c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pack->WriteFile(f, "own", 3), 3);
  // The write handle is still open here, so both the new name and its bytes must be visible before
  // the file is closed.
  EXPECT_EQ(ReadAll(*pack, "Data/only-packed.txt"), "own");
  pack->CloseFile(f);
  WriteText(loose + "/New/Deep/f.txt", "deep");
  EXPECT_EQ(ReadAll(*pack, "Data/new/deep/F.TXT"), "deep");

  // A rename moves the name; of two spellings, removing one leaves the other.
  ASSERT_EQ(::rename((loose + "/Sub/Mixed.TXT").c_str(), (loose + "/Sub/Other.txt").c_str()), 0);
  EXPECT_EQ(ReadAll(*pack, "Data/sub/mixed.txt"), "<null>");
  EXPECT_EQ(ReadAll(*pack, "Data/sub/other.txt"), "mixed case");
  WriteText(loose + "/Twin.txt", "upper");
  // Both spellings fold to one name. Removing one must not drop that name while the other file is
  // still there.
  WriteText(loose + "/twin.txt", "lower");
  ASSERT_EQ(::unlink((loose + "/twin.txt").c_str()), 0);
  EXPECT_EQ(ReadAll(*pack, "Data/twin.txt"), "upper");

  // Names the index does not answer go to the file system: "..", a linked folder.
  const std::string outside = dir + "/outside";
  WriteText(outside + "/x.txt", "linked");
  ASSERT_EQ(::symlink(outside.c_str(), (loose + "/Linked").c_str()), 0);
  EXPECT_EQ(ReadAll(*pack, "Data/linked/x.txt"), "linked");
  EXPECT_EQ(ReadAll(*pack, "Data/Sub/../shadowed.txt"), "loose");

  // Another data folder is indexed afresh.
  ASSERT_TRUE(pack->SetDataFolder(outside.c_str()));
  EXPECT_EQ(ReadAll(*pack, "Data/x.txt"), "linked");
  // The new folder has no such file, so an answer of "loose" would come from the index of the old
  // one.
  EXPECT_EQ(ReadAll(*pack, "Data/shadowed.txt"), "packed");
  EXPECT_TRUE(pack->IsLooseIndexWatching());
}

// A data root apart from the data folder has an index of its own: files made, renamed and
// removed below it after the index was built are found as the file system finds them.
TEST_F(PackTest, ADataRootApartFromTheDataFolderIsIndexedAndFollowed) {
  OpenPack();
  const std::string root = dir + "/root";
  const auto read = [&](const char* name) { return ReadAll(*pack, (root + name).c_str()); };
  WriteText(root + "/levels/a.txt", "first");
  ASSERT_TRUE(SetDataRootPath((root + "/").c_str()));
  EXPECT_EQ(read("/levels/a.txt"), "first");
  ASSERT_TRUE(pack->IsDataRootIndexWatching());
  // Both names are asked for while they do not exist, so a miss that was remembered would show as
  // a wrong answer once the files are made.
  EXPECT_EQ(read("/levels/b.txt"), "<null>");
  EXPECT_EQ(read("/city/layers/b.txt"), "<null>");

  WriteText(root + "/levels/b.txt", "later");
  EXPECT_EQ(read("/Levels/B.TXT"), "later");
  ASSERT_EQ(::rename((root + "/levels/a.txt").c_str(), (root + "/levels/c.txt").c_str()), 0);
  EXPECT_EQ(read("/levels/a.txt"), "<null>");
  EXPECT_EQ(read("/levels/c.txt"), "first");
  WriteText(root + "/city/layers/b.txt", "deep");
  EXPECT_EQ(read("/city/layers/b.txt"), "deep");
  tagXF* f = pack->OpenFileForWrite((root + "/own.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pack->WriteFile(f, "own", 3), 3);
  pack->CloseFile(f);
  EXPECT_EQ(read("/own.txt"), "own");
  ASSERT_EQ(::unlink((root + "/own.txt").c_str()), 0);
  EXPECT_EQ(read("/own.txt"), "<null>");
  EXPECT_EQ(ReadAll(*pack, "Data/shadowed.txt"), "loose") << "the data folder as before";

  // A data root that names the data folder, by its text or by another spelling, is left to
  // that folder's index.
  ASSERT_TRUE(SetDataRootPath((loose + "/").c_str()));
  EXPECT_FALSE(pack->IsDataRootIndexWatching());
  // This spelling resolves through the root folder made above and ends in the loose folder, so
  // comparing text alone would not recognise it.
  ASSERT_TRUE(SetDataRootPath((dir + "/root/../loose/").c_str()));
  EXPECT_FALSE(pack->IsDataRootIndexWatching());
  EXPECT_EQ(ReadAll(*pack, (dir + "/root/../loose/shadowed.txt").c_str()), "loose");
  // The data root is set apart from the pack, so it is cleared here and does not carry over into
  // other tests.
  SetDataRootPath("");
  EXPECT_FALSE(pack->IsDataRootIndexWatching());
}

TEST_F(PackTest, LooseIndexSeesFilesOfAnotherProcess) {
  OpenPack();
  EXPECT_EQ(ReadAll(*pack, "Data/only-packed.txt"), "in pack");
  ASSERT_TRUE(pack->IsLooseIndexWatching());
  // The first round writes the file in a child process; the empty text of the second stands for
  // removing it again.
  for (const char* text : {"from a child", ""}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it runs no destructors on its copy of the pack and never
    // returns into the test runner.
    if (child == 0) {
      const std::string path = loose + "/only-packed.txt";
      bool ok = true;
      if (*text != '\0') {
        WriteText(path, text);
      } else {
        ok = ::unlink(path.c_str()) == 0;
      }
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting makes sure the change is complete before the parent looks for it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadAll(*pack, "Data/only-packed.txt"), *text ? text : "in pack");
  }
}

// A relative data folder is the one below the working folder it was named in: the index
// answers for it under either spelling and keeps following it after the working folder moves.
TEST_F(PackTest, ARelativeDataFolderStaysTheOneItWasNamedIn) {
  char before[PATH_MAX];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  // Puts the working folder back even when an ASSERT ends the test early; tests that run later
  // share the same process.
  struct Back {
    const char* to;
    ~Back() { EXPECT_EQ(::chdir(to), 0); }
  } back{before};
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  char here[PATH_MAX];
  // Asked of the system and not taken from dir, so the absolute spelling matches the one the
  // working folder resolves to.
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  const std::string absolute = std::string(here) + "/loose/";

  CLooseFileIndex index;
  EXPECT_TRUE(index.MayExist("loose/", "loose/shadowed.txt"));
  EXPECT_FALSE(index.MayExist("loose/", "loose/missing.txt"));
  // An absolute name must be recognised as lying below the folder that was given as relative, with
  // case ignored as before.
  EXPECT_TRUE(index.MayExist("loose/", (absolute + "Sub/mixed.txt").c_str()));
  EXPECT_FALSE(index.MayExist("loose/", (absolute + "missing.txt").c_str()));

  OpenPack();
  ASSERT_TRUE(pack->SetDataFolder("loose"));
  EXPECT_EQ(ReadAll(*pack, "Data/shadowed.txt"), "loose");
  ASSERT_TRUE(pack->IsLooseIndexWatching());
  // A folder made later is followed by a rebuild, from the folder first named.
  ASSERT_EQ(::chdir("/"), 0);
  WriteText(loose + "/New/f.txt", "new");
  EXPECT_TRUE(pack->IsLooseIndexWatching());
  EXPECT_TRUE(index.MayExist("loose/", (absolute + "new/F.txt").c_str()));
}

TEST_F(PackTest, DataFilesOpenUnderTheDataRoot) {
  OpenPack();
  ASSERT_TRUE(SetDataRootPath((loose + "/").c_str()));
  tagXF* f = OpenDataFileForRead("shadowed.txt", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->size, 5);
  pack->CloseFile(f);
  // The file exists, so the mode alone is the reason for the null: this call opens for reading
  // only.
  EXPECT_EQ(OpenDataFileForRead("shadowed.txt", "wb"), nullptr);
  SetDataRootPath("");

  int length = 0;
  // The prefix goes in front of the name, giving "dir/a.txt"; "a.txt" by itself is not in the
  // pack. A null prefix, used below, adds nothing.
  void* block = ReadWholeFileWithPrefix("a.txt", &length, "dir/");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(length, 5);
  PHeapManager::Free(block);
  block = ReadWholeFileWithPrefix("a.txt2", &length, nullptr);
  ASSERT_NE(block, nullptr);
  PHeapManager::Free(block);
}

TEST_F(PackTest, OpenFilesAreFreedWithThePack) {
  OpenPack();
  // Nothing from here on is closed by the test: a packed file, a loose one, one being written and
  // a cached block are all left to the pack's destructor.
  ASSERT_NE(pack->OpenFile("dir/a.txt"), nullptr);
  ASSERT_NE(pack->OpenFile("Data/shadowed.txt"), nullptr);
  ASSERT_NE(pack->OpenFileForWrite((dir + "/w.txt").c_str(), "w"), nullptr);
  ASSERT_NE(pack->CacheFile("dir/a.txt"), nullptr);
  pack.reset();  // the leak checker sees anything left behind
}

TEST(PackBuildTool, BuildsAPackFromAFolder) {
  const std::string dir = testenv::FreshDir();
  WriteText(dir + "/src/dir/a.txt", "alpha");
  WriteText(dir + "/src/a.txt2", "two");
  const std::string command =
      std::string(KORVANTA_PACKBUILD) + " " + dir + "/src " + dir + "/Torva.rsc > /dev/null";
  // Zero means that the tool was found, ran and reported success.
  ASSERT_EQ(std::system(command.c_str()), 0);
  CResourcePack pack((dir + "/Torva.rsc").c_str());
  ASSERT_TRUE(pack.IsOpen());
  EXPECT_EQ(pack.GetEntryCount(), 2u);
  // Names are stored relative to the source folder and are found with the same folding of case and
  // separators as in other packs.
  EXPECT_EQ(ReadAll(pack, "DIR\\A.TXT"), "alpha");
  EXPECT_EQ(ReadAll(pack, "a.txt"), "<null>");
  EXPECT_EQ(ReadAll(pack, "A.TXT2"), "two");
}

TEST(PackBuildTool, FolderNamesThatDifferOnlyInCaseAreRefused) {
  const std::string dir = testenv::FreshDir();
  WriteText(dir + "/src/dir/a.txt", "alpha");
  WriteText(dir + "/src/DIR/A.TXT", "twin");
  CResourcePackWriter writer;
  std::string error;
  // Lookups ignore case, so in a pack one of these two files would hide the other. Adding the
  // folder fails instead and the message names the clash.
  EXPECT_FALSE(writer.AddFolder(dir + "/src", &error));
  EXPECT_NE(error.find("dir/a.txt"), std::string::npos) << error;
}

}  // namespace
