/*
 * Checks the binary token reader against small files built in memory with TokenFile. The fixture
 * writes the tokens to disk and opens the reader on them, and a test then reads them back in order
 * as node headers, values or skipped blocks. A read that fails clears the flag behind IsValid and
 * yields an empty value, so most tests look at both. Tests that concern messages put their own log
 * in g_pLogFile for a while and read the log file afterwards.
 */
#include "core/PBinaryFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/CLogFile.h"
#include "core/SFileFunctions.h"
#include "core/TokenFile.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"

namespace {

// Gives each test a reader and a file of its own. The reader does not get its old file closed by
// Load, so a test that loads again closes the first one itself.
class PBinaryFileReaderTest : public testenv::PackFolderTest {
 protected:
  // Opens a reader over the bytes of tokens.
  void Load(const TokenFile& tokens) {
    packtest::WriteText(m_path, tokens.Bytes());
    // Starts the numbering of unnamed nodes again, which CounterRestartsAfterReset depends on.
    reader.Reset();
    ASSERT_TRUE(reader.Open(m_path.c_str()));
  }
  void TearDown() override {
    // The file is null when the test never opened one or the opening failed.
    if (reader.GetFile()) {
      GetFileFunctions()->close(reader.GetFile());
    }
  }

  std::string m_path = Path("scene.pra");
  PBinaryFileReader reader;
};

TEST_F(PBinaryFileReaderTest, NodeHeaders) {
  Load(TokenFile()
           .S("DEF")
           .S("box")
           .S("Transform")
           .S("{")
           .S("Transform")
           .S("{")
           .S("USE")
           .S("box")
           .S("]")
           .S("Transform")
           .S("{"));
  EXPECT_EQ(reader.NextNode(), PFileReader::kNodeDef);
  EXPECT_STREQ(reader.GetNodeName(), "box");
  EXPECT_STREQ(reader.GetNodeType(), "Transform");
  EXPECT_EQ(reader.NextNode(), PFileReader::kNodeDef);  // the "{" was consumed
  // A header without DEF gets a running number as its name.
  EXPECT_STREQ(reader.GetNodeName(), "0");
  EXPECT_STREQ(reader.GetNodeType(), "Transform");
  EXPECT_EQ(reader.NextNode(), PFileReader::kNodeUse);
  EXPECT_STREQ(reader.GetNodeName(), "box");
  // USE refers to a node by name and carries no type, so the type of the header before it must not
  // linger.
  EXPECT_STREQ(reader.GetNodeType(), "");
  EXPECT_EQ(reader.NextNode(), PFileReader::kNodeListEnd);
  EXPECT_STREQ(reader.GetNodeName(), "");
  EXPECT_EQ(reader.NextNode(), PFileReader::kNodeDef);
  // The number moves on only for unnamed nodes; the USE and the list end in between did not use
  // one up.
  EXPECT_STREQ(reader.GetNodeName(), "1");
  EXPECT_TRUE(reader.IsValid());
  EXPECT_EQ(reader.NextNode(), PFileReader::kNodeEnd);
  EXPECT_FALSE(reader.IsValid());
}

TEST_F(PBinaryFileReaderTest, CounterRestartsAfterReset) {
  Load(TokenFile().S("Transform").S("{"));
  reader.NextNode();
  EXPECT_STREQ(reader.GetNodeName(), "0");
  GetFileFunctions()->close(reader.GetFile());
  Load(TokenFile().S("Transform").S("{"));
  reader.NextNode();
  EXPECT_STREQ(reader.GetNodeName(), "0");
}

TEST_F(PBinaryFileReaderTest, CutHeadersEndTheFile) {
  // The file stops after the name, before any type, so there is no complete header to report.
  Load(TokenFile().S("DEF").S("box"));
  EXPECT_EQ(reader.NextNode(), PFileReader::kNodeEnd);
  GetFileFunctions()->close(reader.GetFile());
  Load(TokenFile().S("USE"));
  EXPECT_EQ(reader.NextNode(), PFileReader::kNodeEnd);
}

TEST_F(PBinaryFileReaderTest, FieldsAndValues) {
  Load(TokenFile()
           .S("translation")
           .F(1.0f)
           .F(2.0f)
           .F(3.0f)
           .S("rotation")
           .F(0.0f)
           .F(0.0f)
           .F(2.0f)
           .F(3.14159265f)
           .S("visible")
           .I(1)
           .S("name")
           .S("wall")
           .S("file")
           .S("a.dds")
           .S("}"));
  EXPECT_STREQ(reader.ReadString(), "translation");
  PVec3 v = reader.ReadVec3();
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.z, 3.0f);
  EXPECT_STREQ(reader.ReadString(), "rotation");
  // The tokens are an axis and an angle. The axis (0, 0, 2) is scaled to length 1, and the half
  // angle of pi/2 gives z = sin = 1 and w = cos = 0. Without the scaling z would be 2.
  PQuat q = reader.ReadRotation();
  EXPECT_NEAR(q.z, 1.0f, 1e-6);
  EXPECT_NEAR(q.w, 0.0f, 1e-6);
  EXPECT_STREQ(reader.ReadString(), "visible");
  EXPECT_EQ(reader.ReadBool(), 1);
  EXPECT_STREQ(reader.ReadString(), "name");
  // The pointer is kept across two more reads and compared after them, so a shared buffer would
  // show here as "a.dds" or "file".
  const char* word = reader.ReadWord();
  EXPECT_STREQ(reader.ReadString(), "file");
  const char* text = reader.ReadText();
  EXPECT_STREQ(word, "wall");  // separate buffers
  EXPECT_STREQ(text, "a.dds");
  // An empty string alone does not mean failure: at a closing brace the reader stays valid, as the
  // next check shows.
  EXPECT_STREQ(reader.ReadString(), "");  // "}" ends the field loop
  EXPECT_TRUE(reader.IsValid());
  EXPECT_EQ(reader.ReadInt(), 0);
  EXPECT_FALSE(reader.IsValid());
}

TEST_F(PBinaryFileReaderTest, SkipNextBlockConsumesTheWholeBlock) {
  Load(TokenFile().S("{").I(5).S("{").S("}").S("}").S("after"));
  // The braces take the depth to 1, 2, 1 and 0, and the skip stops there. Stopping at the first
  // "}" would leave the second one to be read instead of "after".
  reader.SkipNextBlock();
  EXPECT_TRUE(reader.IsValid());
  EXPECT_STREQ(reader.ReadString(), "after");
}

TEST_F(PBinaryFileReaderTest, SkipToBlockEndStopsAtTheClosingBrace) {
  // No opening brace here, since the reader already stands inside the block. The child's pair
  // cancels out and the next "}" ends it; the bare x byte between the tokens must not upset the
  // count.
  Load(TokenFile().S("size").F(1.0f).Raw("x").S("child").S("{").S("}").S("}").S("next"));
  reader.SkipToBlockEnd();
  EXPECT_STREQ(reader.ReadString(), "next");
}

TEST_F(PBinaryFileReaderTest, EndInsideABlockClearsTheGoodFlag) {
  // Two blocks are open when the data runs out, so the skip has to end without finding their
  // braces.
  Load(TokenFile().S("{").I(5).S("{"));
  reader.SkipNextBlock();
  EXPECT_FALSE(reader.IsValid());
}

TEST_F(PBinaryFileReaderTest, LongTokensAreCutWithAWarning) {
  const std::string logPath = Path("Torva.log");
  CLogFile log(logPath.c_str(), 1, true);
  // The global pointer has to be put back before log leaves its scope, or later messages would go
  // to a destroyed object.
  CLogFile* saved = g_pLogFile;
  g_pLogFile = &log;
  std::string longText = "head" + std::string(1500, 'a');
  // One text is 4 + 1500 = 1504 characters, over the limit, and the other is exactly 999, on it.
  // "next" shows that the cut part was consumed too.
  Load(TokenFile().S(longText).S(std::string(999, 'b')).S("next"));
  EXPECT_EQ(std::string(reader.ReadString()), longText.substr(0, 999));
  EXPECT_EQ(std::string(reader.ReadString()), std::string(999, 'b'));
  EXPECT_STREQ(reader.ReadString(), "next");
  EXPECT_TRUE(reader.IsValid());
  g_pLogFile = saved;
  const std::string logged = packtest::ReadText(logPath);
  EXPECT_NE(logged.find("a text of 1504 characters is cut to 999: 'headaaaa"), std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("bbbb"), std::string::npos) << "999 characters are kept whole";
}

// The file is read in chunks: values and texts across a chunk's end, and a cut text's rest
// passed over past several chunks, read as whole.
TEST_F(PBinaryFileReaderTest, TokensAcrossChunkEndsReadWhole) {
  TokenFile tokens;
  // The integers run 11 to 15 bytes past the end of the first chunk, whatever the chunk size is.
  const int ints = int(PBinaryFileReader::kChunkSize / 5) + 3;  // 5 bytes a token
  for (int i = 0; i < ints; ++i) {
    tokens.I(i);
  }
  const std::string huge(3 * PBinaryFileReader::kChunkSize, 'x');
  tokens.S("across the end").S(huge).F(2.5f).S("last");
  Load(tokens);
  for (int i = 0; i < ints; ++i) {
    ASSERT_EQ(reader.ReadInt(), i);
  }
  EXPECT_STREQ(reader.ReadString(), "across the end");
  EXPECT_EQ(std::string(reader.ReadString()), huge.substr(0, 999));
  EXPECT_FLOAT_EQ(reader.ReadFloat(), 2.5f);
  EXPECT_STREQ(reader.ReadString(), "last");
  EXPECT_TRUE(reader.IsValid());
  // Using up the last byte is not an error; the flag falls with the next read.
  EXPECT_EQ(reader.BytesLeft(), 0u);
  reader.ReadString();
  EXPECT_FALSE(reader.IsValid());
}

TEST_F(PBinaryFileReaderTest, LengthsPastTheEndClearTheGoodFlag) {
  struct Case {
    const char* what;
    // Given with explicit lengths in the cases below, because the zero bytes would otherwise end
    // the literals early. After the "s" come four length bytes, lowest first: 16 with two
    // characters behind it, 2147483647 with none, and a length with half its bytes.
    std::string bytes;
  } cases[] = {
      {"text past the end", TokenFile().Raw(std::string("s\x10\0\0\0ab", 7)).Bytes()},
      {"huge length", TokenFile().Raw(std::string("s\xff\xff\xff\x7f", 5)).Bytes()},
      {"length cut", TokenFile().Raw(std::string("s\x01\0", 3)).Bytes()},
  };
  for (const Case& c : cases) {
    TokenFile file;
    file.Raw(c.bytes);
    Load(file);
    EXPECT_STREQ(reader.ReadString(), "") << c.what;
    EXPECT_FALSE(reader.IsValid()) << c.what;
    GetFileFunctions()->close(reader.GetFile());
  }
  // One byte where a float needs four.
  Load(TokenFile().Raw("f\x01"));
  EXPECT_EQ(reader.ReadFloat(), 0.0f);
  EXPECT_FALSE(reader.IsValid());
}

// A float token that is not a finite number is refused as a cut-off token is: logged with the
// file, read as 0, and nothing after it is read; vectors and rotations read through it.
TEST_F(PBinaryFileReaderTest, NonFiniteFloatsEndTheFileWithALoggedError) {
  const std::string logPath = Path("Torva.log");
  bool opened = false;
  for (const float bad : {std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
    // The first pass reads single floats, the second reads the same tokens as a vector with the
    // bad value in y.
    for (int read = 0; read < 2; ++read) {
      if (opened) {
        GetFileFunctions()->close(reader.GetFile());
      }
      opened = true;
      Load(TokenFile().F(1.0f).F(bad).F(3.0f).S("after"));
      std::string logged;
      {
        // The inner scope closes the log before its file is read below.
        CLogFile log(logPath.c_str(), 1, true);
        CLogFile* saved = g_pLogFile;
        g_pLogFile = &log;
        if (read == 0) {
          EXPECT_EQ(reader.ReadFloat(), 1.0f);
          EXPECT_EQ(reader.ReadFloat(), 0.0f);
        } else {
          const PVec3 v = reader.ReadVec3();
          EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        }
        EXPECT_FALSE(reader.IsValid());
        // "after" is still in the file, but a failed reader hands out nothing more.
        EXPECT_STREQ(reader.ReadString(), "");
        g_pLogFile = saved;
      }
      logged = packtest::ReadText(logPath);
      EXPECT_NE(logged.find("Token file " + m_path + ": a float that is not a finite number"),
                std::string::npos)
          << logged;
    }
  }
}

TEST_F(PBinaryFileReaderTest, MissingFile) {
  reader.Reset();
  EXPECT_FALSE(reader.Open((m_dir + "/none.pra").c_str()));
  EXPECT_EQ(reader.GetFile(), nullptr);
  EXPECT_EQ(reader.NextNode(), PFileReader::kNodeEnd);
}

// The base class has harmless answers of its own: ReadString gives an empty text, ReadWord gives
// null and ReadRotation gives a quaternion with w = 1.
TEST(PFileReader, BaseClassReadsNothing) {
  PFileReader reader;
  reader.Reset();
  EXPECT_FALSE(reader.Open("x"));
  EXPECT_STREQ(reader.ReadString(), "");
  EXPECT_EQ(reader.ReadWord(), nullptr);
  EXPECT_EQ(reader.ReadRotation().w, 1.0f);
}

}  // namespace
