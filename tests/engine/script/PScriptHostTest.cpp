/*
 * Drives one live Python interpreter through the Python master and the script helpers, then checks
 * what comes out: values read back as expressions, printed lines in the console's output, and
 * failures in the error count and the captured log. Names that scripts define stay in the
 * interpreter between tests, and so do the console's output and error count. Tests therefore clear
 * the output before reading it and measure errors from the value SetUp stored. A failing script is
 * expected to answer 0 or null and leave the interpreter usable for the next call.
 */
#include "ScriptTestEnv.h"

#include <gtest/gtest.h>

#include <string>

#include "core/CLogFile.h"
#include "core/MemMgr/MemMgr.h"
#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/PConsolePrint.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PScriptBehaviour.h"
#include "support/TestEnv.h"
#include "tests/engine/LogCapture.h"

using namespace scripttest;

namespace {

// Counts the console's error reports over a test.
class ScriptHostTest : public ::testing::Test {
 protected:
  void SetUp() override { m_errors = ScriptConsole().errors; }
  int NewErrors() const { return ScriptConsole().errors - m_errors; }
  int m_errors = 0;
};

// Pins the interpreter to the system's Python 3.11 under /usr, and checks that names from the
// torva module are visible in main as the same objects, not copies.
TEST_F(ScriptHostTest, InterpreterIsDebiansWithTorvaInMain) {
  EXPECT_EQ(EvalText("__import__('sys').prefix"), "/usr");
  EXPECT_EQ(EvalText("__import__('os').__file__"), "/usr/lib/python3.11/os.py");
  EXPECT_EQ(EvalText("__import__('sys').version_info[:2]"), "(3, 11)");
  EXPECT_TRUE(EvalTrue("__import__('torva').Vec3 is Vec3"));
  EXPECT_TRUE(EvalTrue("GetPNodeType() == __import__('torva').GetPNodeType()"));
  // The interpreter's memory comes from the script heap.
  EXPECT_GT(PHeapManager::UpdateStats(PHEAP_PYTHON, true).usedBytes, 1 << 20);
}

TEST_F(ScriptHostTest, OutputGoesToLogNotify) {
  // Printing looks LogNotify up in main at the time of the call, so a script can take its place
  // and collect the output. The closing import puts the module's function back; without it, later
  // prints would go on landing in the list.
  ASSERT_EQ(RunScript("seen = []\n"
                      "def LogNotify(*args):\n"
                      "    seen.append(args)\n"
                      "    return 1\n"
                      "print('hello')\n"
                      "from torva import LogNotify\n"),
            1);
  EXPECT_EQ(EvalText("seen[0]"), "('PYTHON: hello', 0)");
  // The module's LogNotify takes anything and answers 1.
  EXPECT_EQ(EvalInt("LogNotify(1, 'two', None) + LogDebug()"), 2);
}

// Printed lines are the script console's plain lines; tracebacks are engine errors that name
// the file and line, a syntax error in a script file included.
TEST_F(ScriptHostTest, PrintedLinesAndErrorReportsReachTheLog) {
  LogCapture log;
  std::string& console = ScriptConsole().output;
  console.clear();
  // Text printed with end='' is held until its newline arrives, so the last two prints make a
  // single line with a single prefix.
  ASSERT_EQ(RunScript("print('one', 2)\nprint('partial', end='')\nprint(' line')\n"), 1);
  EXPECT_EQ(console, "PYTHON: one 2\nPYTHON: partial line\n");
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(RunScript("def f():\n    return 1 / 0\nf()\n"), 0);
  EXPECT_TRUE(log.Contains("ERROR: PYTHON: Traceback (most recent call last):")) << log.Text();
  EXPECT_TRUE(log.Contains("ERROR: PYTHON:   File \"<string>\", line 2, in f")) << log.Text();
  EXPECT_TRUE(log.Contains("ERROR: PYTHON: ZeroDivisionError")) << log.Text();

  // Drops the first traceback, so that the checks below can only match the report about the file.
  log.Clear();
  const std::string path = testenv::FreshDir() + "/broken.py";
  packtest::WriteText(path, "x = 1\nif x\n    pass\n");
  GetPythonMaster()->RunFile(path.c_str());
  EXPECT_TRUE(log.Contains(("ERROR: PYTHON:   File \"" + path + "\", line 2").c_str()))
      << log.Text();
  EXPECT_TRUE(log.Contains("ERROR: PYTHON: SyntaxError")) << log.Text();
  EXPECT_EQ(console.find("SyntaxError"), std::string::npos) << console;
}

// The interpreter's console writes what it is given to the application log, a line each.
TEST_F(ScriptHostTest, TheConsoleOutputIsWrittenToTheApplicationLog) {
  const std::string path = testenv::FreshDir() + "/Torva.log";
  CLogFile file(path.c_str(), 2, true);
  CLogFile* previous = g_pLogFile;
  // The log is reached through a global pointer, which must be put back before `file` goes out of
  // scope. No fatal check stands in between, because leaving early would keep it pointing at a
  // dead object.
  g_pLogFile = &file;
  // Whatever reaches standard error in the meantime is captured and thrown away.
  testing::internal::CaptureStderr();
  PPConsole console;
  console.Output("first\r\nsecond\n");
  console.Output("third");
  // Empty text must not add a blank line or repeat the previous one.
  console.Output("");
  testing::internal::GetCapturedStderr();
  g_pLogFile = previous;
  // Read while `file` is still open, so the lines must have left its buffers already.
  const std::string text = packtest::ReadText(path);
  EXPECT_NE(text.find("\r\nfirst\r\nsecond\r\nthird\r\n"), std::string::npos) << text;
  // Searches again from one character past the first "third", so a match would mean that the line
  // was written twice.
  EXPECT_EQ(text.find("third\r\n", text.find("third") + 1), std::string::npos) << text;
}

TEST_F(ScriptHostTest, ErrorsArePrintedReportedAndAnswerZero) {
  EXPECT_EQ(RunScript("x = ("), 0);  // syntax error
  EXPECT_EQ(RunScript("raise KeyError('k')"), 0);
  EXPECT_EQ(RunScript("raise SystemExit(3)"), 0);  // a script never ends the process
  EXPECT_EQ(NewErrors(), 3);
  // An exception left pending would surface in some later, unrelated Python call.
  EXPECT_EQ(PyErr_Occurred(), nullptr);
  EXPECT_EQ(RunScript("ok = 1"), 1);
  EXPECT_EQ(NewErrors(), 3);
}

TEST_F(ScriptHostTest, CompileStringAndExecModuleRunInTorva) {
  // The caller owns the code object: ExecModule leaves the reference alone, hence the Py_DECREF
  // after each run.
  PyObject* code =
      GetPythonMaster()->CompileString("compiledValue = GetPNodeType() + 1\n", "route");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(GetPythonMaster()->ExecModule(code), 1);
  Py_DECREF(code);
  EXPECT_TRUE(EvalTrue("__import__('torva').compiledValue == GetPNodeType() + 1"));

  EXPECT_EQ(GetPythonMaster()->CompileString("def (", "broken"), nullptr);
  EXPECT_EQ(NewErrors(), 1);
  // An unknown name is no syntax error, so this compiles and fails only when executed. That makes
  // the second error, after the one from "def (".
  code = GetPythonMaster()->CompileString("undefinedName\n", "failing");
  EXPECT_EQ(GetPythonMaster()->ExecModule(code), 0);
  Py_DECREF(code);
  EXPECT_EQ(NewErrors(), 2);
  // A failing command leaves the module in place.
  EXPECT_TRUE(EvalTrue("'torva' in __import__('sys').modules"));
}

TEST_F(ScriptHostTest, RunFileRunsThePathItIsGivenWithoutQuoting) {
  std::string dir = testenv::FreshDir();
  // Quotes in the name and a backslash as a separator (engine paths take either): the path
  // is never made part of command text.
  packtest::WriteText(dir + "/sub/we'ird\")name.py", "fileRan = 'yes'\r\nfileLines = 2\n");
  // The file was written with a forward slash and is opened here with a backslash in the same
  // place.
  GetPythonMaster()->RunFile((dir + "\\sub/we'ird\")name.py").c_str());
  EXPECT_EQ(EvalText("fileRan"), "yes");
  EXPECT_EQ(NewErrors(), 0);
  GetPythonMaster()->RunFile((dir + "/missing.py").c_str());
  EXPECT_EQ(NewErrors(), 1);
}

TEST_F(ScriptHostTest, RunEscapedStringDoublesBackslashes) {
  // Python receives 'a\\b' and reads three characters. Without the doubling, \b would be a
  // backspace and the length would be 2.
  GetPythonMaster()->RunEscapedString("escaped = 'a\\b'");
  EXPECT_EQ(EvalInt("len(escaped)"), 3);  // a, one backslash, b
}

TEST_F(ScriptHostTest, ReadTextFile) {
  std::string dir = testenv::FreshDir();
  packtest::WriteText(dir + "/s.py", "a\r\nb");
  PString text;
  GetPythonMaster()->ReadTextFile((dir + "/s.py").c_str(), text);
  // The carriage return turns into a space, and the last line gains the newline it lacked.
  EXPECT_STREQ(text.c_str(), "a \nb\n");
  PString untouched = "keep";
  // A file that cannot be read leaves the caller's string as it was, not empty.
  GetPythonMaster()->ReadTextFile((dir + "/none.py").c_str(), untouched);
  EXPECT_STREQ(untouched.c_str(), "keep");
}

TEST_F(ScriptHostTest, PrintfCutsAt1023AndScriptPrintIsLiteral) {
  ScriptConsole().output.clear();
  // 2000 characters go in and 1023 come out: longer text is cut, not split or refused.
  GetPythonMaster()->Printf("%s", std::string(2000, 'x').c_str());
  EXPECT_EQ(ScriptConsole().output.size(), 1023u);
  ScriptConsole().output.clear();
  // The percent signs must come through unchanged, so the text is not taken as a format.
  ScriptPrint("100%s%d");
  PConsolePrint("|console");
  EXPECT_EQ(ScriptConsole().output, "100%s%d|console");
  ScriptConsole().output.clear();
  EXPECT_EQ(EvalInt("PAssert('a %s b')"), 1);
  EXPECT_EQ(ScriptConsole().output, "PythonASSERT: a %s b\n");
}

TEST_F(ScriptHostTest, AScriptErrorIsReportedAndTheAddedScriptsStillRunInOrder) {
  std::string exe = testenv::FreshDir("exe") + "/";
  std::string data = GetDataRootPath();
  packtest::WriteText(exe + "init.py", "order = ['init']\nAddStartupScript('one.py')\n");
  // The error comes last in the script, so its list entry and the startup script it added both
  // stand.
  packtest::WriteText(
      data + "initgame.py",
      "order.append('initgame')\nAddStartupScript('two.py')\nraise ValueError('x')\n");
  packtest::WriteText(data + "baseClasses.py", "order.append('baseClasses')\n");
  packtest::WriteText(data + "one.py", "order.append('one')\n");
  packtest::WriteText(data + "two.py", "order.append('two')\n");
  GetPythonMaster()->RunFile((exe + "init.py").c_str());
  GetPythonMaster()->RunFile((data + "initgame.py").c_str());
  GetPythonMaster()->RunFile((data + "baseClasses.py").c_str());
  // AddStartupScript only queues a name. That is why 'one' and 'two' follow 'baseClasses',
  // although they were added earlier, and they run in the order they were added.
  GetPythonMaster()->RunStartupScripts();
  EXPECT_EQ(EvalText("order"), "['init', 'initgame', 'baseClasses', 'one', 'two']");
  EXPECT_EQ(NewErrors(), 1);
  // The names stay listed after they have run.
  EXPECT_EQ(GetPythonMaster()->GetStartupScripts().GetCount(), 2);
}

TEST_F(ScriptHostTest, TheShippedStartupScriptsRun) {
  // Other tests may have added startup scripts to the same master, so the check compares with this
  // count and not with zero.
  int before = GetPythonMaster()->GetStartupScripts().GetCount();
  for (const char* name : {"init.py", "initgame.py", "baseClasses.py", "gameClasses.py"}) {
    GetPythonMaster()->RunFile((std::string(KORVANTA_CONTENT_DIR "/scripts/") + name).c_str());
  }
  EXPECT_EQ(NewErrors(), 0);
  // The game master runs "gameClasses.py" itself: listing it as well would run it twice.
  EXPECT_EQ(GetPythonMaster()->GetStartupScripts().GetCount(), before);
  PScriptBehaviour behaviour;
  behaviour.GetScript().CreateInstance("ScriptBehaviourObject", &behaviour);
  ASSERT_TRUE(behaviour.GetScript().HasInstance());
  behaviour.SetIntValue1(3);
  behaviour.EventIn("any", nullptr);
  // Released before the error count is read, so a failure while the instance is let go would be
  // counted too.
  behaviour.GetScript().Cleanup();
  EXPECT_EQ(NewErrors(), 0);
  EXPECT_TRUE(EvalTrue("issubclass(LevelScript, ScriptObject)"));
}

TEST_F(ScriptHostTest, CreateScriptObjectFromMainCallsTheConstructorWithTheNode) {
  PDNode node;
  node.SetName("owner");
  // Defined in main only, so CreateScriptObject has to find classes there as well as in the
  // module.
  ASSERT_EQ(RunScript("class MainOnly:\n"
                      "    def __init__(self, node):\n"
                      "        self.name = node.GetName()\n"
                      "        self.command = None\n"),
            1);
  PyObject* instance = GetPythonMaster()->CreateScriptObject("MainOnly", &node, nullptr);
  ASSERT_NE(instance, nullptr);
  SetGlobal("instance", instance);
  EXPECT_EQ(EvalText("instance.name"), "owner");
  EXPECT_EQ(GetPythonMaster()->CreateScriptObject("NoSuchClass", &node, nullptr), nullptr);
  EXPECT_EQ(NewErrors(), 1);
  // The current command is null again after a successful construction and after a failed one.
  EXPECT_EQ(GetPythonMaster()->GetCurrentCommand(), nullptr);
}

TEST_F(ScriptHostTest, WarningNamesTheRunningConstruction) {
  LogCapture log;
  // Covers both situations: outer() warns outside any construction, so its report shows the
  // calling stack, while Warner warns from its constructor, so its report names the class and the
  // parent node.
  ASSERT_EQ(RunScript("class Warner:\n"
                      "    def __init__(self, node): warning('in init')\n"
                      "def outer(): warning('it\\'s \"odd\"\\nsecond')\n"
                      "outer()\n"),
            1);
  PDNode node;
  node.SetName("w");
  PyObject* instance = GetPythonMaster()->CreateScriptObject("Warner", &node, nullptr);
  Py_XDECREF(instance);
  const std::string& text = log.Text();
  // The warning holds a newline, and each of its lines must get its own prefix in the log.
  EXPECT_NE(text.find("WARNING: PYTHON: Python Warning: it's \"odd\"\r\nWARNING: PYTHON: second"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("in outer"), std::string::npos) << text;  // the calling stack
  EXPECT_NE(text.find("WARNING: PYTHON: Python Command: Warner.__init__( parentNode(\"w\") )\r\n"
                      "WARNING: PYTHON: - Warning: in init"),
            std::string::npos)
      << text;
  EXPECT_EQ(NewErrors(), 0);
}

TEST_F(ScriptHostTest, SearchPathTakesFoldersAsStrings) {
  // A quote and a trailing backslash would both break a quoted string in command text. The folder
  // must arrive at the end of sys.path unchanged.
  GetPythonMaster()->AddSearchPath("/odd\"path\\");
  EXPECT_EQ(EvalText("__import__('sys').path[-1]"), "/odd\"path\\");
}

}  // namespace
