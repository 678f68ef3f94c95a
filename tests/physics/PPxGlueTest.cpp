/*
 * Tests the pieces that join the engine to PhysX: a fixed-size memory stream, the aligned
 * allocator, the error callback that writes to the engine log, and the handler for debugger
 * connections. The log tests swap the global log for a file in a fresh folder and search its text
 * afterwards. The mesh test brings the parts together: a cooked cube goes through the stream into
 * a physics object built on the glue's own allocator and error callback, and a cut copy has to end
 * in a log line instead of a mesh. That physics object is shared by the tests of the process that
 * need it.
 */
#include "physics/PPxGlue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include "engine/PNodeFactory.h"
#include "engine/game/PGameStateBase.h"
#include "platform/px/PxCookedMesh.h"
#include "registry/RegisterTypes.h"
#include "scene/level/PMainGroup.h"
#include "support/TestEnv.h"

namespace {

TEST(PPxMemoryStream, ReadsAndWritesStopAtTheCapacity) {
  PPxMemoryStream stream(64);
  EXPECT_EQ(stream.GetCapacity(), 64u);
  EXPECT_EQ(stream.GetPosition(), 0u);
  for (PxU32 i = 0; i < 64; ++i) {
    ASSERT_EQ(stream.GetBuffer()[i], 0) << "zero-filled";
  }
  PxU8 bytes[100];
  for (int i = 0; i < 100; ++i) {
    bytes[i] = static_cast<PxU8>(i + 1);
  }
  EXPECT_EQ(stream.write(bytes, 60), 60u);
  // The position is at 60 of 64, so only 4 of the 10 bytes fit; the return value tells the caller
  // how many were taken.
  EXPECT_EQ(stream.write(bytes, 10), 4u) << "a write past the end is cut";
  EXPECT_EQ(stream.GetPosition(), 64u);
  EXPECT_EQ(stream.write(bytes, 1), 0u) << "a full stream takes nothing";
  EXPECT_EQ(stream.GetCapacity(), 64u) << "it never grows";

  // Reads and writes share one position, so the stream has to be rewound before its content can be
  // read.
  stream.Rewind();
  PxU8 out[100] = {};
  EXPECT_EQ(stream.read(out, 60), 60u);
  EXPECT_EQ(out[59], 60);
  EXPECT_EQ(stream.read(out, 100), 4u) << "100 bytes at position 60 of 64";
  EXPECT_EQ(stream.GetPosition(), 64u);
  // Positions 60 to 63 hold 1 to 4, because the second write began again at the start of the
  // source.
  EXPECT_EQ(out[3], 4);
  EXPECT_EQ(stream.read(out, 100), 0u);

  // After release the stream acts like one of capacity zero: reads and writes return 0 and do not
  // touch a buffer.
  stream.ReleaseBuffer();
  EXPECT_EQ(stream.GetCapacity(), 0u);
  EXPECT_EQ(stream.GetPosition(), 0u);
  EXPECT_EQ(stream.read(out, 10), 0u);
  EXPECT_EQ(stream.write(bytes, 10), 0u);
  PPxMemoryStream empty(0);
  EXPECT_EQ(empty.read(out, 1), 0u);
}

TEST(PPxAllocator, GivesSixteenByteAlignedPhysicsHeapBlocks) {
  PPxAllocator& allocator = GetPxAllocator();
  // 15, 16 and 17 lie around the alignment step, where a rounding mistake would show first.
  for (std::size_t size : {1u, 15u, 16u, 17u, 1000u, 65536u}) {
    void* block = allocator.allocate(size, "type", "file", 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
    // Touches the last byte, so the block must really be as long as was asked for.
    static_cast<char*>(block)[size - 1] = 1;
    allocator.deallocate(block);
  }
}

// Puts a log file of its own in place of the global one for each test, and gives the former log
// back afterwards.
class PPxErrorLog : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = testenv::FreshDir() + "/physics.log";
    m_previous = g_pLogFile;
    g_pLogFile = new CLogFile(m_path.c_str(), 3, true);
  }
  void TearDown() override {
    delete g_pLogFile;
    g_pLogFile = m_previous;
  }
  std::string Text() const {
    // Binary mode keeps the "\r\n" that a test searches for. The log is still open here, so its
    // lines must already have reached the file.
    std::ifstream in(m_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string m_path;
  CLogFile* m_previous = nullptr;
};

TEST_F(PPxErrorLog, ReportsBecomeLogLinesWithTheirTypeText) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{1, "info"},
               {2, "warning"},
               {4, "invalid parameter"},
               {8, "invalid operation"},
               {16, "out of memory"},
               {32, "unknown error"},
               {0, "unknown error"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(PPxg_PxErrorCallback::GetTypeText(c.code), c.text) << c.code;
  }
  // The cast passes a code that falls to the "unknown error" text. Message and source position are
  // expected on two lines of the log.
  GetPxErrorCallback().reportError(static_cast<PxErrorCode::Enum>(32), "boom", "PxScene.cpp", 7);
  EXPECT_NE(Text().find("PhysX error: unknown error: boom\r\nPxScene.cpp: 7"), std::string::npos)
      << Text();
}

TEST_F(PPxErrorLog, ReportsAreDroppedWhileALevelEditorLevelPlays) {
  // The node types are registered afresh before the game state is created by name.
  GetNodeFactory()->Reset();
  RegisterTypeNames();
  RegisterEngineTypes();
  auto* state = PGameStateBase::CreateNamed("gameStateBase");
  GetGlobalMainGroup()->SetGameState(state);
  state->SetPlayingCementLevel(1);
  GetPxErrorCallback().reportError(PxErrorCode::eDEBUG_WARNING, "hidden", "f", 1);
  // The same callback logs again as soon as the flag is cleared, so the flag is looked at on each
  // report.
  state->SetPlayingCementLevel(0);
  GetPxErrorCallback().reportError(PxErrorCode::eDEBUG_WARNING, "shown", "f", 2);
  EXPECT_EQ(Text().find("hidden"), std::string::npos);
  EXPECT_NE(Text().find("PhysX error: warning: shown"), std::string::npos);
  // The main group must not keep pointing at the state once it is deleted.
  GetGlobalMainGroup()->SetGameState(nullptr);
  delete state;
}

// The engine's foundation and physics object: the glue's allocator and error log.
PxPhysics& EnginePhysics() {
  // A static local runs the lambda on first use only; later callers get the same physics object,
  // and no test here releases it.
  static PxPhysics* physics = [] {
    PxFoundation* foundation =
        PxCreateFoundation(PX_PHYSICS_VERSION, GetPxAllocator(), GetPxErrorCallback());
    return PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
  }();
  return *physics;
}

TEST_F(PPxErrorLog, CookedMeshesTravelThroughTheMemoryStream) {
  const PxVec3 cube[8] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                          {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
  // Eight corners of three 4-byte floats take 96 bytes; with the 16 others the stream is 112 bytes
  // long, exactly full after cooking.
  PPxMemoryStream stream(16 + 8 * 12);
  ASSERT_TRUE(PxCookConvexMesh(cube, 8, stream));
  stream.Rewind();
  PxConvexMesh* mesh = EnginePhysics().createConvexMesh(stream);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->getNbVertices(), 8u);
  mesh->release();
  // Bytes of a stream one byte short of what its counts need: logged, no mesh.
  PPxMemoryStream shortStream(16 + 8 * 12 - 1);
  PxU8 bytes[16 + 8 * 12];
  stream.Rewind();
  stream.read(bytes, sizeof(bytes));
  // The 112 bytes are cut to the 111 that fit, so the data ends one byte early while its start is
  // unchanged.
  shortStream.write(bytes, sizeof(bytes));
  shortStream.Rewind();
  EXPECT_EQ(EnginePhysics().createConvexMesh(shortStream), nullptr);
  EXPECT_NE(Text().find("PhysX error: invalid parameter: createConvexMesh: bad cooked stream"),
            std::string::npos)
      << Text();
}

TEST(PPxPvdConnectionHandler, DisconnectionSwitchesTheDebuggerOptionsOff) {
  PxPhysics& physics = EnginePhysics();
  PPxPvdConnectionHandler handler;
  // The manager holds on to a handler that lives on this stack frame, so it has to be removed
  // before the test returns.
  physics.getPvdConnectionManager()->addHandler(handler);
  PxVisualDebugger* debugger = physics.getVisualDebugger();
  debugger->setVisualizeConstraints(true);
  debugger->setVisualDebuggerFlag(1, true);
  PvdConnection connection;
  handler.onPvdConnected(connection);
  handler.onPvdSendClassDescriptions(connection);
  EXPECT_TRUE(debugger->getVisualizeConstraints()) << "connecting changes nothing";
  // Goes through the manager, unlike the direct calls above, so it also shows that the registered
  // handler is reached.
  physics.getPvdConnectionManager()->notifyDisconnected();
  EXPECT_FALSE(debugger->getVisualizeConstraints());
  EXPECT_EQ(debugger->getVisualDebuggerFlags() & 1u, 0u);
  physics.getPvdConnectionManager()->removeHandler(handler);
  EXPECT_EQ(physics.getPvdConnectionManager()->getNbHandlers(), 0u);
}

}  // namespace
