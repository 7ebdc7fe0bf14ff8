#include "Database.h"

#include <oleauto.h>

#include <new>
#include <vector>

#include "DiskFile.h"
#include "HandleStream.h"

namespace conduitry {

namespace {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  return wide;
}

// Folder of this library.
std::wstring LibraryFolder() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&LibraryFolder), &self);
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      std::wstring full(path.data(), n);
      size_t slash = full.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash);
    }
    if (path.size() >= 32768) return std::wstring();
    path.resize(path.size() * 2);
  }
}

std::wstring Join(const std::wstring& folder, const char* file) {
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path + Widen(file);
}

}  // namespace

HRESULT Database::Open(IPFCOM* host) {
  folder_.clear();
  if (host) {
    BSTR folder = nullptr;
    HRESULT hr = host->GetDatabaseFolder(&folder);
    if (FAILED(hr)) return Failure(hr, L"The host names no database folder.");
    if (folder) folder_.assign(folder, SysStringLen(folder));
    SysFreeString(folder);
  }
  if (folder_.empty()) folder_ = LibraryFolder() + L"\\" + kSampleFolderName;
  return S_OK;
}

HRESULT Database::Load(const tsv::Schema& schema, tsv::Table& table) const {
  std::wstring path = Join(folder_, schema.file);
  HANDLE file = qzio::OpenDiskFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return Failure(error ? HRESULT_FROM_WIN32(error) : E_FAIL, path + L": the table cannot be opened.");
  }
  qzio::HandleStream source(file);
  tsv::Error error;
  tsv::Status status = tsv::ReadTable(source, schema, table, &error);
  CloseHandle(file);
  if (status == tsv::Status::Ok) return S_OK;
  if (status == tsv::Status::ReadError) return Failure(source.Error(), path + L": " + Widen(error.what) + L".");
  return Failure(CONDUITRY_E_DAMAGED_TABLE, path + L": " + Widen(error.what) + L".");
}

_bstr_t ToBstr(const std::string& utf8) { return _bstr_t(Widen(utf8).c_str()); }

std::string ToUtf8(const _bstr_t& text) {
  const wchar_t* wide = static_cast<const wchar_t*>(text);
  if (!wide) return std::string();
  int length = static_cast<int>(text.length());
  if (length == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, length, &utf8[0], n, nullptr, nullptr);
  return utf8;
}

void ClearErrorInfo() { SetErrorInfo(0, nullptr); }

HRESULT Failure(HRESULT hr, const std::wstring& description) {
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    create->SetGUID(GUID_NULL);
    create->SetSource(const_cast<LPOLESTR>(L"Conduitry"));
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
      SetErrorInfo(0, info);
      info->Release();
    }
    create->Release();
  }
  return hr;
}

}  // namespace conduitry
