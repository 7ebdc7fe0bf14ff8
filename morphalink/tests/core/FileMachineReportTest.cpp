#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClientMessages.h"
#include "FileMachineReport.h"
#include "RecordingSink.h"
#include "testkit.h"

namespace {

std::string StepFile(const std::string& authors, const std::string& organisations,
                     const std::string& system) {
  return "ISO-10303-21;\r\nHEADER;\r\n"
         "/* written by the test */\r\n"
         "FILE_DESCRIPTION(('Bracket'),'2;1');\r\n"
         "FILE_NAME('bracket.stp','2026-12-16T06:00:00',\r\n  " + authors + ",\r\n  " + organisations +
         ",'pre 1.0',\r\n  " + system + ",'');\r\n"
         "FILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\r\nENDSEC;\r\nDATA;\r\nENDSEC;\r\nEND-ISO-10303-21;\r\n";
}

std::string Hollerith(const std::string& text) { return std::to_string(text.size()) + "H" + text; }

std::string IgesRecord(const std::string& columns, char section, int sequence) {
  std::string record = columns;
  record.resize(72, ' ');
  char tail[9];
  snprintf(tail, sizeof tail, "%c%7d", section, sequence);
  return record + tail + "\r\n";
}

// An IGES file of Start, Global and Terminate sections; the Global section's
// parameters split over 72 columns.
std::string IgesFile(const std::string& system, const std::string& author, const std::string& organisation) {
  std::string global = "1H,,1H;," + Hollerith("BRACKET") + "," + Hollerith("bracket.igs") + "," + system +
                       "," + Hollerith("1.0") + ",32,38,6,308,15," + Hollerith("BRACKET") +
                       ",1.,2,2HMM,1,0.08," + Hollerith("20261216.060000") + ",0.001,1000.," + author + "," +
                       organisation + ",11,0," + Hollerith("20261216.060000") + ";";
  std::string file = IgesRecord("Written by the test.", 'S', 1);
  int sequence = 0;
  for (size_t i = 0; i < global.size(); i += 72) file += IgesRecord(global.substr(i, 72), 'G', ++sequence);
  char terminate[40];
  snprintf(terminate, sizeof terminate, "S%7dG%7dD%7dP%7d", 1, sequence, 0, 0);
  return file + IgesRecord(terminate, 'T', 1);
}

const std::vector<ULONG> kReportOrder = {0x40000012, 0x40000013, 0x40000014, 0x4000001E, 0x40000015,
                                         0x4000001D, 0x40000016, 0x40000017, 0x4000001E, 0x40000018,
                                         0x40000019, 0x4000001A, 0x4000001B, 0x4000001C, 0x4000001E};

struct Report {
  std::vector<LoggedMessage> messages;
  std::wstring Field(ULONG nID) const {
    for (const LoggedMessage& m : messages)
      if (m.nID == nID) return m.text;
    return L"(none)";
  }
};

Report RunReport(const std::wstring& path) {
  RecordingSink sink;
  {
    ClientSinkScope scope(&sink);
    ReportFileAndMachine(path.c_str());
  }
  return Report{sink.messages};
}

void ExpectReportShape(const Report& report) {
  std::vector<ULONG> ids;
  for (const LoggedMessage& m : report.messages) {
    ids.push_back(m.nID);
    EXPECT_FALSE(m.nullText);
    EXPECT_EQ(0, m.bulk);
    EXPECT_EQ(0, m.catia);
  }
  // Wine reports Windows 7 SP1, so the version row matches.
  EXPECT_EQ(kReportOrder, ids);
  for (ULONG empty : {0x40000015ul, 0x40000018ul, 0x40000019ul, 0x4000001Aul, 0x4000001Bul, 0x4000001Cul}) {
    EXPECT_EQ(L"", report.Field(empty)) << std::hex << empty;
  }
  for (const LoggedMessage& m : report.messages) {
    if (m.nID == 0x4000001E) {
      EXPECT_EQ(L"", m.text);
    }
  }
}

}  // namespace

TEST(ReportFileAndMachine, StepHeaderAndMachineInOrder) {
  qztest::ScratchDir dir(L"rep");
  std::wstring path = dir / L"bracket.stp";
  ASSERT_TRUE(qztest::WriteFileBytes(
      path, StepFile("('Mira Quell','R. Tane')", "('Oddbolt Works')", "'Quarlin 221 \\X\\E9dition'")));
  Report report = RunReport(path);
  ExpectReportShape(report);
  EXPECT_EQ(L"Mira Quell, R. Tane", report.Field(0x40000012));
  EXPECT_EQ(L"Oddbolt Works", report.Field(0x40000013));
  EXPECT_EQ(L"Quarlin 221 \u00E9dition", report.Field(0x40000014));

  wchar_t memory[kReportTextSize];
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  ASSERT_EQ(S_OK, GetFormattedSize(static_cast<double>(status.ullTotalPhys), memory));
  EXPECT_EQ(memory, report.Field(0x40000017));
  wchar_t windows[kReportTextSize];
  ASSERT_TRUE(GetWindowsVersionName(windows));
  EXPECT_EQ(windows, report.Field(0x40000016));
  EXPECT_EQ(0u, report.Field(0x40000016).find(L"Windows "));
}

TEST(ReportFileAndMachine, IgesGlobalSection) {
  qztest::ScratchDir dir(L"rep");
  std::wstring path = dir / L"bracket.igs";
  ASSERT_TRUE(qztest::WriteFileBytes(
      path, IgesFile(Hollerith("Quarlin 221, build 4"), Hollerith("Mira Quell"), Hollerith("Oddbolt; Works"))));
  Report report = RunReport(path);
  ExpectReportShape(report);
  EXPECT_EQ(L"Mira Quell", report.Field(0x40000012));
  EXPECT_EQ(L"Oddbolt; Works", report.Field(0x40000013));
  EXPECT_EQ(L"Quarlin 221, build 4", report.Field(0x40000014));
}

TEST(ReportFileAndMachine, MissingFieldsAndFilesGiveEmptyTexts) {
  qztest::ScratchDir dir(L"rep");
  struct Case {
    const wchar_t* name;
    std::string content;  // empty: the file is not written
    const wchar_t* author;
    const wchar_t* organisation;
    const wchar_t* system;
  } cases[] = {
      {L"a.stp", StepFile("('Mira Quell')", "()", "'Quarlin'"), L"Mira Quell", L"", L"Quarlin"},
      {L"b.stp", StepFile("$", "('')", "$"), L"", L"", L""},
      {L"c.igs", IgesFile(Hollerith("Quarlin"), Hollerith("Mira Quell"), ""), L"Mira Quell", L"", L"Quarlin"},
      {L"d.dat", "not a file the document classes know\r\n", L"", L"", L""},
      {L"missing.stp", "", L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qztest::ToUtf8(c.name));
    std::wstring path = dir / c.name;
    if (!c.content.empty()) {
      ASSERT_TRUE(qztest::WriteFileBytes(path, c.content));
    }
    Report report = RunReport(path);
    ExpectReportShape(report);
    EXPECT_EQ(c.author, report.Field(0x40000012));
    EXPECT_EQ(c.organisation, report.Field(0x40000013));
    EXPECT_EQ(c.system, report.Field(0x40000014));
  }
}

TEST(ReportFileAndMachine, LongHeaderTextIsCutNotLost) {
  qztest::ScratchDir dir(L"rep");
  std::wstring path = dir / L"long.stp";
  std::string author(400, 'a');
  ASSERT_TRUE(qztest::WriteFileBytes(path, StepFile("('" + author + "')", "('Oddbolt')", "'Q'")));
  Report report = RunReport(path);
  EXPECT_EQ(std::wstring(259, L'a'), report.Field(0x40000012));
}

TEST(ReportFileAndMachine, NoSinkNoMessages) {
  ASSERT_EQ(nullptr, GetClientSink());
  ReportFileAndMachine(L"c:\\nowhere\\x.stp");  // must not fail without a client
  // A sink bound before, or a client object without one, hears nothing.
  RecordingSink earlier;
  { ClientSinkScope scope(&earlier); }
  PlainObject plain;
  {
    ClientSinkScope scope(&plain);
    ReportFileAndMachine(L"c:\\nowhere\\x.stp");
  }
  ReportFileAndMachine(L"c:\\nowhere\\x.stp");
  EXPECT_TRUE(earlier.messages.empty());
  EXPECT_EQ(1u, earlier.refs());
  EXPECT_EQ(1u, plain.refs());
}

TEST(GetFormattedSize, SizesInTheirUnits) {
  struct Case {
    double bytes;
    const wchar_t* text;
  } cases[] = {
      {17179869184.0, L"16 GB"},
      {8506781696.0, L"7.92 GB"},
      {1073741824.0, L"1 GB"},
      {1073741823.0, L"1023.99 MB"},
      {1048576.0, L"1 MB"},
      {1048575.0, L"1023.99 KB"},
      {512.0, L"0.5 KB"},
      {0.0, L"0 KB"},
      {15.999 * 1073741824.0, L"15.99 GB"},
      {16.5 * 1073741824.0, L"16.5 GB"},
      {16.05 * 1073741824.0, L"16.05 GB"},
      {1.2 * 1073741824.0, L"1.2 GB"},
      {2.3 * 1048576.0, L"2.3 MB"},
      {0.29 * 1024.0, L"0.29 KB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    wchar_t out[kReportTextSize];
    ASSERT_EQ(S_OK, GetFormattedSize(c.bytes, out));
    EXPECT_STREQ(c.text, out);
  }
  // A null output is reported by the source file's name, not its path.
  qztest::DebugOutputCapture capture;
  EXPECT_EQ(E_INVALIDARG, GetFormattedSize(1.0, nullptr));
  std::vector<std::string> lines = capture.lines();
  for (std::string& line : lines) line = line.substr(0, line.find_last_not_of("\r\n") + 1);
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                   "FileMachineReport.cpp(464): GetFormattedSize: HRESULT 0x80070057"))
      << capture.text();
}

TEST(RoundForDisplay, CutsToTwoDecimals) {
  struct Case {
    double value;
    double cut;
    int decimals;
  } cases[] = {
      {16.0, 16.0, 0}, {7.9228, 7.92, 2}, {15.999, 15.99, 2}, {16.5, 16.5, 1},
      {16.509, 16.5, 1}, {0.5, 0.5, 1}, {0.004, 0.0, 0}, {1023.9999, 1023.99, 2},
      {1.2, 1.2, 1}, {1.1, 1.1, 1}, {7.3, 7.3, 1}, {0.29, 0.29, 2}, {2.0, 2.0, 0}, {0.07, 0.07, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    double value = c.value;
    int decimals = -1;
    EXPECT_EQ(c.decimals, RoundForDisplay(value, decimals));
    EXPECT_EQ(c.decimals, decimals);
    EXPECT_DOUBLE_EQ(c.cut, value);
  }
}

TEST(WindowsVersionName, NameEditionAndServicePack) {
  struct Case {
    WindowsVersionRow row;
    bool workstation;
    DWORD edition;
    const wchar_t* text;
  } cases[] = {
      {{6, 1, 1}, true, 48, L"Windows 7 Professional Service Pack 1"},
      {{6, 1, 0}, true, 48, L"Windows 7 Professional"},
      {{6, 1, 0}, false, 10, L"Windows Server 2008 \"R2\" Server Enterprise (full installation)"},
      {{6, 3, 0}, false, 0, L"Windows Server 2012 \"R2\""},
      {{6, 2, 0}, true, 99, L"Windows 8"},
      {{10, 0, 0}, true, 4, L"Windows 10 Enterprise Edition"},
      {{10, 0, 0}, false, 13, L"Windows Server 2016 Technical Preview Standard Edition (core installation)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qztest::ToUtf8(c.text));
    wchar_t out[kReportTextSize];
    ComposeWindowsVersionName(c.row, c.workstation, c.edition, out);
    EXPECT_STREQ(c.text, out);
  }
  EXPECT_FALSE(GetWindowsVersionName(nullptr));
  wchar_t out[kReportTextSize];
  EXPECT_TRUE(GetWindowsVersionName(out));
  EXPECT_EQ(1u, GetProductType()) << "the prefix is a workstation";
}

TEST(ProcessorName, ReadFromTheRegistry) {
  wchar_t out[kReportTextSize] = L"unchanged";
  GetProcessorName(out);
  EXPECT_LT(wcslen(out), static_cast<size_t>(kReportTextSize));
  EXPECT_STRNE(L"unchanged", out);
}

namespace {

// Redirects HKEY_LOCAL_MACHINE to a scratch key for the lifetime.
class MachineKeySandbox {
 public:
  MachineKeySandbox() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
    RegCreateKeyExW(HKEY_CURRENT_USER, kRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_root, nullptr);
    ok = m_root && RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_root) == ERROR_SUCCESS;
  }
  ~MachineKeySandbox() {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    if (m_root) RegCloseKey(m_root);
    RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
  }
  bool SetProcessorName(const void* bytes, DWORD size, DWORD type = REG_SZ) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(m_root, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return false;
    LONG status = RegSetValueExW(key, L"ProcessorNameString", 0, type, static_cast<const BYTE*>(bytes), size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
  }
  bool ok = false;

 private:
  static constexpr const wchar_t* kRoot = L"Software\\QuarlinTests\\MachineSandbox";
  HKEY m_root = nullptr;
};

}  // namespace

// The processor text stays within its buffer and terminated whatever the
// registry holds.
TEST(ProcessorName, BoundedAndTerminated) {
  MachineKeySandbox sandbox;
  ASSERT_TRUE(sandbox.ok);
  wchar_t out[kReportTextSize];

  wcscpy(out, L"unchanged");
  GetProcessorName(out);  // no processor key: left as it was
  EXPECT_STREQ(L"unchanged", out);

  std::wstring name = L"Test CPU @ 3.00GHz";
  ASSERT_TRUE(sandbox.SetProcessorName(name.c_str(), static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t))));
  GetProcessorName(out);
  EXPECT_EQ(name, out);

  // 259 characters stored without a terminator.
  std::wstring full(259, L'p');
  ASSERT_TRUE(sandbox.SetProcessorName(full.data(), static_cast<DWORD>(full.size() * sizeof(wchar_t))));
  out[kReportTextSize - 1] = L'#';
  GetProcessorName(out);
  EXPECT_EQ(full, out);

  // 260 characters without a terminator fill the buffer: Wine refuses the
  // read (no room for its terminator), Windows hands them over; either way
  // the text ends within the buffer.
  std::wstring exact(260, L'e');
  ASSERT_TRUE(sandbox.SetProcessorName(exact.data(), static_cast<DWORD>(exact.size() * sizeof(wchar_t))));
  out[kReportTextSize - 1] = L'#';
  GetProcessorName(out);
  size_t length = wcsnlen(out, kReportTextSize);
  EXPECT_LT(length, static_cast<size_t>(kReportTextSize));
  EXPECT_EQ(0, exact.compare(0, length, out));

  // Longer than the buffer, and a value of another type: empty.
  std::wstring longer(300, L'q');
  ASSERT_TRUE(sandbox.SetProcessorName(longer.c_str(), static_cast<DWORD>((longer.size() + 1) * sizeof(wchar_t))));
  GetProcessorName(out);
  EXPECT_STREQ(L"", out);
  DWORD number = 7;
  ASSERT_TRUE(sandbox.SetProcessorName(&number, sizeof number, REG_DWORD));
  GetProcessorName(out);
  EXPECT_STREQ(L"", out);
}

// Runs in a copy of this program that Wine starts as an older Windows.
TEST(ReportOnOlderWindows, DISABLED_NoVersionField) {
  EXPECT_EQ(nullptr, MatchWindowsVersionRow());
  wchar_t windows[kReportTextSize] = L"x";
  EXPECT_FALSE(GetWindowsVersionName(windows));
  EXPECT_STREQ(L"", windows);
  Report report = RunReport(L"c:\\nowhere\\x.stp");
  std::vector<ULONG> expected = kReportOrder;
  expected.erase(expected.begin() + 6);  // 0x40000016
  std::vector<ULONG> ids;
  for (const LoggedMessage& m : report.messages) ids.push_back(m.nID);
  EXPECT_EQ(expected, ids);
}

TEST(ReportFileAndMachine, OlderWindowsSendsNoVersionField) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) GTEST_SKIP() << "needs Wine's per-program version";
  qztest::ScratchDir dir(L"xp");
  wchar_t self[MAX_PATH];
  ASSERT_NE(0u, GetModuleFileNameW(nullptr, self, MAX_PATH));
  std::wstring copy = dir / L"report_older_windows.exe";
  ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
  const wchar_t* key = L"Software\\Wine\\AppDefaults\\report_older_windows.exe";
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, key, L"Version", REG_SZ, L"winxp64",
                                           static_cast<DWORD>(sizeof(L"winxp64"))));
  qztest::ProcessResult result = qztest::RunProcess(
      copy, {L"--gtest_filter=ReportOnOlderWindows.*", L"--gtest_also_run_disabled_tests"});
  RegDeleteTreeW(HKEY_CURRENT_USER, key);
  EXPECT_EQ(0u, result.exitCode) << result.out;
  EXPECT_NE(std::string::npos, result.out.find("[  PASSED  ] 1 test")) << result.out;
}
