// The server as its clients meet it: the program's resources, its switches
// and what they write, its type library read back, the road through the
// server against the parts library stand-in (early and late bound, with a
// host that picks or fails the database), script clients, out numbers
// whatever the caller's variable held, and the rules that end the process.
// Everything here holds the server lock.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>
#include <tlhelp32.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Conduitry.h"
#include "Fenwold.h"
#include "FenwoldClient.h"
#include "TestHost.h"
#include "testkit.h"
#include "windriver.h"

using namespace fenwold_test;

namespace {

// Braced text form of a GUID: 38 characters plus the terminator fit in 40.
std::wstring GuidText(const GUID& guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

std::wstring ServerPath() { return qztest::ProgramPath(L"Fenwold.exe"); }

// A run that times out reports ~0u, which no expectation of exit code 0 accepts.
DWORD RunSwitch(const std::vector<std::wstring>& args) {
  qztest::ProcessResult run = qztest::RunProcess(ServerPath(), args);
  return run.timedOut ? ~0u : run.exitCode;
}

// Whether a key under HKEY_CLASSES_ROOT opens for reading. The key is closed again at once.
bool KeyExists(const std::wstring& path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Reads the key's default value, as the value name is null. A missing key, a non-string value or
// one larger than the 2048-byte buffer all give "<missing>", which no table row expects.
std::wstring ReadText(const std::wstring& path) {
  wchar_t buffer[1024];
  DWORD size = sizeof buffer, type = 0;
  if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), nullptr, RRF_RT_ANY, &type, buffer, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return L"<missing>";
  return buffer;
}

// The six dispinterfaces, built once as a function-local static. Registration must give each of
// them a proxy-stub class.
const std::vector<const IID*>& Dispinterfaces() {
  static const std::vector<const IID*> iids = {&DIID_IFenwold, &DIID_IPipeResults, &DIID_IPartQueryResult,
                                               &DIID_ICSystemData, &DIID_IFastenerResults, &DIID_IPipeFittingCheck};
  return iids;
}

// Every key and value the registration writes, with its value.
std::vector<std::pair<std::wstring, std::wstring>> RegistrationTable() {
  // Registry paths for the class key and for version 1.0 of the type library.
  const std::wstring clsid = L"CLSID\\" + GuidText(CLSID_Fenwold);
  const std::wstring typeLib = L"TypeLib\\" + GuidText(LIBID_Fenwold) + L"\\1.0";
  // The ProgID points at the class and the class back at the ProgID. LocalServer32 holds the
  // quoted program path. The type library is registered for both locale 409 and locale 0.
  std::vector<std::pair<std::wstring, std::wstring>> table = {
      {L"Fenwold.Application", L"Fenwold.Application"},
      {L"Fenwold.Application\\CLSID", GuidText(CLSID_Fenwold)},
      {clsid, L"Fenwold.Application"},
      {clsid + L"\\ProgID", L"Fenwold.Application"},
      {clsid + L"\\LocalServer32", L"\"" + ServerPath() + L"\""},
      {typeLib + L"\\409\\win64", ServerPath()},
      {typeLib + L"\\0\\win64", ServerPath()},
  };
  // Each of the six dispinterfaces gets the same ProxyStubClsid32 value.
  for (const IID* iid : Dispinterfaces())
    table.push_back({L"Interface\\" + GuidText(*iid) + L"\\ProxyStubClsid32", L"{00020420-0000-0000-C000-000000000046}"});
  return table;
}

// The one server process started since `before`, or 0.
DWORD NewServer(const std::set<DWORD>& before) {
  // A second new process turns `found` into ~0u and further ones keep it there. So none and
  // several new servers both give 0, and only exactly one gives its pid.
  DWORD found = 0;
  for (DWORD pid : ServerProcesses())
    if (!before.count(pid)) found = found ? ~0u : pid;
  return found == ~0u ? 0 : found;
}

// A process that can no longer be opened counts as ended. Otherwise it must signal within
// `timeoutMs`.
bool Ends(DWORD pid, DWORD timeoutMs) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return true;
  bool ended = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// Fails for each server started since `before` that has not ended within
// `timeoutMs`, and ends it by its process id so that it holds nothing of
// the later tests.
void ExpectNewServersEnd(const std::set<DWORD>& before, DWORD timeoutMs) {
  for (DWORD pid : ServerProcesses()) {
    // Servers running before the test are skipped. Each new one may take the full `timeoutMs` to
    // end, so the waits add up.
    if (before.count(pid) || Ends(pid, timeoutMs)) continue;
    ADD_FAILURE() << "server " << pid << " still runs after its client ended";
    // Ended with exit code 1 once the failure is recorded.
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
      TerminateProcess(process, 1);
      CloseHandle(process);
    }
  }
}

enum class Language { VBScript, JScript };

// Runs a script through the platform's console script host; its lines.
std::vector<std::wstring> RunScript(const std::string& text, DWORD* exitCode,
                                    Language language = Language::VBScript) {
  // The script goes into a scratch folder of its own. Its extension picks the script host's
  // language.
  qztest::ScratchDir dir(L"vbs");
  const bool vbs = language == Language::VBScript;
  const std::wstring script = dir / (vbs ? L"client.vbs" : L"client.js");
  // The release travels while the client lives: a client that ends first
  // leaves its server running under Wine (this host has no WScript.Sleep).
  // A script that does not parse prints nothing: each ends with "done".
  const std::string ending =
      vbs ? "t = Timer\nDo While Timer - t < 0.3\nLoop\nWScript.Echo \"done\"\n"
          : "var t = new Date().getTime();\nwhile (new Date().getTime() - t < 300) {}\nWScript.Echo(\"done\");\n";
  // The ending is appended after the caller's text, so the last line is "done" only if the whole
  // script parsed and ran.
  if (!qztest::WriteFileBytes(script, text + ending)) return {L"<not written>"};
  wchar_t system[MAX_PATH];
  if (!GetSystemDirectoryW(system, MAX_PATH)) return {L"<no system folder>"};
  // cscript is taken from the system folder, not from the path. //nologo drops its banner, so the
  // first output line is the script's own.
  qztest::ProcessResult run = qztest::RunProcess(std::wstring(system) + L"\\cscript.exe", {L"//nologo", script});
  *exitCode = run.exitCode;
  // Standard output lines come first and then each error line prefixed "stderr: ". A script error
  // therefore shows up in the compared vector and fails the comparison.
  std::vector<std::wstring> lines = qztest::SplitLines(run.outText());
  for (const std::wstring& line : qztest::SplitLines(run.errText())) lines.push_back(L"stderr: " + line);
  return lines;
}

// The top-level dialog of a process, shown or hidden.
HWND MainDialogOf(DWORD pid) {
  // The pid to match and the window found are carried to the callback through the LPARAM.
  struct Search {
    DWORD pid;
    HWND found;
  } search = {pid, nullptr};
  EnumWindows(
      [](HWND window, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // "#32770" is the system dialog class. The caption "Fenwold" tells the main dialog apart
        // from other dialogs of the same process. Returning FALSE ends the enumeration at the
        // first match.
        if (owner == s->pid && qztest::win::ClassOf(window) == L"#32770" && qztest::win::TextOf(window) == L"Fenwold") {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Asks for the out-of-process server. The default interface is the dispinterface by its own id,
// and callers may pass IID_IDispatch instead.
IDispatch* CreateServer(REFIID iid = DIID_IFenwold) {
  IDispatch* object = nullptr;
  EXPECT_EQ(S_OK, CoCreateInstance(CLSID_Fenwold, nullptr, CLSCTX_LOCAL_SERVER, iid, reinterpret_cast<void**>(&object)));
  return object;
}

// A variable's type and value as text; an object by its address.
std::wstring Shown(const VARIANT& value) {
  switch (V_VT(&value)) {
    case VT_EMPTY: return L"empty";
    case VT_NULL: return L"null";
    case VT_I4: return L"long " + std::to_wstring(V_I4(&value));
    // A null BSTR shows as empty text.
    case VT_BSTR: return L"text " + std::wstring(V_BSTR(&value) ? V_BSTR(&value) : L"");
    case VT_DISPATCH: return L"object " + std::to_wstring(reinterpret_cast<uintptr_t>(V_DISPATCH(&value)));
    default: return L"type " + std::to_wstring(V_VT(&value));
  }
}

// An object of the client's, for a variable that holds one.
class Token : public IDispatch {
 public:
  // Only IUnknown and IDispatch are served. Each success adds a reference, as the COM rules
  // require.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ? static_cast<IDispatch*>(this)
                                                                                 : nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // 1 is the owner's reference; any other count after a test means a variable kept or dropped one
  // too many.
  LONG refs = 1;
};

class ComTest : public ::testing::Test {
 protected:
  // Each test runs in its own single-threaded apartment. TearDown's CoUninitialize pairs with this
  // call.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override { CoUninitialize(); }
};

TEST(ResourcesTest, TheProgramCarriesItsDialogsTextsIconTypeLibraryAndManifest) {
  // Loaded as a data file and image resource, so none of the program's code runs while its
  // resources are read.
  HMODULE program = LoadLibraryExW(ServerPath().c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(nullptr, program);
  wchar_t text[256];
  // String resources 100 and 101 carry the OLE failure message and the About menu text.
  ASSERT_GT(LoadStringW(program, 100, text, 256), 0);
  EXPECT_STREQ(L"OLE initialization failed.  Make sure that the OLE libraries are the correct version.", text);
  ASSERT_GT(LoadStringW(program, 101, text, 256), 0);
  EXPECT_STREQ(L"&About Fenwold...", text);
  // The dialogs' frames: size in dialog units, styles.
  struct Template {
    WORD id;
    WORD controls;
    short cx, cy;
    DWORD style, exStyle;
  } templates[] = {
      {100, 4, 235, 55, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0},
      {102, 3, 320, 200, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_APPWINDOW},
  };
  for (const Template& t : templates) {
    HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(t.id), RT_DIALOG);
    ASSERT_NE(nullptr, found) << t.id;
    const WORD* words = static_cast<const WORD*>(LockResource(LoadResource(program, found)));
    // 0xFFFF in the second word marks an extended template. In that layout, words 2–3 are the help
    // id, 4–5 the extended style, 6–7 the style, 8 the control count, 9–10 x and y, and 11–12 cx
    // and cy.
    ASSERT_EQ(0xFFFF, words[1]) << "an extended template";
    const DWORD exStyle = *reinterpret_cast<const DWORD*>(words + 4);
    const DWORD style = *reinterpret_cast<const DWORD*>(words + 6);
    EXPECT_EQ(t.style, style) << t.id;
    EXPECT_EQ(t.exStyle, exStyle) << t.id;
    EXPECT_EQ(t.controls, words[8]) << t.id;
    EXPECT_EQ(t.cx, static_cast<short>(words[11])) << t.id;
    EXPECT_EQ(t.cy, static_cast<short>(words[12])) << t.id;
  }
  // Nine images: 48, 32 and 16 pixels in 16, 256 and 2^24 colours.
  HRSRC group = FindResourceW(program, MAKEINTRESOURCEW(128), RT_GROUP_ICON);
  ASSERT_NE(nullptr, group);
  const BYTE* directory = static_cast<const BYTE*>(LockResource(LoadResource(program, group)));
  const WORD images = *reinterpret_cast<const WORD*>(directory + 4);
  ASSERT_EQ(9, images);
  std::set<std::pair<int, int>> kinds;
  for (WORD i = 0; i < images; ++i) {
    const BYTE* entry = directory + 6 + 14 * i;
    kinds.insert({entry[0], *reinterpret_cast<const WORD*>(entry + 6)});
  }
  // Each size at 4, 8 and 24 bits per pixel: three sizes by three depths gives the nine images.
  EXPECT_EQ((std::set<std::pair<int, int>>{{48, 4}, {48, 8}, {48, 24}, {32, 4}, {32, 8}, {32, 24},
                                            {16, 4}, {16, 8}, {16, 24}}),
            kinds);
  // Type library resource 1 must exist; its contents are read back in the registration test.
  EXPECT_NE(nullptr, FindResourceW(program, MAKEINTRESOURCEW(1), L"TYPELIB"));
  HRSRC manifest = FindResourceW(program, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(nullptr, manifest);
  // The manifest is taken as raw bytes of the resource's size and searched for text, not parsed.
  std::string xml(static_cast<const char*>(LockResource(LoadResource(program, manifest))),
                  SizeofResource(program, manifest));
  for (const char* part : {"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "processorArchitecture=\"amd64\"",
                           "level=\"asInvoker\" uiAccess=\"false\"", "<dpiAware"})
    EXPECT_NE(std::string::npos, xml.find(part)) << part;
  FreeLibrary(program);
}

using RegistrationTest = ComTest;

// Each pair registers and then removes, in a different spelling and case of the switches.
TEST_F(RegistrationTest, SwitchesRegisterAndRemoveTheServerInEitherFormAndAnyCase) {
  const std::pair<const wchar_t*, const wchar_t*> forms[] = {
      {L"/RegServer", L"/UnregServer"},
      {L"-register", L"-UNREGISTER"},
      {L"-REGSERVER", L"/unregserver"},
  };
  for (const auto& form : forms) {
    // Registration must exit with 0 before its keys are read.
    ASSERT_EQ(0u, RunSwitch({form.first})) << qztest::ToUtf8(form.first);
    // Every row of the table must hold exactly its expected default value.
    for (const auto& row : RegistrationTable()) EXPECT_EQ(row.second, ReadText(row.first)) << qztest::ToUtf8(row.first);
    CLSID resolved = {};
    // The ProgID resolves through the registry to the server's class id.
    EXPECT_EQ(S_OK, CLSIDFromProgID(L"Fenwold.Application", &resolved));
    EXPECT_TRUE(IsEqualCLSID(CLSID_Fenwold, resolved));

    // Removal also exits with 0 and takes away every key the table names.
    ASSERT_EQ(0u, RunSwitch({form.second})) << qztest::ToUtf8(form.second);
    for (const auto& row : RegistrationTable()) EXPECT_FALSE(KeyExists(row.first)) << qztest::ToUtf8(row.first);
    // Both locales' keys are gone with the library's key; the shared roots stay.
    EXPECT_FALSE(KeyExists(L"TypeLib\\" + GuidText(LIBID_Fenwold)));
    EXPECT_FALSE(KeyExists(L"CLSID\\" + GuidText(CLSID_Fenwold)));
    EXPECT_TRUE(KeyExists(L"CLSID"));
    EXPECT_TRUE(KeyExists(L"TypeLib"));
  }
  // With nothing registered the type library's removal fails: its code is
  // the exit code.
  EXPECT_EQ(static_cast<DWORD>(E_INVALIDARG), RunSwitch({L"/UnregServer"}));
}

// The name and help string of a member or of the type (-1).
std::pair<std::wstring, std::wstring> Documentation(ITypeInfo* info, MEMBERID id) {
  BSTR name = nullptr, help = nullptr;
  info->GetDocumentation(id, &name, &help, nullptr, nullptr);
  std::pair<std::wstring, std::wstring> out(name ? name : L"", help ? help : L"");
  SysFreeString(name);
  SysFreeString(help);
  return out;
}

// One member as the type library describes it. Equality compares id, invoke kind, name and help.
struct Described {
  MEMBERID id;
  INVOKEKIND kind;
  std::wstring name, help;
  bool operator==(const Described& o) const { return id == o.id && kind == o.kind && name == o.name && help == o.help; }
};

// Lists the members in the order the type information gives them. A failed GetTypeAttr gives an
// empty list, and a member whose description fails is skipped. Because whole vectors are compared,
// order matters.
std::vector<Described> Functions(ITypeInfo* info) {
  std::vector<Described> functions;
  TYPEATTR* attributes = nullptr;
  if (FAILED(info->GetTypeAttr(&attributes))) return functions;
  for (WORD i = 0; i < attributes->cFuncs; ++i) {
    FUNCDESC* desc = nullptr;
    if (FAILED(info->GetFuncDesc(i, &desc))) continue;
    auto doc = Documentation(info, desc->memid);
    functions.push_back({desc->memid, desc->invkind, doc.first, doc.second});
    info->ReleaseFuncDesc(desc);
  }
  info->ReleaseTypeAttr(attributes);
  return functions;
}

// Read and write properties, each with "property <name>" unless named.
std::vector<Described> Properties(const std::vector<std::pair<MEMBERID, std::wstring>>& members,
                                  const std::vector<std::pair<std::wstring, std::wstring>>& helps = {}) {
  // Each member gives a get and then a put, except lSequenceNumber, which is get-only. For
  // example, {1, DocId} with the override gives two entries with help "property DocID" instead of
  // "property DocId".
  std::vector<Described> out;
  for (const auto& m : members) {
    std::wstring help = L"property " + m.second;
    for (const auto& h : helps)
      if (h.first == m.second) help = h.second;
    out.push_back({m.first, INVOKE_PROPERTYGET, m.second, help});
    if (m.second != L"lSequenceNumber") out.push_back({m.first, INVOKE_PROPERTYPUT, m.second, help});
  }
  return out;
}

TEST_F(RegistrationTest, TheRegisteredTypeLibraryReadsBack) {
  // Registration writes the library for both locales. The neutral locale 0 loads first and is
  // released; then 0x409 is checked in detail.
  ASSERT_EQ(0u, RunSwitch({L"/RegServer"}));
  ITypeLib* neutral = nullptr;
  ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_Fenwold, 1, 0, 0, &neutral));
  neutral->Release();
  ITypeLib* library = nullptr;
  ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_Fenwold, 1, 0, 0x409, &library));
  TLIBATTR* attributes = nullptr;
  ASSERT_EQ(S_OK, library->GetLibAttr(&attributes));
  EXPECT_EQ(0x409u, attributes->lcid);
  EXPECT_EQ(1, attributes->wMajorVerNum);
  EXPECT_EQ(0, attributes->wMinorVerNum);
  library->ReleaseTLibAttr(attributes);
  BSTR libraryName = nullptr;
  ASSERT_EQ(S_OK, library->GetDocumentation(-1, &libraryName, nullptr, nullptr, nullptr));
  EXPECT_STREQ(L"Fenwold", libraryName);
  SysFreeString(libraryName);

  struct Type {
    const IID* iid;
    TYPEKIND kind;
    std::wstring name;
    std::vector<Described> functions;
  };
  // Eleven methods with ids 11 and 13 to 22. Id 12 is SetPFComPtr, described as a put only and
  // listed last, as the library orders it.
  const std::vector<std::wstring> methods = {
      L"GetStandards", L"GetPipeFittingData", L"GetAllPipes", L"GetPipeFittingType",
      L"GetFrameWorkProfiles", L"GetAllBoltsOrScrews", L"GetWasher", L"GetNut",
      L"GetPipeFitting", L"GetCheckPipeFittingAvailability", L"GetAllPipesEx"};
  const MEMBERID methodIds[] = {11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
  std::vector<Described> fenwold;
  for (size_t i = 0; i < methods.size(); ++i)
    fenwold.push_back({methodIds[i], INVOKE_FUNC, methods[i], L"method " + methods[i]});
  fenwold.push_back({12, INVOKE_PROPERTYPUT, L"SetPFComPtr", L"property SetPFComPtr"});
  // The expected contents of each dispinterface, in library order. The ICSystemData ids do not
  // follow its listed order: NSDiameter is 11 but fourth.
  std::vector<Type> types = {
      {&DIID_IFenwold, TKIND_DISPATCH, L"IFenwold", fenwold},
      {&DIID_IPipeResults, TKIND_DISPATCH, L"IPipeResults",
       Properties({{1, L"DocId"}, {2, L"Status"}, {3, L"Diameter"}, {4, L"strDiameter"}, {5, L"Uint"},
                   {6, L"strPartName"}, {7, L"strGUID"}, {8, L"strWallThickness"}, {9, L"NominalSize"}},
                  {{L"DocId", L"property DocID"}, {L"strGUID", L"property strGuid"}})},
      {&DIID_IPartQueryResult, TKIND_DISPATCH, L"IPartQueryResult",
       Properties({{1, L"Part"}, {2, L"dwDocID"}, {3, L"dwStatus"}, {4, L"dwID_Cat"}, {5, L"dwPriority"},
                   {6, L"strFilePath"}, {7, L"strSourceFilePath"}, {8, L"strPartName"}, {9, L"strGUID"},
                   {10, L"dwNumCS"}, {11, L"CoordSystemData"}, {12, L"strWallThickness"}})},
      {&DIID_ICSystemData, TKIND_DISPATCH, L"ICSystemData",
       Properties({{1, L"IdCsInput"}, {2, L"IdCsOutput"}, {3, L"Diameter"}, {11, L"NSDiameter"}, {4, L"EtInput"},
                   {5, L"EtOutput"}, {6, L"NameInput"}, {7, L"NameOutput"}, {8, L"strDiameter"},
                   {10, L"strWallThickness"}, {9, L"lSequenceNumber"}})},
      {&DIID_IFastenerResults, TKIND_DISPATCH, L"IFastenerResults",
       Properties({{1, L"FastenerType"}, {2, L"strGUID"}, {3, L"dwDocID"}, {4, L"dwStatus"}, {5, L"dwCatID"},
                   {6, L"NominalDiameter"}, {7, L"HeadHeight"}, {8, L"HeadDiameter"}, {9, L"Length"},
                   {10, L"Thickness"}, {11, L"InnerDiameter"}, {12, L"OuterDiameter"}, {13, L"strPartName"},
                   {14, L"strFilePath"}, {15, L"strFamily"}, {16, L"strThreadDefinition"}, {17, L"strCategory"},
                   {18, L"strBranch"}, {19, L"strSourceFilePath"}})},
      {&DIID_IPipeFittingCheck, TKIND_DISPATCH, L"IPipeFittingCheck",
       Properties({{1, L"strString1"}, {2, L"strString2"}, {3, L"EndTreatment"}, {4, L"FittingAvailable"}})},
  };
  // Each dispinterface must be a dispatch type marked dispatchable, carry its name, and list
  // exactly the expected members in order.
  for (const Type& t : types) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(*t.iid, &info)) << qztest::ToUtf8(t.name);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
    EXPECT_EQ(t.kind, attr->typekind) << qztest::ToUtf8(t.name);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDISPATCHABLE) << qztest::ToUtf8(t.name);
    info->ReleaseTypeAttr(attr);
    EXPECT_EQ(t.name, Documentation(info, MEMBERID_NIL).first);
    EXPECT_TRUE(t.functions == Functions(info)) << qztest::ToUtf8(t.name);
    info->Release();
  }
  // The classes, creatable, each with its dispinterface as default.
  const std::pair<const CLSID*, const IID*> classes[] = {
      {&CLSID_Fenwold, &DIID_IFenwold},           {&CLSID_PipeResults, &DIID_IPipeResults},
      {&CLSID_PartQueryResult, &DIID_IPartQueryResult}, {&CLSID_CSystemData, &DIID_ICSystemData},
      {&CLSID_FastenerResults, &DIID_IFastenerResults}, {&CLSID_PipeFittingCheck, &DIID_IPipeFittingCheck},
  };
  // Each class must be creatable. Its first implemented type must carry the default flag and be
  // the expected dispinterface.
  for (const auto& c : classes) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(*c.first, &info));
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    EXPECT_EQ(TKIND_COCLASS, attr->typekind);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
    info->ReleaseTypeAttr(attr);
    HREFTYPE ref = 0;
    INT flags = 0;
    ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(0, &ref));
    info->GetImplTypeFlags(0, &flags);
    EXPECT_TRUE(flags & IMPLTYPEFLAG_FDEFAULT);
    ITypeInfo* implemented = nullptr;
    ASSERT_EQ(S_OK, info->GetRefTypeInfo(ref, &implemented));
    implemented->GetTypeAttr(&attr);
    EXPECT_TRUE(IsEqualIID(*c.second, attr->guid));
    implemented->ReleaseTypeAttr(attr);
    implemented->Release();
    info->Release();
  }
  // The application kinds.
  ITypeInfo* kinds = nullptr;
  // The enum is looked up by its GUID. Its name, a non-empty help string and its three values are
  // then checked.
  ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid({0xFD53AD85, 0xDABB, 0x47DD, {0x8D, 0x6A, 0xD3, 0x90, 0xBB, 0x05, 0x3C, 0x4F}},
                                             &kinds));
  auto doc = Documentation(kinds, MEMBERID_NIL);
  EXPECT_EQ(L"DBServer_ApplicationType", doc.first);
  EXPECT_FALSE(doc.second.empty());
  TYPEATTR* attr = nullptr;
  kinds->GetTypeAttr(&attr);
  EXPECT_EQ(TKIND_ENUM, attr->typekind);
  std::vector<std::pair<std::wstring, long>> values;
  // Values are gathered in declaration order with their names, so the comparison also checks
  // order.
  for (WORD i = 0; i < attr->cVars; ++i) {
    VARDESC* var = nullptr;
    kinds->GetVarDesc(i, &var);
    values.push_back({Documentation(kinds, var->memid).first, V_I4(var->lpvarValue)});
    kinds->ReleaseVarDesc(var);
  }
  kinds->ReleaseTypeAttr(attr);
  kinds->Release();
  EXPECT_EQ((std::vector<std::pair<std::wstring, long>>{
                {L"DBServer_Piping", 1}, {L"DBServer_BoltedConnection", 2}, {L"DBServer_FrameWizard", 3}}),
            values);
  library->Release();

  // After removal, neither locale's library loads any more.
  ASSERT_EQ(0u, RunSwitch({L"/UnregServer"}));
  EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(LIBID_Fenwold, 1, 0, 0x409, &library));
  EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(LIBID_Fenwold, 1, 0, 0, &library));
}

TEST_F(RegistrationTest, WithTheEmbeddingSwitchTheRegisterSwitchTouchesNothingAndTheServerServes) {
  // The result is not checked: nothing may be registered, and removal then fails.
  RunSwitch({L"/UnregServer"});
  ASSERT_FALSE(KeyExists(L"Fenwold.Application"));
  const std::set<DWORD> before = ServerProcesses();
  // -Embedding together with /RegServer: the register switch must do nothing while the process
  // starts serving.
  qztest::RunningProgram server(ServerPath(), {L"-Embedding", L"/RegServer"});
  ASSERT_TRUE(server.started());
  // Its class object serves the first creation; nothing is in the registry.
  IDispatch* object = nullptr;
  // Creation is retried for up to 15 seconds, because the started process needs time before its
  // class object answers.
  ASSERT_TRUE(qztest::win::WaitUntil(
      [&] {
        return SUCCEEDED(CoCreateInstance(CLSID_Fenwold, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                          reinterpret_cast<void**>(&object)));
      },
      15000));
  // The object came from the process this test started and not from any other.
  EXPECT_EQ(server.pid(), NewServer(before));
  EXPECT_FALSE(KeyExists(L"Fenwold.Application"));
  EXPECT_FALSE(KeyExists(L"CLSID\\" + GuidText(CLSID_Fenwold)));
  // A call that succeeds shows the object serves. Setting a null host leaves no host reference
  // behind.
  EXPECT_EQ(S_OK, SetHost(object, nullptr));
  object->Release();
  ASSERT_TRUE(server.Wait(15000)) << "its object's release ends it";
  // Releasing the only object ends the process, and it exits with 0.
  EXPECT_EQ(0u, server.exitCode());
}

// The server and the host's type library registered for the suite.
class ServerTest : public ComTest {
 protected:
  static void SetUpTestSuite() {
    // Both must succeed. Each SetUp asserts `registered_`, so every test of the suite fails at
    // once instead of meeting a missing registration.
    registered_ = RunSwitch({L"/RegServer"}) == 0 &&
                  SUCCEEDED(conduitry_test::RegisterHostTypeLibrary(qztest::BinDir()));
  }
  static void TearDownTestSuite() {
    // Undone in reverse order of SetUpTestSuite.
    conduitry_test::UnregisterHostTypeLibrary(qztest::BinDir());
    RunSwitch({L"/UnregServer"});
  }
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_TRUE(registered_);
    VariantInit(&out);
  }
  void TearDown() override {
    VariantClear(&out);
    ComTest::TearDown();
  }
  static bool registered_;
  VARIANT out;
  // Target of the by-reference count arguments.
  long count = 0;
};
bool ServerTest::registered_ = false;

// A database of two small tables of our own.
void WriteDatabase(const qztest::ScratchDir& dir) {
  // Only kind 1 (piping) has standards, T1 and T2. There is no fittings, profiles or fitting-type
  // table.
  ASSERT_TRUE(qztest::WriteFileBytes(dir / L"standards.tsv",
                                     "Application\tStandard\tTitle\n"
                                     "1\tT1\tTest pipes\n"
                                     "1\tT2\tMore test pipes\n"));
  // Two pipes are in T1 (DocIDs 91 and 92) and one in T2. A T1 query therefore gives two pipes in
  // file order.
  ASSERT_TRUE(qztest::WriteFileBytes(dir / L"pipes.tsv",
                                     "Standard\tSeries\tNominalSize\tUnit\tDiameter\tWallThickness\tDocID\tGUID\tPartName\n"
                                     "T1\tS\t50\t0\t60.3\t2.9\t91\t{P1}\tTest pipe 60.3\n"
                                     "T1\tS\t80\t0\t88.9\t3.2\t92\t{P2}\tTest pipe 88.9\n"
                                     "T2\tS\t100\t0\t114.3\t3.6\t93\t{P3}\tOther pipe\n"));
}

TEST_F(ServerTest, TheRoadEarlyBoundWithAHostThatPicksOrFailsTheDatabase) {
  qztest::ScratchDir dir(L"fenwold-db");
  WriteDatabase(dir);
  conduitry_test::TestHost host(dir.path());
  IDispatch* server = CreateServer();  // the dispinterface itself, by its identifier
  ASSERT_NE(nullptr, server);
  // Every later query goes through this host, which names the scratch folder as the database.
  ASSERT_EQ(S_OK, SetHost(server, &host));

  // The arguments are the out array, the by-reference count and the kind. T1 and T2 are both kind
  // 1, so the count is 2.
  ASSERT_EQ(S_OK, Query(server, kGetStandards, {Ref(&out), RefI4(&count), I4(DBServer_Piping)}));
  EXPECT_EQ((std::vector<std::wstring>{L"T1", L"T2"}), Texts(out));
  EXPECT_EQ(2, count);
  EXPECT_GT(host.folderCalls(), 0) << "the library asked the client's host";

  // Index 1 is the second T1 row: 88.9 mm with wall thickness 3.2 and DocID 92.
  ASSERT_EQ(S_OK, Query(server, kGetAllPipes, {Str(L"T1"), Ref(&out)}));
  std::vector<IDispatch*> pipes = Objects(out);
  ASSERT_EQ(2u, pipes.size());
  EXPECT_EQ(L"Test pipe 88.9", Text(pipes[1], L"strPartName"));
  EXPECT_EQ(88.9, Number(pipes[1], L"Diameter"));
  EXPECT_EQ(L"3.2", Text(pipes[1], L"strWallThickness"));
  EXPECT_EQ(L"92", Text(pipes[1], L"DocId"));

  // GetAllPipesEx answers with an array of row arrays. For T1 the bounds are 0 to 1, and element 5
  // of a row is the part name.
  ASSERT_EQ(S_OK, Query(server, kGetAllPipesEx, {Str(L"T1"), Ref(&out)}));
  ASSERT_EQ(VT_ARRAY | VT_VARIANT, V_VT(&out));
  LONG lower = -1, upper = -1;
  ASSERT_TRUE(Bounds(out, &lower, &upper));
  EXPECT_EQ(0, lower);
  EXPECT_EQ(1, upper);
  VARIANT row = Element(out, 0);
  ASSERT_EQ(VT_ARRAY | VT_VARIANT, V_VT(&row));
  VARIANT name = Element(row, 5);
  EXPECT_STREQ(L"Test pipe 60.3", V_BSTR(&name));
  VariantClear(&name);
  VariantClear(&row);

  // A table this database lacks: the library's code, nothing set.
  VariantClear(&out);
  // `out` holds a number before the failing query and still holds it afterwards: a failed lookup
  // writes nothing.
  out = I4(5);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
            Query(server, kGetPipeFittingData, {I4(2001), Str(L"{X}"), Ref(&out)}));
  EXPECT_EQ(VT_I4, V_VT(&out));

  // A host that fails fails every query with its code.
  host.SetFailure(E_ACCESSDENIED);
  EXPECT_EQ(E_ACCESSDENIED, Query(server, kGetStandards, {Ref(&out), RefI4(&count), I4(1)}));
  EXPECT_EQ(E_ACCESSDENIED, Query(server, kGetAllPipes, {Str(L"T1"), Ref(&out)}));
  EXPECT_EQ(VT_ARRAY | VT_DISPATCH, V_VT(&out)) << "built on a failure too";
  EXPECT_TRUE(Objects(out).empty());

  // A host that names no folder: the sample beside the library.
  conduitry_test::TestHost sample;
  ASSERT_EQ(S_OK, SetHost(server, &sample));
  // Handing the server a new host gives up every reference it held to the old one.
  EXPECT_EQ(0, host.references()) << "the server let go of the first host";
  // One 90° elbow category with two 21.3 diameters, tolerance 0.05 and butt-welded ends gives one
  // fitting with four coordinate systems.
  ASSERT_EQ(S_OK, Query(server, kGetPipeFitting,
                        {Str(L"EN"), Strings({L"Elbows"}), I4(PP_ELBOW_90), Doubles({21.3, 21.3}), R8(0.05),
                         Longs({ET_BUTT_WELD, ET_BUTT_WELD}), Ref(&out), Str(L"2.0")}));
  std::vector<IDispatch*> fittings = Objects(out);
  ASSERT_EQ(1u, fittings.size());
  EXPECT_EQ(L"{CF8552DD-3D34-52C7-993E-E6C857F61D21}", Text(fittings[0], L"strGUID"));
  VARIANT systems = Get(fittings[0], L"CoordSystemData");
  std::vector<IDispatch*> ends = Objects(systems);
  ASSERT_EQ(4u, ends.size());
  EXPECT_EQ(21.3, Number(ends[1], L"Diameter"));
  VariantClear(&systems);

  // Elbows 3D and Tees Equal with end treatment 1 are available. The Elbows row with end treatment
  // 4 and the Caps row are not, which gives true, true, false, false.
  ASSERT_EQ(S_OK, Query(server, kGetCheckPipeFittingAvailability,
                        {Str(L"EN"), R8(21.3), R8(0.05), Strings({L"Elbows", L"Tees", L"Elbows", L"Caps"}, 1),
                         Strings({L"3D", L"Equal", L"3D", L"3D"}, 1), Longs({1, 1, 4, 1}, 1), Ref(&out), Str(L"2.0")}));
  std::vector<IDispatch*> checks = Objects(out);
  ASSERT_EQ(4u, checks.size());
  std::vector<VARIANT_BOOL> available;
  for (IDispatch* check : checks) {
    VARIANT flag = Get(check, L"FittingAvailable");
    EXPECT_EQ(VT_BOOL, V_VT(&flag));
    available.push_back(V_BOOL(&flag));
  }
  EXPECT_EQ((std::vector<VARIANT_BOOL>{VARIANT_TRUE, VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE}), available);
  EXPECT_EQ(L"Tees", Text(checks[1], L"strString1"));

  long kind = -1;
  // A 90° elbow asked for at 45° answers PP_ELBOW_45.
  EXPECT_EQ(S_OK, Query(server, kGetPipeFittingType, {I4(PP_ELBOW_90), R8(45), I4(2), R8(1), RefI4(&kind)}));
  EXPECT_EQ(PP_ELBOW_45, kind);
  ASSERT_EQ(S_OK, Query(server, kGetAllBoltsOrScrews,
                        {Str(L"ISO"), I4(FT_HEX_SCREW), R8(12), R8(30), Bool(false), Str(L"M12"), R8(0), R8(0), R8(0),
                         R8(0), Str(L"ISO 4017"), Ref(&out)}));
  std::vector<IDispatch*> screws = Objects(out);
  ASSERT_EQ(1u, screws.size());
  EXPECT_EQ(L"Hexagon head screw ISO 4017 M12 x 30", Text(screws[0], L"strPartName"));
  // The count written equals the number of profile strings returned.
  ASSERT_EQ(S_OK, Query(server, kGetFrameWorkProfiles, {Str(L"EN"), Ref(&out), RefI4(&count)}));
  EXPECT_EQ(static_cast<size_t>(count), Texts(out).size());
  EXPECT_EQ(L"{39BB7202-802F-5756-A36F-58CD3092DB5D}", Texts(out).at(0));

  VariantClear(&out);
  // The client's reference is the last; its release also releases the sample host.
  EXPECT_EQ(0u, server->Release());
  EXPECT_EQ(0, sample.references()) << "the server's end released the host";
}

// The host's type library is removed so that its interface cannot be marshalled. The server then
// works with no host and answers from the sample.
TEST_F(ServerTest, LateBoundByNamesAndWithoutTheHostsTypeLibraryTheHostIsNull) {
  qztest::ScratchDir dir(L"fenwold-db");
  WriteDatabase(dir);
  conduitry_test::TestHost host(dir.path());
  CLSID clsid = {};
  ASSERT_EQ(S_OK, CLSIDFromProgID(L"Fenwold.Application", &clsid));
  // Removed before creation, so the server never sees a marshallable host interface.
  ASSERT_EQ(S_OK, conduitry_test::UnregisterHostTypeLibrary(qztest::BinDir()));
  IDispatch* server = nullptr;
  HRESULT created = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&server));
  // The body runs only if creation worked. The host library is registered again before the
  // creation is asserted, so later tests keep it even when this one fails.
  if (SUCCEEDED(created)) {
    // Names without regard to case.
    EXPECT_EQ(kGetStandards, IdOf(server, L"getstandards"));
    EXPECT_EQ(kSetPFComPtr, IdOf(server, L"SETPFCOMPTR"));
    EXPECT_EQ(DISPID_UNKNOWN, IdOf(server, L"GetEverything"));
    // The host's interface cannot cross: the server's query fails, the host
    // is null and the library answers from its sample.
    EXPECT_EQ(S_OK, Invoke(server, IdOf(server, L"SetPFComPtr"), DISPATCH_PROPERTYPUTREF, {Unknown(&host)}).invoke);
    VARIANT standards, number;
    VariantInit(&standards);
    VariantInit(&number);  // a script's variables
    // The count variable starts empty and must come back as VT_I4 2: the sample's two piping
    // standards.
    EXPECT_EQ(S_OK, Query(server, IdOf(server, L"GetStandards"), {Ref(&standards), Ref(&number), I4(1)}));
    EXPECT_EQ((std::vector<std::wstring>{L"EN", L"ASME"}), Texts(standards));
    EXPECT_EQ(VT_I4, V_VT(&number));
    EXPECT_EQ(2, V_I4(&number));
    // The host was never asked for a folder, so the server holds no usable host.
    EXPECT_EQ(0, host.folderCalls());
    VariantClear(&standards);
    EXPECT_EQ(0u, server->Release());
  }
  EXPECT_EQ(S_OK, conduitry_test::RegisterHostTypeLibrary(qztest::BinDir()));
  ASSERT_EQ(S_OK, created);
  // Nothing in the server kept a reference to the host.
  EXPECT_EQ(0, host.references());
}

TEST_F(ServerTest, OutNumbersTakeWhateverTheVariableHeldAndComeBackExactlyWhenWritten) {
  qztest::ScratchDir dir(L"fenwold-db");
  WriteDatabase(dir);  // standards of kind 1 only; no profiles or fitting types
  conduitry_test::TestHost own(dir.path()), sample;
  IDispatch* server = CreateServer(IID_IDispatch);
  ASSERT_NE(nullptr, server);
  Token token;
  // What the client's variable held before the call.
  const char* priorNames[] = {"empty", "a number", "text", "null", "an object"};
  // Builds one of the five priors. The object case adds a reference, so clearing the variable
  // keeps the token's count balanced.
  auto prior = [&](int i) {
    VARIANT v;
    VariantInit(&v);
    if (i == 1) v = I4(9);
    if (i == 2) v = Str(L"keep");
    if (i == 3) v = Null();
    if (i == 4) {
      token.AddRef();
      V_VT(&v) = VT_DISPATCH;
      V_DISPATCH(&v) = &token;
    }
    return v;
  };
  VARIANT strings;  // the in/out VARIANT beside the count
  VariantInit(&strings);
  // A marker for cases whose count must equal the number of strings returned.
  const long kAsManyAsTheStrings = -1;
  const HRESULT kNoTable = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // One query with its host, dispid, argument builder, expected HRESULT, and whether and what it
  // writes into the by-reference number.
  struct Case {
    const char* what;
    conduitry_test::TestHost* host;
    DISPID id;
    std::function<std::vector<VARIANT>(VARIANT out)> args;
    HRESULT result;
    bool written;
    long value;
  } cases[] = {
      {"a fitting type", &sample, kGetPipeFittingType,
       [](VARIANT o) { return std::vector<VARIANT>{I4(PP_ELBOW_90), R8(45), I4(2), R8(1), o}; }, S_OK, true,
       PP_ELBOW_45},
      {"no fitting type: 0 written", &sample, kGetPipeFittingType,
       [](VARIANT o) { return std::vector<VARIANT>{I4(PP_ELBOW_90), R8(33), I4(2), R8(0.5), o}; },
       CONDUITRY_E_NOT_FOUND, true, PP_NONE},
      {"no fitting types table: 0 written", &own, kGetPipeFittingType,
       [](VARIANT o) { return std::vector<VARIANT>{I4(PP_ELBOW_90), R8(45), I4(2), R8(1), o}; }, kNoTable, true,
       PP_NONE},
      {"standards", &own, kGetStandards,
       [&](VARIANT o) { return std::vector<VARIANT>{Ref(&strings), o, I4(DBServer_Piping)}; }, S_OK, true, 2},
      {"no standards of the kind", &own, kGetStandards,
       [&](VARIANT o) { return std::vector<VARIANT>{Ref(&strings), o, I4(DBServer_FrameWizard)}; }, S_OK, false, 0},
      {"profiles", &sample, kGetFrameWorkProfiles,
       [&](VARIANT o) { return std::vector<VARIANT>{Str(L"EN"), Ref(&strings), o}; }, S_OK, true,
       kAsManyAsTheStrings},
      {"no such standard", &sample, kGetFrameWorkProfiles,
       [&](VARIANT o) { return std::vector<VARIANT>{Str(L"no such standard"), Ref(&strings), o}; }, S_OK, false, 0},
      {"no profiles table", &own, kGetFrameWorkProfiles,
       [&](VARIANT o) { return std::vector<VARIANT>{Str(L"EN"), Ref(&strings), o}; }, kNoTable, false, 0},
  };
  for (const Case& c : cases) {
    // The host is set per case: `own` has no profiles or fitting-type tables, while `sample` has
    // both.
    ASSERT_EQ(S_OK, SetHost(server, c.host));
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(std::string(c.what) + ", the variable held " + priorNames[i]);
      VariantClear(&strings);
      // Two equal priors: `variable` goes to the server and `before` keeps the value that must be
      // seen again when nothing is written.
      VARIANT variable = prior(i), before = prior(i);
      EXPECT_EQ(c.result, Query(server, c.id, c.args(Ref(&variable))));
      const long value = c.value == kAsManyAsTheStrings ? static_cast<long>(Texts(strings).size()) : c.value;
      // A written number must be VT_I4 with that value whatever the variable held. An unwritten
      // variable must keep its type and value, and an object its identity.
      EXPECT_EQ(Shown(c.written ? I4(value) : before), Shown(variable));
      VariantClear(&variable);
      VariantClear(&before);
    }
    // A typed reference.
    long typed = 9;
    EXPECT_EQ(c.result, Query(server, c.id, c.args(RefI4(&typed)))) << c.what;
    const long value = c.value == kAsManyAsTheStrings ? static_cast<long>(Texts(strings).size()) : c.value;
    VariantClear(&strings);
    EXPECT_EQ(c.written ? value : 9, typed) << c.what;
  }
  // At least one of the cases made the server ask `own` for its folder.
  EXPECT_GT(own.folderCalls(), 0);
  EXPECT_EQ(0u, server->Release());
  EXPECT_EQ(1, token.refs) << "the variables' references to the client's object were all given up";
}

// Calls every member through the ProgID from VBScript, with variables passed by reference.
TEST_F(ServerTest, AScriptCallsEveryMemberByTheProgID) {
  const std::set<DWORD> before = ServerProcesses();
  DWORD exitCode = ~0u;
  const std::vector<std::wstring> lines = RunScript(R"(Set o = CreateObject("Fenwold.Application")
Set o.SetPFComPtr = Nothing
On Error Resume Next
x = o.SetPFComPtr
WScript.Echo "read SetPFComPtr: " & Err.Number
Err.Clear
On Error Goto 0
r = o.GetStandards(s, n, 1)
WScript.Echo "GetStandards " & r & " " & VarType(s) & " " & n
r = o.GetFrameWorkProfiles("EN", p, m)
WScript.Echo "GetFrameWorkProfiles " & r & " " & VarType(p) & " " & (m > 10)
r = o.GetPipeFittingData(2001, "{CF8552DD-3D34-52C7-993E-E6C857F61D21}", part)
WScript.Echo "GetPipeFittingData " & r & " " & VarType(part) & " " & part.strGUID & " " & part.dwNumCS & " " & VarType(part.CoordSystemData)
r = o.GetAllPipes("EN", pipes)
WScript.Echo "GetAllPipes " & r & " " & VarType(pipes)
r = o.GetPipeFittingType(2, 45, 2, 1, kind)
WScript.Echo "GetPipeFittingType " & r & " " & kind
r = o.GetAllBoltsOrScrews("ISO", 2, 12, 30, False, "M12", 0, 0, 0, 0, "ISO 4017", bolts)
WScript.Echo "GetAllBoltsOrScrews " & r & " " & VarType(bolts)
r = o.GetWasher("ISO", 12, 0, "", washers)
WScript.Echo "GetWasher " & r & " " & VarType(washers)
r = o.GetNut("ISO", "M12", "", nuts)
WScript.Echo "GetNut " & r & " " & VarType(nuts)
categories = Array("Elbows")
r = o.GetPipeFitting("EN", categories, 2, Array(21.3, 21.3), 0.05, Array(1, 1), fittings, "2.0")
WScript.Echo "GetPipeFitting " & r & " " & VarType(fittings)
r = o.GetPipeFitting("EN", Array("Elbows"), 2, Array(1, 2, 3, 4, 5), 0.05, Array(1), untouched, "")
WScript.Echo "GetPipeFitting five diameters " & r & " " & VarType(untouched)
r = o.GetCheckPipeFittingAvailability("EN", 21.3, 0.05, Array("Elbows", "Tees", "Elbows", "Caps"), Array("3D", "Equal", "3D", "3D"), Array(1, 1, 4, 1), checks, "2.0")
WScript.Echo "GetCheckPipeFittingAvailability " & r & " " & VarType(checks)
r = o.GetCheckPipeFittingAvailability("EN", 21.3, 0.05, Array("a", "b", "c"), Array("a", "b", "c", "d"), Array(1, 1, 1, 1), checks, "")
WScript.Echo "GetCheckPipeFittingAvailability three " & r
r = o.GetAllPipesEx("EN", rows)
WScript.Echo "GetAllPipesEx " & r & " " & VarType(rows) & " " & (UBound(rows) >= 0) & " " & rows(0)(3) & " " & rows(0)(5)
Set part = Nothing
Set o = Nothing
)", &exitCode);
  // The script ran to its end without an unhandled error.
  EXPECT_EQ(0u, exitCode);
  // 8200 is an array of strings, 8201 an array of objects, 8204 an array of variants and 9 a
  // single object. 438 is the script error for reading the put-only SetPFComPtr. -2147024809 is
  // E_INVALIDARG for five diameters or three categories against four.
  const std::vector<std::wstring> expected = {
      L"read SetPFComPtr: 438",
      L"GetStandards 0 8200 2",
      L"GetFrameWorkProfiles 0 8200 True",
      L"GetPipeFittingData 0 9 {CF8552DD-3D34-52C7-993E-E6C857F61D21} 2 8201",
      L"GetAllPipes 0 8201",
      L"GetPipeFittingType 0 3",
      L"GetAllBoltsOrScrews 0 8201",
      L"GetWasher 0 8201",
      L"GetNut 0 8201",
      L"GetPipeFitting 0 8201",
      L"GetPipeFitting five diameters -2147024809 0",
      L"GetCheckPipeFittingAvailability 0 8201",
      L"GetCheckPipeFittingAvailability three -2147024809",
      L"GetAllPipesEx 0 8204 True 10.2 Tube EN 10220 10.2 x 1.6",
      L"done",
  };
  // The lines must match in full and in order, including the closing "done".
  EXPECT_EQ(expected, lines);
  // The script released its object: its server has ended.
  ExpectNewServersEnd(before, 15000);
}

// Each of the five priors is given to each query. A written number must replace it; an unwritten
// one must leave it as it was.
TEST_F(ServerTest, AScriptsVariablesTakeTheOutNumbersWhateverTheyHeld) {
  const std::set<DWORD> before = ServerProcesses();
  DWORD exitCode = ~0u;
  const std::vector<std::wstring> lines = RunScript(R"(Set o = CreateObject("Fenwold.Application")
Set d = CreateObject("Scripting.Dictionary")
Function Shown(v)
  If IsObject(v) Then
    If v Is d Then Shown = "the object" Else Shown = "another object"
  ElseIf IsNull(v) Then
    Shown = "null"
  ElseIf IsEmpty(v) Then
    Shown = "empty"
  Else
    Shown = TypeName(v) & " " & v
  End If
End Function
Sub Prior(k, i)
  Set k = Nothing
  If i = 0 Then k = Empty
  If i = 1 Then k = 9
  If i = 2 Then k = "keep"
  If i = 3 Then k = Null
  If i = 4 Then Set k = d
End Sub
For i = 0 To 4
  Prior k, i
  WScript.Echo "held " & Shown(k)
  r = o.GetPipeFittingType(2, 45, 2, 1, k)
  WScript.Echo "fitting type " & r & " " & Shown(k)
  Prior k, i
  r = o.GetPipeFittingType(2, 33, 2, 0.5, k)
  WScript.Echo "no fitting type " & r & " " & Shown(k)
  Prior k, i
  r = o.GetStandards(s, k, 1)
  WScript.Echo "standards " & r & " " & Shown(k)
  Prior k, i
  r = o.GetFrameWorkProfiles("EN", p, k)
  WScript.Echo "profiles " & r & " " & Shown(k)
  Prior k, i
  r = o.GetFrameWorkProfiles("no such standard", p, k)
  WScript.Echo "no profiles " & r & " " & Shown(k)
Next
k = "keep"
r = o.GetPipeFittingType(2, 45, 2, 1, (k))
WScript.Echo "by value " & r & " " & Shown(k)
r = o.GetPipeFittingType(2, 45, 2, 1, 7)
WScript.Echo "literal " & r
r = o.GetAllPipes("EN", (k))
WScript.Echo "pipes by value " & r & " " & Shown(k)
r = o.GetAllPipes("EN", 7)
WScript.Echo "pipes literal " & r
r = o.GetStandards((k), n, 1)
WScript.Echo "standards by value " & r & " " & Shown(k) & " " & n
r = o.GetNut("ISO", "M12", "", "literal")
WScript.Echo "nuts literal " & r
r = o.GetStandards(, n, 1)
WScript.Echo "standards left out " & r
On Error Resume Next
r = o.GetPipeFittingType(3e9, 45, 2, 1, k)
WScript.Echo "3e9 for a long: " & Err.Number
Err.Clear
r = o.GetAllBoltsOrScrews("ISO", 70000, 12, 30, False, "M12", 0, 0, 0, 0, "", b)
WScript.Echo "70000 for a 16-bit kind: " & Err.Number
Err.Clear
On Error Goto 0
Set k = Nothing
Set d = Nothing
Set o = Nothing
)", &exitCode);
  // The script ran to its end without an unhandled error.
  EXPECT_EQ(0u, exitCode);
  // The sample's answers: an elbow of 45 degrees, kind 3; none at 33
  // degrees, 0 written; two piping standards; 68 EN profiles; none of a
  // standard it lacks, the variable left as it was.
  std::vector<std::wstring> expected;
  // Each prior gives six lines. Only the "no profiles" line, where nothing is written, shows the
  // prior again.
  for (const wchar_t* held : {L"empty", L"Integer 9", L"String keep", L"null", L"the object"}) {
    expected.push_back(L"held " + std::wstring(held));
    expected.push_back(L"fitting type 0 Long 3");
    expected.push_back(L"no fitting type " + std::to_wstring(CONDUITRY_E_NOT_FOUND) + L" Long 0");
    expected.push_back(L"standards 0 Long 2");
    expected.push_back(L"profiles 0 Long 68");
    expected.push_back(L"no profiles 0 " + std::wstring(held));
  }
  // Passed by value, the number goes nowhere and the call runs.
  expected.push_back(L"by value 0 String keep");
  expected.push_back(L"literal 0");
  // So do the out VARIANTs; left out, the argument is the platform's
  // missing-argument value. A number out of range is an overflow (6).
  expected.push_back(L"pipes by value 0 String keep");
  expected.push_back(L"pipes literal 0");
  expected.push_back(L"standards by value 0 String keep 2");
  expected.push_back(L"nuts literal 0");
  expected.push_back(L"standards left out 0");
  expected.push_back(L"3e9 for a long: 6");
  expected.push_back(L"70000 for a 16-bit kind: 6");
  expected.push_back(L"done");
  EXPECT_EQ(expected, lines);
  ExpectNewServersEnd(before, 15000);
}

// JScript calls every member by the ProgID with plain variables. Arrays are built through a
// dictionary's Items, and a native JScript array is also accepted.
TEST_F(ServerTest, AJScriptClientCallsEveryMemberWithPlainVariables) {
  // JScript passes every argument by value: each query answers its
  // HRESULT and the variables stay as they were. Its arrays are the
  // platform's (a dictionary's items); a JScript array is an object.
  const std::set<DWORD> before = ServerProcesses();
  DWORD exitCode = ~0u;
  const std::vector<std::wstring> lines = RunScript(R"(var o = new ActiveXObject("Fenwold.Application");
function items(values) {
  var d = new ActiveXObject("Scripting.Dictionary");
  for (var i = 0; i < values.length; i++) d.Add(i, values[i]);
  return d.Items();
}
var s, n, p, m, part, pipes, kind, bolts, washers, nuts, fittings, checks, rows;
WScript.Echo("GetStandards " + o.GetStandards(s, n, 1) + " " + typeof s + " " + typeof n);
WScript.Echo("GetFrameWorkProfiles " + o.GetFrameWorkProfiles("EN", p, m));
WScript.Echo("GetPipeFittingData " + o.GetPipeFittingData(2001, "{CF8552DD-3D34-52C7-993E-E6C857F61D21}", part));
WScript.Echo("GetPipeFittingData none " + o.GetPipeFittingData(2001, "{X}", part));
WScript.Echo("GetAllPipes " + o.GetAllPipes("EN", pipes) + " " + typeof pipes);
WScript.Echo("GetPipeFittingType " + o.GetPipeFittingType(2, 45, 2, 1, kind) + " " + typeof kind);
WScript.Echo("GetPipeFittingType none " + o.GetPipeFittingType(2, 33, 2, 0.5, kind));
WScript.Echo("GetAllBoltsOrScrews " + o.GetAllBoltsOrScrews("ISO", 2, 12, 30, false, "M12", 0, 0, 0, 0, "ISO 4017", bolts));
WScript.Echo("GetWasher " + o.GetWasher("ISO", 12, 0, "", washers));
WScript.Echo("GetNut " + o.GetNut("ISO", "M12", "", nuts));
WScript.Echo("GetNut none " + o.GetNut("ISO", "M99", "", nuts));
WScript.Echo("GetPipeFitting " + o.GetPipeFitting("EN", items(["Elbows"]), 2, items([21.3, 21.3]), 0.05, items([1, 1]), fittings, "2.0"));
WScript.Echo("GetPipeFitting five diameters " + o.GetPipeFitting("EN", items(["Elbows"]), 2, items([1, 2, 3, 4, 5]), 0.05, items([1]), fittings, ""));
WScript.Echo("GetPipeFitting a JScript array " + o.GetPipeFitting("EN", ["Elbows"], 2, [21.3], 0.05, [1], fittings, ""));
WScript.Echo("GetCheckPipeFittingAvailability " + o.GetCheckPipeFittingAvailability("EN", 21.3, 0.05, items(["Elbows", "Tees", "Elbows", "Caps"]), items(["3D", "Equal", "3D", "3D"]), items([1, 1, 4, 1]), checks, "2.0"));
WScript.Echo("GetCheckPipeFittingAvailability three " + o.GetCheckPipeFittingAvailability("EN", 21.3, 0.05, items(["a", "b", "c"]), items(["a", "b", "c", "d"]), items([1, 1, 1, 1]), checks, ""));
WScript.Echo("GetAllPipesEx " + o.GetAllPipesEx("EN", rows) + " " + typeof rows);
WScript.Echo("GetStandards literals " + o.GetStandards(0, 0, 1));
try {
  o.GetPipeFittingType(3e9, 45, 2, 1, kind);
  WScript.Echo("3e9 for a long: no error");
} catch (e) {
  WScript.Echo("3e9 for a long: " + e.number);
}
o = null;
CollectGarbage();
)", &exitCode, Language::JScript);
  EXPECT_EQ(0u, exitCode);
  // Lookups that find nothing differ by member: GetPipeFittingData and GetPipeFittingType answer
  // CONDUITRY_E_NOT_FOUND, while GetNut answers 0 with an empty result. A mismatch in array length
  // is E_INVALIDARG, and a number out of range for a long is DISP_E_OVERFLOW.
  const std::vector<std::wstring> expected = {
      L"GetStandards 0 undefined undefined",
      L"GetFrameWorkProfiles 0",
      L"GetPipeFittingData 0",
      L"GetPipeFittingData none " + std::to_wstring(CONDUITRY_E_NOT_FOUND),
      L"GetAllPipes 0 undefined",
      L"GetPipeFittingType 0 undefined",
      L"GetPipeFittingType none " + std::to_wstring(CONDUITRY_E_NOT_FOUND),
      L"GetAllBoltsOrScrews 0",
      L"GetWasher 0",
      L"GetNut 0",
      L"GetNut none 0",
      L"GetPipeFitting 0",
      L"GetPipeFitting five diameters " + std::to_wstring(E_INVALIDARG),
      L"GetPipeFitting a JScript array 0",
      L"GetCheckPipeFittingAvailability 0",
      L"GetCheckPipeFittingAvailability three " + std::to_wstring(E_INVALIDARG),
      L"GetAllPipesEx 0 undefined",
      L"GetStandards literals 0",
      L"3e9 for a long: " + std::to_wstring(DISP_E_OVERFLOW),
      L"done",
  };
  EXPECT_EQ(expected, lines);
  ExpectNewServersEnd(before, 15000);
}

using LifetimeTest = ServerTest;

TEST_F(LifetimeTest, ALastReleaseInsideACallbackEndsTheServerWhateverTheQueryHandsOut) {
  // Per member, an answer with result objects (or values) and one without;
  // the client ends a call that has not returned, or a server that stays,
  // by its process id.
  qztest::ScratchDir dir(L"fenwold-db");
  WriteDatabase(dir);  // standards of kind 1 only, no fittings
  const std::wstring gone = L", server gone, 0 host references";
  // The lines a helper client must print, one per member, for an answer with results and one
  // without. 8200, 8201 and 8204 are string, object and variant arrays, and 0 means the out
  // variable stayed empty. Each line must end with the server gone and no host references.
  const std::vector<std::wstring> expected = {
      L"GetStandards found: 0, type 8200, 0 objects" + gone,
      L"GetStandards none: 0, type 0, 0 objects" + gone,
      L"GetPipeFittingData found: 0, type 9, 1 objects" + gone,
      L"GetPipeFittingData none: " + std::to_wstring(CONDUITRY_E_NOT_FOUND) + L", type 0, 0 objects" + gone,
      L"GetAllPipes found: 0, type 8201, 75 objects" + gone,
      L"GetAllPipes none: 0, type 8201, 0 objects" + gone,
      L"GetPipeFittingType found: 0, type 0, 0 objects" + gone,
      L"GetPipeFittingType none: " + std::to_wstring(CONDUITRY_E_NOT_FOUND) + L", type 0, 0 objects" + gone,
      L"GetFrameWorkProfiles found: 0, type 8200, 0 objects" + gone,
      L"GetFrameWorkProfiles none: 0, type 0, 0 objects" + gone,
      L"GetAllBoltsOrScrews found: 0, type 8201, 1 objects" + gone,
      L"GetAllBoltsOrScrews none: 0, type 8201, 0 objects" + gone,
      L"GetWasher found: 0, type 8201, 1 objects" + gone,
      L"GetWasher none: 0, type 8201, 0 objects" + gone,
      L"GetNut found: 0, type 8201, 1 objects" + gone,
      L"GetNut none: 0, type 8201, 0 objects" + gone,
      L"GetPipeFitting found: 0, type 8201, 1 objects" + gone,
      L"GetPipeFitting none: 0, type 8201, 0 objects" + gone,
      L"GetCheckPipeFittingAvailability found: 0, type 8201, 4 objects" + gone,
      L"GetCheckPipeFittingAvailability none: " + std::to_wstring(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) +
          L", type 0, 0 objects" + gone,
      L"GetAllPipesEx found: 0, type 8204, 0 objects" + gone,
      L"GetAllPipesEx none: 0, type 8204, 0 objects" + gone,
  };
  // The helper runs once in a single-threaded and once in a multithreaded apartment.
  for (const wchar_t* apartment : {L"sta", L"mta"}) {
    SCOPED_TRACE(qztest::ToUtf8(apartment));
    const std::set<DWORD> before = ServerProcesses();
    qztest::RunOptions options;
    options.timeoutMs = 300000;  // each case bounded by the client: 10 s at most
    qztest::ProcessResult run = qztest::RunProcess(qztest::TestProgramPath(L"fenwold_release_client.exe"),
                                                   {apartment, dir.path()}, options);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(expected, qztest::SplitLines(run.outText())) << qztest::ToUtf8(run.errText());
    // Any server left over from this apartment's run gets 5 seconds, then is counted as a failure
    // and ended.
    ExpectNewServersEnd(before, 5000);
  }
}

TEST_F(LifetimeTest, EachObjectHasAServerOfItsOwnWhichItsReleaseEnds) {
  std::set<DWORD> before = ServerProcesses();
  IDispatch* first = CreateServer(IID_IDispatch);
  ASSERT_NE(nullptr, first);
  // Exactly one new process must have appeared, or the lookup gives 0.
  const DWORD firstPid = NewServer(before);
  ASSERT_NE(0u, firstPid);
  // The set is taken again so the second lookup ignores the first server.
  before = ServerProcesses();
  IDispatch* second = CreateServer(IID_IDispatch);
  ASSERT_NE(nullptr, second);
  const DWORD secondPid = NewServer(before);
  EXPECT_NE(0u, secondPid) << "a second creation starts a second process";
  EXPECT_NE(firstPid, secondPid);

  // Closing the hidden main dialog, or its OK and Cancel, only hide it.
  HWND dialog = MainDialogOf(firstPid);
  ASSERT_NE(nullptr, dialog);
  EXPECT_FALSE(IsWindowVisible(dialog));
  // Sent synchronously, so the dialog has handled all three messages before its state is read.
  SendMessageW(dialog, WM_CLOSE, 0, 0);
  SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_FALSE(IsWindowVisible(dialog));
  // The object still answers after the dialog messages.
  EXPECT_EQ(S_OK, SetHost(first, nullptr)) << "still serving";

  // Its release ends the process although the client holds a result.
  ASSERT_EQ(S_OK, Query(first, kGetAllPipes, {Str(L"EN"), Ref(&out)}));
  std::vector<IDispatch*> pipes = Objects(out);
  ASSERT_FALSE(pipes.empty());
  IDispatch* held = pipes[0];
  // A reference of the client's own, taken before the array is cleared, keeps the result's proxy
  // alive.
  held->AddRef();
  VariantClear(&out);
  EXPECT_EQ(L"10.2", Text(held, L"strDiameter"));
  // The release of the application object gives 0 and ends the process, even though the client
  // still holds a result.
  EXPECT_EQ(0u, first->Release());
  EXPECT_TRUE(Ends(firstPid, 15000));
  HRESULT gone = S_OK;
  VARIANT value = Get(held, L"strDiameter", &gone);
  // The held result can no longer reach its process: the call fails with RPC_S_SERVER_UNAVAILABLE.
  EXPECT_EQ(HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), gone) << Hex(gone);
  VariantClear(&value);
  held->Release();

  // The second server is untouched by the first one's end and ends on its own release.
  EXPECT_TRUE(IsWindow(MainDialogOf(secondPid)));
  EXPECT_EQ(0u, second->Release());
  EXPECT_TRUE(Ends(secondPid, 15000));
}

TEST_F(LifetimeTest, APlainStartRegistersAndIdlesUntilItIsEnded) {
  // Removed first, so a registration found later can only come from the plain start.
  ASSERT_EQ(0u, RunSwitch({L"/UnregServer"}));
  {
    qztest::RunningProgram plain(ServerPath(), {});
    ASSERT_TRUE(plain.started());
    EXPECT_TRUE(qztest::win::WaitUntil([] { return KeyExists(L"Fenwold.Application"); }, 10000));
    EXPECT_TRUE(qztest::win::WaitUntil([&] { return MainDialogOf(plain.pid()) != nullptr; }, 10000));
    // The pause shows the process keeps running, not merely that it had not yet exited.
    Sleep(500);
    EXPECT_TRUE(plain.running());
    EXPECT_FALSE(IsWindowVisible(MainDialogOf(plain.pid())));
    // No top-level window of the process is visible.
    EXPECT_TRUE(qztest::win::TopWindows(plain.pid()).empty()) << "nothing shown";
  }  // ended by its handle
  // Registration is restored for the rest of the suite and for its teardown.
  ASSERT_EQ(0u, RunSwitch({L"/RegServer"}));
}

}  // namespace
