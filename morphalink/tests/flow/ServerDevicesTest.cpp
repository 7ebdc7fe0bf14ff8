// Paths that name a device or a pipe, through every class of the running
// server: each conversion ends at once as for a file that cannot be opened,
// and the server, still serving, ends after the last release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IgesFiles.h"
#include "ServerClient.h"
#include "ServerTexts.h"
#include "StepSamples.h"
#include "devicepaths.h"
#include "testkit.h"

using morphalink_test::ConversionArgs;
using morphalink_test::LoggedMessage;
using morphalink_test::RecordingSink;
using servertest::Find;
using servertest::Text;
using servertest::TextsOf;

namespace {

// The kernel's texts for a transmit file that cannot be opened, sent with
// kind 0 by every class.
const wchar_t kCannotReceive[] = L"Can not open input file";
const wchar_t kCannotTransmit[] = L"Frustrum (FFOPWR) returned FR_open_fail";

struct ClassRow {
  const char* name;
  const CLSID* clsid;
  const IID* iid;
  unsigned long errorKind;
  std::string model;  // a file its import reads
  long part;
  bool exports;
};

const std::vector<ClassRow>& Classes() {
  static const std::vector<ClassRow> rows = {
      {"Catia3D", &CLSID_Catia3D, &IID_ICatia3D, 0,
       "KQCATIA-MODEL 1\nfield author Ann\npart SOLIDE 0 - - 5\nsolid\nend\n", 0, true},
      {"Iges3D", &CLSID_Iges3D, &IID_IIges3D, 0, flowtest::IgesModelFile(), 0, true},
      {"ProE3D", &CLSID_ProE3D, &IID_IProE3D, 5001, "KQPROE-PART 1\npart SOLID 0 - - 5\nsolid\nend\n", 1, false},
      {"Step3D", &CLSID_Step3D, &IID_IStep3D, 5001, flowtest::MakeStepFile("FSS"), 0, true},
  };
  return rows;
}

// The messages as (kind, text) pairs, to compare two conversions.
std::vector<std::pair<unsigned long, std::wstring>> Sent(const RecordingSink& sink) {
  std::vector<std::pair<unsigned long, std::wstring>> sent;
  for (const LoggedMessage& m : sink.messages()) sent.emplace_back(m.nID, m.text);
  return sent;
}

// The server's process id (late-bound: the early-bound parameter carries no
// direction).
HRESULT PidOf(IUnknown* object, int* pid) {
  IDispatch* dispatch = nullptr;
  HRESULT hr = object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  if (FAILED(hr)) return hr;
  hr = morphalink_test::LateGetPID(dispatch, pid);
  dispatch->Release();
  return hr;
}

DWORD WaitForExit(HANDLE process, DWORD timeoutMs) {
  if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) return ~0u;
  DWORD code = ~0u;
  GetExitCodeProcess(process, &code);
  return code;
}

// The server's objects, one of each class, released on every way out.
struct ServerObjects {
  std::vector<IUnknown*> objects;
  ~ServerObjects() { Release(); }
  void Release() {
    for (IUnknown*& o : objects)
      if (o) o->Release();
    objects.clear();
  }
};

class ServerDevices : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(ServerDevices, EveryClassRefusesDevicePathsAtOnceAndTheServerEnds) {
  ASSERT_EQ(0u, morphalink_test::RunServerSwitch(L"/RegServer"));
  ServerObjects held;
  for (const ClassRow& c : Classes()) {
    IUnknown* object = nullptr;
    ASSERT_EQ(S_OK, morphalink_test::CreateServerObject(*c.clsid, IID_IUnknown, reinterpret_cast<void**>(&object)))
        << c.name;
    held.objects.push_back(object);
  }
  const std::vector<IUnknown*> objects = held.objects;
  int pid = 0;
  ASSERT_EQ(S_OK, PidOf(objects[0], &pid));
  HANDLE server = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  ASSERT_NE(nullptr, server) << "process " << pid << ", error " << GetLastError();
  // A call that waits on a device never returns: the server is ended and
  // the test program with it, so that the run goes on.
  auto endServer = [pid] {
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
      TerminateProcess(h, 124);
      CloseHandle(h);
    }
  };

  qztest::ScratchDir dir(L"srvdevices");
  const std::wstring options = dir / L"options.ini", model = dir / L"model", good = dir / L"good.xmt",
                     intermediate = dir / L"model.xmt", out = dir / L"out";
  ASSERT_TRUE(qztest::WriteFileBytes(options, ""));

  for (size_t i = 0; i < Classes().size(); ++i) {
    const ClassRow& c = Classes()[i];
    IUnknown* object = objects[i];
    ASSERT_TRUE(qztest::WriteFileBytes(model, c.model));
    auto call = [&](bool import, const std::wstring& config, const std::wstring& foreign,
                    const std::wstring& transmit, RecordingSink& sink, const std::string& what) {
      qztest::Deadline deadline(qztest::FromUtf8(std::string(c.name) + " " + what), 60000, endServer);
      ConversionArgs a;
      a.pTransUnk = &sink;
      a.bIsPart = c.part;
      a.config = config.c_str();
      a.foreign = foreign.c_str();
      a.intermediate = transmit.c_str();
      a.log = L"log.txt";
      return import ? morphalink_test::EarlyImport(object, *c.iid, a) : morphalink_test::EarlyExport(object, *c.iid, a);
    };
    // The conversions the device rows are measured against.
    RecordingSink reference;
    ASSERT_EQ(S_OK, call(true, options, model, good, reference, "import of a disk file")) << c.name;
    ASSERT_TRUE(qztest::FileExists(good)) << c.name;

    for (const qztest::DevicePath& row : qztest::DevicePaths()) {
      SCOPED_TRACE(std::string(c.name) + ", " + qztest::ToUtf8(row.name));
      const std::string as = " with " + qztest::ToUtf8(row.name) + " as ";
      DeleteFileW(intermediate.c_str());
      DeleteFileW(out.c_str());

      // The foreign file of an import: no header fields, a read that fails
      // as for a file that cannot be opened (130), nothing transmitted.
      RecordingSink reading;
      EXPECT_EQ(E_FAIL, call(true, options, row.path, intermediate, reading, "import" + as + "foreign file"));
      ASSERT_GE(reading.messages().size(), 3u);
      for (int field = 0; field < 3; ++field) {
        EXPECT_EQ(0x40000012u + field, reading.messages()[field].nID);
        EXPECT_EQ(L"", reading.messages()[field].text);
      }
      EXPECT_EQ(std::vector<std::wstring>{Text(130)}, TextsOf(reading, c.errorKind));
      EXPECT_FALSE(qztest::FileExists(intermediate));

      // The intermediate file of an import: read, then not transmitted.
      RecordingSink transmitting;
      EXPECT_EQ(E_FAIL, call(true, options, model, row.path, transmitting, "import" + as + "intermediate file"));
      EXPECT_NE(-1, Find(transmitting, 0, kCannotTransmit));
      EXPECT_EQ(-1, Find(transmitting, c.errorKind, Text(130)));

      // The option file: read as a missing one, every option its default;
      // the conversion is the reference's.
      RecordingSink defaults;
      EXPECT_EQ(S_OK, call(true, row.path, model, intermediate, defaults, "import" + as + "option file"));
      EXPECT_EQ(Sent(reference), Sent(defaults));
      EXPECT_TRUE(qztest::FileExists(intermediate));

      if (!c.exports) continue;
      // The intermediate file of an export: nothing received, nothing
      // written.
      RecordingSink receiving;
      EXPECT_EQ(E_FAIL, call(false, options, out, row.path, receiving, "export" + as + "intermediate file"));
      EXPECT_EQ(std::vector<std::wstring>{kCannotReceive}, TextsOf(receiving, 0));
      EXPECT_FALSE(qztest::FileExists(out));

      // The foreign file of an export: a write that fails as for a file
      // that cannot be created (130).
      RecordingSink writing;
      EXPECT_EQ(E_FAIL, call(false, options, row.path, good, writing, "export" + as + "foreign file"));
      EXPECT_EQ(std::vector<std::wstring>{Text(130)}, TextsOf(writing, c.errorKind));
    }
  }

  // Still serving: a new object of the same server.
  {
    qztest::Deadline deadline(L"a creation after the device rows", 60000, endServer);
    IUnknown* again = nullptr;
    ASSERT_EQ(S_OK, morphalink_test::CreateServerObject(CLSID_Step3D, IID_IUnknown, reinterpret_cast<void**>(&again)));
    held.objects.push_back(again);
    int second = 0;
    EXPECT_EQ(S_OK, PidOf(again, &second));
    EXPECT_EQ(pid, second);
  }
  held.Release();
  // 5000 ms idle, then the revoke and a 1000 ms pause; a slow machine takes
  // a few seconds more.
  DWORD code = WaitForExit(server, 30000);
  EXPECT_EQ(0u, code) << "the server has not ended";
  if (code == ~0u) endServer();
  CloseHandle(server);
}

}  // namespace
