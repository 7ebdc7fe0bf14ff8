// The server's own pieces in this process: command line, idle monitor,
// shared GetPID and the type library that the program carries.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>
#include <process.h>

#include <string>

#include "CommandLine.h"
#include "ExeModule.h"
#include "Morphalink.h"
#include "TranslatorClasses.h"
#include "classlib/ClassFactory.h"
#include "classlib/ComObject.h"
#include "testkit.h"

namespace {

TEST(CommandLineTest, FindOneOfReturnsThePositionAfterTheSeparator) {
  const wchar_t* text = L"abc-def/ghi";
  EXPECT_EQ(text + 4, FindOneOf(text, L"-/"));
  EXPECT_EQ(text + 8, FindOneOf(text + 4, L"-/"));
  EXPECT_EQ(nullptr, FindOneOf(text + 8, L"-/"));
  EXPECT_EQ(nullptr, FindOneOf(L"", L"-/"));
  EXPECT_EQ(nullptr, FindOneOf(nullptr, L"-/"));
  const wchar_t* trailing = L"x/";
  EXPECT_EQ(trailing + 2, FindOneOf(trailing, L"-/"));
}

TEST(CommandLineTest, OnlyTheLastWordSelectsAnAction) {
  struct Case {
    const wchar_t* line;
    ServerAction action;
  } cases[] = {
      {L"\"C:\\Program Files\\Morphalink.exe\" /RegServer", ServerAction::Register},
      {L"Morphalink.exe -regserver", ServerAction::Register},
      {L"Morphalink.exe /rEgSeRvEr", ServerAction::Register},
      {L"Morphalink.exe /UnregServer", ServerAction::Unregister},
      {L"Morphalink.exe -UNREGSERVER", ServerAction::Unregister},
      {L"Morphalink.exe /RegServer now", ServerAction::Serve},
      {L"Morphalink.exe /RegServer ", ServerAction::Serve},
      {L"Morphalink.exe RegServer", ServerAction::Serve},
      {L"Morphalink.exe -Embedding", ServerAction::Serve},
      {L"Morphalink.exe", ServerAction::Serve},
      {L"", ServerAction::Serve},
      {L"C:\\a-b/c\\Morphalink.exe /RegServer", ServerAction::Register},
      {L"C:\\tools\\x-RegServer", ServerAction::Register},  // the path is scanned like any text
      {L"Morphalink.exe /Embedding /UnregServer", ServerAction::Unregister},
      {L"Morphalink.exe //RegServer", ServerAction::Register},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.action, ScanCommandLine(c.line)) << c.line;
  }
}

TEST(GetPIDTest, StoresTheProcessIdAndAcceptsNull) {
  int pid = -1;
  EXPECT_EQ(S_OK, GetServerPID(&pid));
  EXPECT_EQ(_getpid(), pid);
  EXPECT_EQ(S_OK, GetServerPID(nullptr));
}

// Waits up to timeoutMs for a quit message on this thread; the time it took.
bool WaitForQuit(DWORD timeoutMs, DWORD* elapsed) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        *elapsed = GetTickCount() - start;
        return true;
      }
    }
    DWORD spent = GetTickCount() - start;
    if (spent >= timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - spent, QS_ALLINPUT);
  }
}

class MonitorTest : public ::testing::Test {
 protected:
  static constexpr DWORD kIdleMs = 300;
  void SetUp() override {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
    module.dwThreadID = GetCurrentThreadId();
    ASSERT_TRUE(module.StartMonitor());
  }
  CExeModule module{kIdleMs};
};

TEST_F(MonitorTest, QuitsOneIdlePeriodAfterTheLastUnlock) {
  DWORD elapsed = 0;
  // Without a first drop to zero the monitor waits for good.
  EXPECT_FALSE(WaitForQuit(3 * kIdleMs, &elapsed));

  module.Lock();
  EXPECT_EQ(0, module.Unlock());
  ASSERT_TRUE(WaitForQuit(10 * kIdleMs, &elapsed));
  EXPECT_GE(elapsed, kIdleMs - 50);
  EXPECT_TRUE(module.IsStopping());
}

TEST_F(MonitorTest, ALockHeldThroughThePeriodKeepsTheProcessAndADropRestartsIt) {
  module.Lock();
  module.Unlock();
  Sleep(kIdleMs / 3);
  module.Lock();  // held past the period
  DWORD elapsed = 0;
  EXPECT_FALSE(WaitForQuit(3 * kIdleMs, &elapsed));
  EXPECT_FALSE(module.IsStopping());

  // Every drop to zero restarts the period.
  module.Unlock();
  Sleep(2 * kIdleMs / 3);
  module.Lock();
  module.Unlock();
  DWORD restarted = GetTickCount();
  ASSERT_TRUE(WaitForQuit(10 * kIdleMs, &elapsed));
  EXPECT_GE(GetTickCount() - restarted, kIdleMs - 50);
}

TEST_F(MonitorTest, NoObjectIsCreatedOnceTheMonitorHasDecidedToQuit) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(S_OK, classlib::ClassFactory::Create(&classlib::ComObject<Step3D>::CreateInstance,
                                                 &unknown));
  IClassFactory* factory = nullptr;
  ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory)));
  unknown->Release();

  IStep3D* step = nullptr;
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IStep3D, reinterpret_cast<void**>(&step)));
  EXPECT_EQ(1, module.GetLockCount());
  step->Release();
  DWORD elapsed = 0;
  ASSERT_TRUE(WaitForQuit(10 * kIdleMs, &elapsed));

  step = reinterpret_cast<IStep3D*>(1);
  EXPECT_EQ(CO_E_SERVER_STOPPING,
            factory->CreateInstance(nullptr, IID_IStep3D, reinterpret_cast<void**>(&step)));
  EXPECT_EQ(nullptr, step);
  EXPECT_EQ(0, module.GetLockCount());
  factory->Release();
}

// The type library carried as TYPELIB resource 1 of the program.
class TypeLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring path = qztest::ProgramPath(L"Morphalink.exe");
    ASSERT_EQ(S_OK, LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib));
  }
  void TearDown() override {
    if (lib) lib->Release();
  }
  ITypeLib* lib = nullptr;
};

std::wstring Documentation(ITypeLib* lib, int index, std::wstring* help) {
  BSTR name = nullptr, doc = nullptr;
  lib->GetDocumentation(index, &name, &doc, nullptr, nullptr);
  std::wstring result = name ? name : L"";
  *help = doc ? doc : L"";
  SysFreeString(name);
  SysFreeString(doc);
  return result;
}

TEST_F(TypeLibraryTest, LibraryAttributes) {
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(S_OK, lib->GetLibAttr(&attr));
  EXPECT_TRUE(IsEqualGUID(LIBID_MORPHALINKLib, attr->guid));
  EXPECT_EQ(0x409u, attr->lcid);
  EXPECT_EQ(SYS_WIN64, attr->syskind);
  EXPECT_EQ(1, attr->wMajorVerNum);
  EXPECT_EQ(0, attr->wMinorVerNum);
  EXPECT_EQ(0, attr->wLibFlags & (LIBFLAG_FRESTRICTED | LIBFLAG_FCONTROL | LIBFLAG_FHIDDEN));
  lib->ReleaseTLibAttr(attr);
  std::wstring help;
  EXPECT_EQ(L"MORPHALINKLib", Documentation(lib, -1, &help));
  EXPECT_EQ(L"Morphalink 1.0 Type Library", help);
}

// The base interfaces come from the standard automation library, 2.0.
TEST_F(TypeLibraryTest, BaseInterfacesComeFromTheStandardAutomationLibrary) {
  const GUID kStdOle = {0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  struct Row {
    const IID* iid;
    const IID* base;
  } rows[] = {{&IID_ICatia3D, &IID_IDispatch}, {&IID_IIges3D, &IID_IDispatch},
              {&IID_IProE3D, &IID_IDispatch},  {&IID_IStep3D, &IID_IDispatch},
              {&IID_IJTransMessage, &IID_IUnknown}};
  for (const Row& row : rows) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(*row.iid, &info));
    HREFTYPE ref;
    ITypeInfo* base = nullptr;
    ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(0, &ref));
    ASSERT_EQ(S_OK, info->GetRefTypeInfo(ref, &base));
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, base->GetTypeAttr(&attr));
    EXPECT_TRUE(IsEqualIID(*row.base, attr->guid));
    base->ReleaseTypeAttr(attr);
    ITypeLib* container = nullptr;
    UINT index = 0;
    ASSERT_EQ(S_OK, base->GetContainingTypeLib(&container, &index));
    TLIBATTR* libAttr = nullptr;
    ASSERT_EQ(S_OK, container->GetLibAttr(&libAttr));
    EXPECT_TRUE(IsEqualGUID(kStdOle, libAttr->guid));
    EXPECT_EQ(2, libAttr->wMajorVerNum);
    EXPECT_EQ(0, libAttr->wMinorVerNum);
    container->ReleaseTLibAttr(libAttr);
    container->Release();
    base->Release();
    info->Release();
  }
}

TEST_F(TypeLibraryTest, TypesInOrderWithKindsFlagsAndHelpStrings) {
  struct Row {
    const wchar_t* name;
    TYPEKIND kind;
    WORD flags;
    const wchar_t* help;
    const GUID* guid;
  } rows[] = {
      {L"Catia3D", TKIND_COCLASS, TYPEFLAG_FCANCREATE, L"Catia3D Class", &CLSID_Catia3D},
      {L"ICatia3D", TKIND_INTERFACE, TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE, L"ICatia3D Interface", &IID_ICatia3D},
      {L"Iges3D", TKIND_COCLASS, TYPEFLAG_FCANCREATE, L"Iges3D Class", &CLSID_Iges3D},
      {L"IIges3D", TKIND_INTERFACE, TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE, L"Iges3D Interface", &IID_IIges3D},
      {L"ProE3D", TKIND_COCLASS, TYPEFLAG_FCANCREATE, L"ProE3D Class", &CLSID_ProE3D},
      {L"IProE3D", TKIND_INTERFACE, TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE, L"IProE3D Interface", &IID_IProE3D},
      {L"Step3D", TKIND_COCLASS, TYPEFLAG_FCANCREATE, L"Step3D Class", &CLSID_Step3D},
      {L"IStep3D", TKIND_INTERFACE, TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE, L"IStep3D Interface", &IID_IStep3D},
      {L"IJTransMessage", TKIND_INTERFACE, TYPEFLAG_FOLEAUTOMATION, L"IJTransMessage Interface", &IID_IJTransMessage},
  };
  ASSERT_EQ(9u, lib->GetTypeInfoCount());
  for (int i = 0; i < 9; ++i) {
    const Row& row = rows[i];
    std::wstring help;
    EXPECT_EQ(row.name, Documentation(lib, i, &help)) << i;
    EXPECT_EQ(row.help, help) << row.name;
    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, lib->GetTypeInfo(i, &info));
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
    EXPECT_EQ(row.kind, attr->typekind) << row.name;
    EXPECT_EQ(row.flags, attr->wTypeFlags) << row.name;
    EXPECT_TRUE(IsEqualGUID(*row.guid, attr->guid)) << row.name;
    if (row.kind == TKIND_COCLASS) {
      // One implemented interface, the class's own, as default.
      EXPECT_EQ(1, attr->cImplTypes) << row.name;
      INT implFlags = 0;
      EXPECT_EQ(S_OK, info->GetImplTypeFlags(0, &implFlags));
      EXPECT_EQ(IMPLTYPEFLAG_FDEFAULT, implFlags) << row.name;
      HREFTYPE ref;
      ITypeInfo* impl = nullptr;
      ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(0, &ref));
      ASSERT_EQ(S_OK, info->GetRefTypeInfo(ref, &impl));
      BSTR implName = nullptr;
      impl->GetDocumentation(MEMBERID_NIL, &implName, nullptr, nullptr, nullptr);
      EXPECT_EQ(std::wstring(rows[i + 1].name), implName);
      SysFreeString(implName);
      impl->Release();
    } else {
      bool dispatch = i < 8;
      EXPECT_EQ(dispatch ? 80 : 32, attr->cbSizeVft) << row.name;  // 10 or 4 slots
    }
    info->ReleaseTypeAttr(attr);
    info->Release();
  }
}

struct FuncExpectation {
  const wchar_t* name;
  MEMBERID id;
  SHORT slot;
  std::vector<VARTYPE> params;  // VT_PTR stands for a pointer to VT_INT
  const wchar_t* help;
};

void ExpectFunctions(ITypeInfo* info, const std::vector<FuncExpectation>& funcs) {
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
  ASSERT_EQ(funcs.size(), static_cast<size_t>(attr->cFuncs));
  info->ReleaseTypeAttr(attr);
  for (size_t f = 0; f < funcs.size(); ++f) {
    const FuncExpectation& want = funcs[f];
    FUNCDESC* desc = nullptr;
    ASSERT_EQ(S_OK, info->GetFuncDesc(static_cast<UINT>(f), &desc));
    EXPECT_EQ(want.id, desc->memid) << want.name;
    EXPECT_EQ(want.slot * 8, desc->oVft) << want.name;
    EXPECT_EQ(FUNC_PUREVIRTUAL, desc->funckind) << want.name;
    EXPECT_EQ(INVOKE_FUNC, desc->invkind) << want.name;
    EXPECT_EQ(CC_STDCALL, desc->callconv) << want.name;
    EXPECT_EQ(VT_HRESULT, desc->elemdescFunc.tdesc.vt) << want.name;
    ASSERT_EQ(want.params.size(), static_cast<size_t>(desc->cParams)) << want.name;
    for (size_t p = 0; p < want.params.size(); ++p) {
      const TYPEDESC& type = desc->lprgelemdescParam[p].tdesc;
      EXPECT_EQ(want.params[p], type.vt) << want.name << " " << p;
      if (type.vt == VT_PTR) {
        EXPECT_EQ(VT_INT, type.lptdesc->vt) << want.name;
      }
      EXPECT_EQ(0, desc->lprgelemdescParam[p].paramdesc.wParamFlags) << want.name << " " << p;
    }
    BSTR name = nullptr, help = nullptr;
    info->GetDocumentation(desc->memid, &name, &help, nullptr, nullptr);
    EXPECT_EQ(std::wstring(want.name), name ? name : L"");
    EXPECT_EQ(std::wstring(want.help), help ? help : L"");
    SysFreeString(name);
    SysFreeString(help);
    info->ReleaseFuncDesc(desc);
  }
}

TEST_F(TypeLibraryTest, MethodsWithSlotsDispatchIdsAndParameterTypes) {
  const std::vector<VARTYPE> conversion = {VT_UNKNOWN, VT_I4, VT_I4, VT_BSTR, VT_BSTR, VT_BSTR, VT_BSTR};
  for (const IID* iid : {&IID_ICatia3D, &IID_IIges3D, &IID_IProE3D, &IID_IStep3D}) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(*iid, &info));
    ExpectFunctions(info, {{L"Import", 1, 7, conversion, L"method Import"},
                           {L"Export", 2, 8, conversion, L"method Export"},
                           {L"GetPID", 3, 9, {VT_PTR}, L"method GetPID"}});
    info->Release();
  }
  ITypeInfo* sink = nullptr;
  ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(IID_IJTransMessage, &sink));
  ExpectFunctions(sink, {{L"LogMsg", 1, 3, {VT_UI4, VT_BSTR, VT_I4, VT_I4}, L"method LogMsg"}});
  sink->Release();
}

}  // namespace

namespace {

TEST(PureCallTest, RaisesTheServersNoncontinuableException) {
  qztest::ProcessResult result =
      qztest::RunProcess(qztest::TestProgramPath(L"morphalink_purecall_probe.exe"), {});
  EXPECT_EQ(0xE07B0003u, result.exitCode);
  EXPECT_EQ("e07b0003 1\r\n", result.out);  // EXCEPTION_NONCONTINUABLE
}

}  // namespace
