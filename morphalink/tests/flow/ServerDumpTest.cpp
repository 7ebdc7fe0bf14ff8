// Option dumps through the running server: the per-user debug flag and the
// files in c:\temp. Both are the prefix's real per-user state, so this test
// holds its lock, and puts back the flag, the folder and any dump files that
// were there before.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DumpFiles.h"
#include "IgesFiles.h"
#include "ServerClient.h"
#include "ServerObjectsTest.h"
#include "StepSamples.h"
#include "testkit.h"
#include "userstate.h"

using morphalink_test::ConversionArgs;
using morphalink_test::RecordingSink;

namespace {

// The per-user registry key whose kFlag value the server checks before dumping options.
const wchar_t kDebugKey[] = L"Software\\Brindlow\\Quarlin\\Version 221\\DEBUG";
const wchar_t kFlag[] = L"3DTRANSLATOR_DUMP_OPTIONS";
const wchar_t kTemp[] = L"c:\\temp";
// One dump file per class, in the same order as the class enum and the objects, so
// kDumpFiles[kStep] is the Step file.
const wchar_t* const kDumpFiles[] = {L"c:\\temp\\CatiaOptions.txt", L"c:\\temp\\IgesOptions.txt",
                                     L"c:\\temp\\ProEOptions.txt", L"c:\\temp\\StepOptions.txt"};

// c:\temp and the dump files as they were: made where missing, put back
// afterwards.
class TempFolderState {
 public:
  // CreateDirectoryW fails if the folder already exists, so created_ is true only when this object
  // made it. Each dump file that already exists has its bytes saved.
  TempFolderState() {
    created_ = CreateDirectoryW(kTemp, nullptr) != FALSE;
    for (const wchar_t* path : kDumpFiles) {
      std::string bytes;
      if (qztest::ReadFileBytes(path, &bytes)) saved_[path] = bytes;
    }
  }
  // Saved files are rewritten; the others are deleted. RemoveDirectoryW also clears a folder left
  // at a dump path. The temp folder is removed only if it was made here, and only if it is empty.
  ~TempFolderState() {
    for (const wchar_t* path : kDumpFiles) {
      auto it = saved_.find(path);
      if (it != saved_.end()) {
        qztest::WriteFileBytes(path, it->second);
      } else {
        DeleteFileW(path);
        RemoveDirectoryW(path);
      }
    }
    if (created_) RemoveDirectoryW(kTemp);
  }

 private:
  bool created_ = false;
  std::map<std::wstring, std::string> saved_;
};

// Takes the first count keys of the table, in order.
std::vector<std::string> KeysOf(const flowtest::DumpTable& table) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < table.count; ++i) keys.push_back(table.lines[i].key);
  return keys;
}

class ServerDump : public servertest::ServerObjectsTest<ServerDump, 4> {
 protected:
  ServerDump() : ServerObjectsTest(L"srvdump") {}
  static void SetUpTestSuite() { CreateObjects({&CLSID_Catia3D, &CLSID_Iges3D, &CLSID_ProE3D, &CLSID_Step3D}); }
  // Runs after the base SetUp and clears every dump file, so any dump file found later came from
  // this test's conversions.
  void SetUp() override {
    ServerObjectsTest::SetUp();
    for (const wchar_t* path : kDumpFiles) DeleteFileW(path);
  }
  // The sink is local, so the messages are dropped and only the HRESULT is returned. Every call
  // sets the part flag to 1.
  HRESULT Convert(int index, bool import, const std::wstring& foreign) {
    static const IID* const iids[] = {&IID_ICatia3D, &IID_IIges3D, &IID_IProE3D, &IID_IStep3D};
    RecordingSink sink;
    ConversionArgs a;
    a.pTransUnk = &sink;
    a.bIsPart = 1;
    a.config = options_.c_str();
    a.foreign = foreign.c_str();
    a.intermediate = intermediate_.c_str();
    a.log = L"log.txt";
    return import ? morphalink_test::EarlyImport(objects_[index], *iids[index], a)
                  : morphalink_test::EarlyExport(objects_[index], *iids[index], a);
  }
  bool SetFlag(DWORD type, const void* data, DWORD size) {
    return qztest::RegistrySandbox::SetRaw(kDebugKey, kFlag, type, data, size);
  }

  // Members are built in declared order: the flag is captured before the temp folder is touched.
  qztest::RegistrySnapshot flag_{HKEY_CURRENT_USER, {}, {{kDebugKey, kFlag}}};
  TempFolderState temp_;
};

// Same order as CreateObjects and the iids in Convert.
enum { kCatia, kIges, kProE, kStep };

}  // namespace

TEST_F(ServerDump, EachClassWritesItsFileWithWhatItsTranslatorHolds) {
  const DWORD one = 1;
  // A four-byte REG_DWORD of 1, the one form that the next test leaves as turning dumps on.
  ASSERT_TRUE(SetFlag(REG_DWORD, &one, 4));
  std::wstring iges = dir_ / L"model.igs", catia = dir_ / L"model.cat", proe = dir_ / L"model.prt",
               step = dir_ / L"model.stp", out = dir_ / L"out.igs";
  ASSERT_TRUE(qztest::WriteFileBytes(iges, flowtest::IgesModelFile()));
  ASSERT_TRUE(qztest::WriteFileBytes(catia, "KQCATIA-MODEL 1\npart SOLIDE 0 - - 1\ns\nend\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(proe, "KQPROE-PART 1\npart SOLID 0 - - 1\ns\nend\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(step, flowtest::MakeStepFile("S")));
  struct Case {
    int index;
    const wchar_t* file;
    const flowtest::DumpTable& table;
    std::wstring foreign;
  } cases[] = {
      {kCatia, kDumpFiles[0], flowtest::kCatiaDump, catia},
      {kIges, kDumpFiles[1], flowtest::kIgesDump, iges},
      {kProE, kDumpFiles[2], flowtest::kProEDump, proe},
      {kStep, kDumpFiles[3], flowtest::kStepDump, step},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table.library);
    EXPECT_EQ(S_OK, Convert(c.index, true, c.foreign));
    flowtest::Dump d = flowtest::ReadDump(c.file);
    ASSERT_EQ("", d.fault);
    EXPECT_TRUE(d.crlf);
    // The dump has table.blocks key lines, and the table's count keys are the last of them.
    ASSERT_EQ(c.table.blocks, d.keyLines.size());
    std::vector<std::string> keys = flowtest::Keys(d);
    // Drops the leading lines so that only the table's keys are left. With blocks 10 and count 7,
    // the first 3 are dropped.
    keys.erase(keys.begin(), keys.begin() + long(c.table.blocks - c.table.count));
    EXPECT_EQ(KeysOf(c.table), keys);
  }
  // What the export's applier set: the option file's default line width and
  // unit.
  ASSERT_EQ(S_OK, Convert(kIges, true, iges));
  // The export overwrites IgesOptions.txt, so the dump read next is the export's own.
  ASSERT_EQ(S_OK, Convert(kIges, false, out));
  flowtest::Dump exported = flowtest::ReadDump(kDumpFiles[1]);
  // Forty key lines; the width and unit lines are at indexes 24 and 26.
  ASSERT_EQ(40u, exported.keyLines.size());
  EXPECT_EQ("LmkIg_EOLcharLenForWrite = 1   # default = 2", exported.keyLines[24]);
  EXPECT_EQ("LmkIg_WriteUnit = UnitMM   # default = UnitM", exported.keyLines[26]);
}

TEST_F(ServerDump, OnlyAFourByteDwordOtherThanZeroSwitchesDumpsOn) {
  std::wstring step = dir_ / L"model.stp";
  ASSERT_TRUE(qztest::WriteFileBytes(step, flowtest::MakeStepFile("S")));
  const DWORD zero = 0, one = 1;
  struct Case {
    const char* what;
    DWORD type;
    const void* data;
    DWORD size;
  } cases[] = {
      {"no value", 0, nullptr, 0},
      {"0", REG_DWORD, &zero, 4},
      {"text", REG_SZ, L"1", 4},
      {"two bytes", REG_DWORD, &one, 2},
  };
  for (const Case& c : cases) {
    // The value is deleted each time so that no case inherits the previous one; the "no value"
    // case stops here.
    qztest::RegistrySandbox::DeleteValue(kDebugKey, kFlag);
    if (c.type) {
      ASSERT_TRUE(SetFlag(c.type, c.data, c.size));
    }
    EXPECT_EQ(S_OK, Convert(kStep, true, step)) << c.what;
    // No case may write the Step dump, which SetUp deleted.
    EXPECT_FALSE(qztest::FileExists(kDumpFiles[3])) << c.what;
  }
}

TEST_F(ServerDump, ALinkAtTheDumpPathIsReplacedAndAFolderThereStopsOnlyTheDump) {
  const DWORD one = 1;
  ASSERT_TRUE(SetFlag(REG_DWORD, &one, 4));
  std::wstring step = dir_ / L"model.stp", proe = dir_ / L"model.prt", target = dir_ / L"target.txt";
  ASSERT_TRUE(qztest::WriteFileBytes(step, flowtest::MakeStepFile("S")));
  ASSERT_TRUE(qztest::WriteFileBytes(proe, "KQPROE-PART 1\npart SOLID 0 - - 1\ns\nend\n"));
  ASSERT_TRUE(qztest::WriteFileBytes(target, "not a dump"));
  ASSERT_TRUE(qztest::MakeFolderLink(kDumpFiles[3], target));  // a native link to the file
  EXPECT_EQ(S_OK, Convert(kStep, true, step));
  std::string text;
  ASSERT_TRUE(qztest::ReadFileBytes(target, &text));
  // The target is unchanged, so the dump replaced the link instead of writing through it.
  EXPECT_EQ("not a dump", text);
  EXPECT_EQ(44u, flowtest::ReadDump(kDumpFiles[3]).keyLines.size());

  // A folder sits where the ProE dump would be written.
  ASSERT_TRUE(CreateDirectoryW(kDumpFiles[2], nullptr));
  DeleteFileW(intermediate_.c_str());
  EXPECT_EQ(S_OK, Convert(kProE, true, proe));
  // The conversion still succeeds and writes its intermediate file.
  EXPECT_TRUE(qztest::FileExists(intermediate_));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(kDumpFiles[2]));
  // The folder is still there; only the dump was stopped.
  EXPECT_TRUE(GetFileAttributesW(kDumpFiles[2]) & FILE_ATTRIBUTE_DIRECTORY);
  // Removed here before TempFolderState clears the dump paths.
  RemoveDirectoryW(kDumpFiles[2]);
}
