#include "Installation.h"

#include <gtest/gtest.h>

#include "doubles/SchemaRegistry.h"

namespace tallowentest {
namespace {

void Copy(const std::wstring& from, const std::wstring& to) {
  EXPECT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << from.c_str() << " " << GetLastError();
}
}  // namespace

Installation::Installation(Settings settings, PropertySystem propertySystem) : propertySystem_(propertySystem) {
  Copy(qztest::ProgramPath(L"Tallowen.exe"), dir_ / L"Tallowen.exe");
  if (propertySystem == PropertySystem::kDouble) {
    Copy(qztest::TestProgramPath(L"propsys_double.dll"), dir_ / L"propsys.dll");
  }
  if (settings == Settings::kFull) Copy(qztest::TestProgramPath(L"dovetrail_double.dll"), dir_ / L"Dovetrail.dll");
  if (settings == Settings::kWithoutCompare) {
    Copy(qztest::TestProgramPath(L"dovetrail_nocompare_double.dll"), dir_ / L"Dovetrail.dll");
  }
}

qztest::ProcessResult Installation::Run(const std::vector<std::wstring>& args, const std::vector<std::wstring>& env,
                                        const std::wstring& cwd, DWORD timeoutMs) const {
  qztest::RunOptions options;
  options.cwd = cwd;
  options.timeoutMs = timeoutMs;
  const wchar_t* overrides = propertySystem_ == PropertySystem::kDouble ? L"WINEDLLOVERRIDES=mscoree,mshtml=;propsys=n"
                                                                        : L"WINEDLLOVERRIDES=mscoree,mshtml=";
  options.env = {overrides, L"TEMP=" + temp_.path(), L"TMP=" + temp_.path()};
  options.env.insert(options.env.end(), env.begin(), env.end());
  return qztest::RunProcess(dir_ / L"Tallowen.exe", args, options);
}

std::vector<std::wstring> TakeLog(const std::wstring& path) {
  std::string bytes;
  if (!qztest::ReadFileBytes(path, &bytes)) return {};
  DeleteFileW(path.c_str());
  return qztest::SplitLines(qztest::FromUtf8(bytes));
}

std::vector<std::pair<std::wstring, std::wstring>> SchemaRegistrations() {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (const schemaregistry::Entry& e : schemaregistry::Entries()) out.emplace_back(e.path, e.uri);
  return out;
}

void ClearSchemaRegistrations() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kPropertySchemaKey); }

}  // namespace tallowentest
