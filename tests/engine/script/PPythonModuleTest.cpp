// Script modules: class files from "startupScripts/" with their include blocks, clean-up, the
// compiled list, and the compiled-code encoding.
#include "ScriptTestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/PDataPaths.h"
#include "render/stream/PStream.h"
#include "core/PackTestFiles.h"
#include "engine/IScriptHost.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PPythonModule.h"

using namespace scripttest;

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture that gives each test an empty script folder, a fresh "loaded" list and a newly
// initialised module "Level". The class files append to that list as they run, so its contents
// show which files ran and in what order.
class PPythonModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The console's error count runs on from earlier tests, so NewErrors() reports the difference
    // from this starting value.
    m_errors = ScriptConsole().errors;
    std::filesystem::remove_all(Folder());
    // The list has to exist before Init, because the module takes over the names of "__main__" at
    // that point and the class files use "loaded" as a bare name.
    RunScript("loaded = []\n");
    m_module.Init("__main__");
  }
  void TearDown() override { m_module.Cleanup(); }
  static std::string Folder() { return std::string(GetDataRootPath()) + "startupScripts/"; }
  static void Write(const char* name, const std::string& text) {
    packtest::WriteText(Folder() + name, text);
  }
  // What the module's "loaded" list holds (the classes log their runs into it).
  std::string Loaded() { return EvalText("__import__('Level').loaded"); }
  int NewErrors() const { return ScriptConsole().errors - m_errors; }

  PPythonModule m_module{"Level"};
  int m_errors = 0;
};

TEST_F(PPythonModuleTest, IncludesRunFirstAndOnce) {
  Write("Base.py", "loaded.append('Base')\nclass Base: pass\n");
  // The spaces after the include name here, and the tab before it in Window.py, must not become
  // part of the class name.
  Write("Door.py", "#include Base  \nloaded.append('Door')\nclass Door(Base): pass\n");
  Write("Window.py", "#include\tBase\nloaded.append('Window')\nclass Window(Base): pass\n");
  EXPECT_TRUE(m_module.EnsureClass("Door"));
  EXPECT_TRUE(m_module.EnsureClass("Window"));
  EXPECT_TRUE(m_module.EnsureClass("Door"));  // present: nothing loads
  EXPECT_EQ(Loaded(), "['Base', 'Door', 'Window']");
  // Three files ran: Base counts once although both Door and Window include it.
  EXPECT_EQ(m_module.GetExecutedCount(), 3);
  EXPECT_EQ(NewErrors(), 0);
  // The module sees "__main__"'s names from its start.
  EXPECT_TRUE(EvalTrue("__import__('Level').Vec3 is Vec3"));
}

TEST_F(PPythonModuleTest, AShortLineEndsTheIncludeBlock) {
  Write("Never.py", "loaded.append('Never')\nclass Never: pass\n");
  // "#incl" is shorter than the directive itself, so scanning stops there and the next line is
  // just a Python comment. The empty first line of Sign.py has the same effect.
  Write("Lamp.py", "#incl\n#include Never\nloaded.append('Lamp')\nclass Lamp: pass\n");
  Write("Sign.py", "\n#include Never\nclass Sign: pass\n");
  EXPECT_TRUE(m_module.EnsureClass("Lamp"));
  EXPECT_TRUE(m_module.EnsureClass("Sign"));
  EXPECT_EQ(Loaded(), "['Lamp']");
}

TEST_F(PPythonModuleTest, FailuresAnswerFalse) {
  Write("Broken.py", "class Broken(:\n");
  Write("NeedsMissing.py", "#include Missing\nclass NeedsMissing: pass\n");
  Write("Loop.py", "#include Loop2\nclass Loop: pass\n");
  Write("Loop2.py", "#include Loop\nclass Loop2: pass\n");
  // A class with no file answers false without raising the error count, which is still only 1
  // after Broken.
  EXPECT_FALSE(m_module.EnsureClass("Missing"));
  EXPECT_FALSE(m_module.EnsureClass("Broken"));
  EXPECT_EQ(NewErrors(), 1);  // the compile error
  EXPECT_FALSE(m_module.EnsureClass("NeedsMissing"));
  EXPECT_FALSE(m_module.EnsureClass("Loop"));  // an include cycle ends, logged
  // A class name becomes a file name only as a plain identifier.
  Write("../Escape.py", "class Escape: pass\n");
  // The file was just written, so false here comes from the check on the name and not from a
  // failed search.
  EXPECT_FALSE(m_module.EnsureClass("../Escape"));
  EXPECT_FALSE(m_module.EnsureClass(""));
}

TEST_F(PPythonModuleTest, CreateScriptObjectLooksInTheModuleFirst) {
  // Both classes are called Crate; "where" tells which one was instantiated.
  Write("Crate.py", "class Crate:\n    def __init__(self, node): self.where = 'level'\n");
  RunScript("class Crate:\n    def __init__(self, node): self.where = 'main'\n");
  PDNode node;
  PyObject* instance = GetPythonMaster()->CreateScriptObject("Crate", &node, &m_module);
  ASSERT_NE(instance, nullptr);
  SetGlobal("crate", instance);
  EXPECT_EQ(EvalText("crate.where"), "level");
  // "__main__" outlives the test, so names left there would be visible to later ones.
  RunScript("del crate, Crate\n");
}

TEST_F(PPythonModuleTest, CleanupEmptiesTheModule) {
  Write("Gone.py", "class Gone: pass\n");
  EXPECT_TRUE(m_module.EnsureClass("Gone"));
  m_module.Cleanup();
  EXPECT_FALSE(EvalTrue("'Level' in __import__('sys').modules"));
  EXPECT_EQ(m_module.GetCodeCount(), 0);
  EXPECT_FALSE(m_module.HasClass("Gone"));
  m_module.Init("__main__");  // the next level starts afresh
  EXPECT_FALSE(m_module.HasClass("Gone"));
}

TEST_F(PPythonModuleTest, CompiledListRunsWithoutItsFiles) {
  Write("Saved.py", "loaded.append('Saved')\nclass Saved: pass\n");
  EXPECT_TRUE(m_module.EnsureClass("Saved"));
  PStream out;
  out.OpenWriteMemory();
  m_module.SaveCompiled(&out);
  // This copy outlasts the stream and feeds both loads below.
  Bytes bytes(out.GetMemory().data, out.GetMemory().data + out.GetMemory().size);
  out.Close();
  m_module.Cleanup();
  // With the source gone, only the compiled list can supply the class.
  std::filesystem::remove(Folder() + "Saved.py");

  m_module.Init("__main__");
  // "__main__" still holds the list with 'Saved' from the first run, so the module gets a new one
  // and the last check sees the compiled run alone.
  RunScript("import Level\nLevel.loaded = []\n");
  PStream in;
  in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  EXPECT_TRUE(m_module.LoadCompiled(&in));
  in.Close();
  // Loading only stores the code; it runs when EnsureClass asks for the class.
  EXPECT_EQ(m_module.GetExecutedCount(), 0);
  EXPECT_TRUE(m_module.EnsureClass("Saved"));
  EXPECT_EQ(Loaded(), "['Saved']");

  // The same bytes loaded a moment ago, so the refusal depends on this scope and not on the data.
  PScriptTrustScope untrusted(false);
  in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  EXPECT_FALSE(m_module.LoadCompiled(&in));
  in.Close();
}

TEST(ScriptMarshalTest, EncodingRoundTripsAndRejectsBadData) {
  PyObject* value = Eval("(1, 2.5, 'text', [None, b'x'], {'k': 3})");
  PStream out;
  out.OpenWriteMemory();
  const int size = MarshalSize(value);
  MarshalWrite(value, &out);
  // Something the format cannot hold leaves the single byte '?'.
  PyObject* node = Eval("Vec3()");
  EXPECT_EQ(MarshalSize(node), 5);
  MarshalWrite(node, &out);
  Bytes bytes(out.GetMemory().data, out.GetMemory().data + out.GetMemory().size);
  out.Close();
  ASSERT_EQ(int(bytes.size()), size + 5);

  PStream in;
  in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  // This read must consume exactly the tuple's bytes, so that the next one starts at the '?'.
  PyObject* back = MarshalRead(&in);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(PyObject_RichCompareBool(back, value, Py_EQ), 1);
  EXPECT_EQ(MarshalRead(&in), nullptr);
  EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_ValueError));  // bad marshal data
  // The error has to be cleared, or the next read would fail because of it and not because of the
  // cut data.
  PyErr_Clear();
  in.Close();
  // A cut encoding stops with an error; a count past the end is refused.
  bytes.resize(size - 2);
  in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  EXPECT_EQ(MarshalRead(&in), nullptr);
  // The error stays pending from here on, which is the state the last read needs.
  EXPECT_NE(PyErr_Occurred(), nullptr);
  in.Close();
  // With an error already pending nothing is read.
  in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  EXPECT_EQ(MarshalRead(&in), nullptr);
  PyErr_Clear();
  in.Close();
  Py_DECREF(back);
  Py_DECREF(node);
  Py_DECREF(value);
}

}  // namespace
