// The application object's start sequence (in a probe program of its own)
// and the standard command-line parser.
#include <gtest/gtest.h>

#include "classlib/CommandLine.h"
#include "testkit.h"

namespace {

qztest::ProcessResult RunProbe(const std::vector<std::wstring>& args) {
  return qztest::RunProcess(qztest::TestProgramPath(L"classlib_app_probe.exe"), args);
}

TEST(ApplicationTest, ExitCodeFollowsTheStartSequence) {
  struct Case {
    std::vector<std::wstring> args;
    DWORD exitCode;
    std::string out;
  } cases[] = {
      {{L"init-false"}, 0, ""},            // InitInstance FALSE: 0 by default
      {{L"init-false", L"7"}, 7, ""},      // ... or what the program set
      {{L"quit", L"9"}, 9, ""},            // Run: the loop's WM_QUIT code
      {{L"quit", L"9", L"3"}, 3, ""},      // ... unless the program set one
      {{L"main-window"}, 0, "gone\n"},     // the main window's end ends the loop
      {{L"throw"}, 0, "hooked 42\ngone\n"},
      // The application lock's last release destroys the main window ...
      {{L"app-lock"}, 0, "locks 1\ngone\nunlocked 0\n"},
      // ... or ends the loop without one; not while the user is in control.
      {{L"app-lock", L"no-window"}, 0, "locks 1\nunlocked 0\n"},
      {{L"app-lock", L"user"}, 0, "locks 1\nunlocked 0\ngone\n"},
      // A last release on another thread: the loop carries out the end.
      {{L"app-lock", L"thread"}, 0, "locks 1\nunlocked 0\ngone\n"},
      {{L"app-lock", L"thread", L"no-window"}, 0, "locks 1\nunlocked 0\n"},
      // ... and so does a modal loop that runs meanwhile.
      {{L"app-lock", L"thread", L"modal"}, 0, "locks 1\nunlocked 0\ngone\nmodal loop ended\n"},
  };
  for (const Case& c : cases) {
    qztest::ProcessResult r = RunProbe(c.args);
    EXPECT_FALSE(r.timedOut) << qztest::ToUtf8(c.args[0]);
    EXPECT_EQ(c.exitCode, r.exitCode) << qztest::ToUtf8(c.args[0]);
    EXPECT_EQ(c.out, r.out) << qztest::ToUtf8(c.args[0]);
  }
}

TEST(ApplicationTest, CommandLineIsTheArgumentsWithoutTheProgram) {
  qztest::ProcessResult r = RunProbe({L"cmdline", L"a b", L"/x"});
  EXPECT_EQ(0u, r.exitCode);
  EXPECT_EQ("cmdline=cmdline \"a b\" /x\n", r.out);
}

// Records what reaches ParseParam beside the standard results.
class RecordingInfo : public classlib::CommandLineInfo {
 public:
  void ParseParam(const wchar_t* param, bool isFlag, bool isLast) override {
    seen += std::wstring(isFlag ? L"/" : L"") + param + (isLast ? L"." : L",");
    CommandLineInfo::ParseParam(param, isFlag, isLast);
  }
  std::wstring seen;
};

TEST(ApplicationTest, StandardParserSetsItsResults) {
  using Info = classlib::CommandLineInfo;
  struct Case {
    const wchar_t* line;
    const wchar_t* seen;
    Info::ShellCommand command;
    bool embedded, automated;
    const wchar_t* file;
  } cases[] = {
      {L"p.exe", L"", Info::FileNew, false, false, L""},
      {L"p.exe a.qzpref b", L"a.qzpref,b.", Info::FileOpen, false, false, L"a.qzpref"},
      {L"p.exe -Embedding", L"/Embedding.", Info::FileNothing, true, false, L""},
      {L"p.exe /AUTOMATION", L"/AUTOMATION.", Info::FileNothing, false, true, L""},
      {L"p.exe /regserver", L"/regserver.", Info::AppRegister, false, false, L""},
      {L"p.exe -Register", L"/Register.", Info::AppRegister, false, false, L""},
      {L"p.exe /UnregServer", L"/UnregServer.", Info::AppUnregister, false, false, L""},
      {L"p.exe -unregister", L"/unregister.", Info::AppUnregister, false, false, L""},
      {L"p.exe /Embedding /RegServer", L"/Embedding,/RegServer.", Info::AppRegister, true, false, L""},
      {L"p.exe /RegServerX -c \"C:\\a b\\c.qzpref\"", L"/RegServerX,/c,C:\\a b\\c.qzpref.",
       Info::FileOpen, false, false, L"C:\\a b\\c.qzpref"},
  };
  for (const Case& c : cases) {
    RecordingInfo info;
    classlib::ParseArguments(info, classlib::SplitCommandLine(c.line));
    EXPECT_EQ(std::wstring(c.seen), info.seen) << qztest::ToUtf8(c.line);
    EXPECT_EQ(c.command, info.shellCommand) << qztest::ToUtf8(c.line);
    EXPECT_EQ(c.embedded, info.runEmbedded) << qztest::ToUtf8(c.line);
    EXPECT_EQ(c.automated, info.runAutomated) << qztest::ToUtf8(c.line);
    EXPECT_EQ(std::wstring(c.file), info.fileName) << qztest::ToUtf8(c.line);
  }
}

}  // namespace
