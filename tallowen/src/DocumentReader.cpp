// Collection of custom properties from documents and folders of documents.
#include <windows.h>
#include <objbase.h>
#include <propidl.h>

#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ComRef.h"
#include "CompoundFileCheck.h"
#include "CustomProperties.h"
#include "ErrorTrace.h"
#include "ExposedVariables.h"
#include "FileSource.h"
#include "FolderWalk.h"
#include "PropertyValueTypes.h"
#include "StreamReader.h"
#include "TallowenSteps.h"
#include "UserPropertySet.h"

namespace {

const wchar_t kExposedVariableStream[] = L"CustomPropertyVariableInfo";
const wchar_t kDocSummaryStream[] = L"\005DocumentSummaryInformation";

// The platform's conversion of a code page's text.
class PlatformDecoder : public tallowen::CodePageDecoder {
 public:
  bool Decode(uint16_t codePage, const uint8_t* bytes, size_t size, std::u16string* out) override {
    out->clear();
    if (!IsValidCodePage(codePage)) return false;
    if (size == 0) return true;
    if (size > static_cast<size_t>(INT_MAX)) return false;
    const char* text = reinterpret_cast<const char*>(bytes);
    const int length = static_cast<int>(size);
    // Some code pages take no flags at all.
    DWORD flags = MB_ERR_INVALID_CHARS;
    int n = MultiByteToWideChar(codePage, flags, text, length, nullptr, 0);
    if (n == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
      flags = 0;
      n = MultiByteToWideChar(codePage, flags, text, length, nullptr, 0);
    }
    if (n <= 0) return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(codePage, flags, text, length, &wide[0], n) != n) return false;
    out->assign(wide.begin(), wide.end());
    return true;
  }
};

// The properties of the stored user-defined set, through our own reader.
HRESULT ReadUserDefinedSet(IStorage* storage, std::vector<tallowen::StoredProperty>* found) {
  ComRef<IStream> stream;
  HRESULT hr = storage->OpenStream(kDocSummaryStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.out());
  if (FAILED(hr)) return hr;
  STATSTG stat = {};
  hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  if (stat.cbSize.QuadPart > tallowen::kMaxPropertySetStream) return STG_E_DOCFILECORRUPT;
  std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
  StreamReader reader(stream.p);
  hr = tallowen::ReadExact(reader, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (FAILED(hr)) return hr;  // a stream shorter than its size leaves zeros at the end
  PlatformDecoder decoder;
  return tallowen::ParseUserDefinedProperties(bytes.data(), bytes.size(), decoder, found);
}

std::set<PROPID> ReadExclusions(IStorage* storage) {
  std::set<PROPID> excluded;
  ComRef<IStream> stream;
  if (FAILED(storage->OpenStream(kExposedVariableStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                 stream.out()))) {
    return excluded;
  }
  ExposedVariableProperties records;
  records.ReadFromStream(stream.p);  // the records read before a failure are used
  ExposedVariableMap copy;
  records.GetProperties(copy);
  for (const auto& r : copy) {
    if (r.second.flags & kExcludedFlagBits) excluded.insert(r.second.propId);
  }
  return excluded;
}

// The folder's volume and file index, and its normalised full path.
FolderIdentity IdentifyFolder(const wchar_t* path) {
  FolderIdentity id;
  DWORD n = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (n > 0) {
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(path, n, &full[0], nullptr);
    full.resize(n < full.size() ? n : 0);
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    id.fullPath = full;
  }
  HANDLE h = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return id;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info)) {
    id.volume = info.dwVolumeSerialNumber;
    id.index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  CloseHandle(h);
  return id;
}

HRESULT Walk(const wchar_t* path, WalkedFolders& walked) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    QZ_TRACE_ERROR(STG_E_FILENOTFOUND, "ProcessFileOrFolder");
    return STG_E_FILENOTFOUND;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ProcessFile(path);
    return S_OK;
  }
  if (!walked.Enter(IdentifyFolder(path))) return S_OK;

  std::wstring folder(path);
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return S_FALSE;
  do {
    if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
    std::wstring child = folder + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Walk(child.c_str(), walked);
    } else {
      ProcessFile(child.c_str());
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return S_OK;
}

}  // namespace

HRESULT ProcessFileOrFolder(const wchar_t* path) {
  if (!path) {
    QZ_TRACE_ERROR(E_INVALIDARG, "ProcessFileOrFolder");
    return E_INVALIDARG;
  }
  WalkedFolders walked;
  return Walk(path, walked);
}

HRESULT ProcessFile(const wchar_t* path) {
  if (!path) {
    QZ_TRACE_ERROR(E_INVALIDARG, "ProcessFile");
    return E_INVALIDARG;
  }
  // The platform's storage follows a damaged file's loops for good: what it
  // gets has passed our bounded check, and cannot change before it is open.
  FileSource file(path);
  if (FAILED(file.status())) return file.status();
  tallowen::Status checked = tallowen::CheckCompoundFile(file);
  if (checked != tallowen::kOk) return tallowen::IsFailure(checked) ? checked : STG_E_DOCFILECORRUPT;
  ComRef<IStorage> storage;
  HRESULT hr = StgOpenStorageEx(path, STGM_READ | STGM_SHARE_DENY_WRITE, STGFMT_STORAGE, 0, nullptr, nullptr,
                                IID_IStorage, reinterpret_cast<void**>(storage.out()));
  if (FAILED(hr)) return hr;
  STATSTG stat = {};
  hr = storage->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  if (!IsDocumentClass(stat.clsid)) return S_FALSE;

  std::vector<tallowen::StoredProperty> found;
  hr = ReadUserDefinedSet(storage.p, &found);
  if (FAILED(hr)) return hr;

  std::set<PROPID> excluded = ReadExclusions(storage.p);
  for (const tallowen::StoredProperty& p : found) {
    if (!p.named || excluded.count(p.id)) continue;
    VARTYPE type = CollectedPropertyType(p.type);
    if (type == VT_EMPTY) continue;
    const std::wstring name(p.name.begin(), p.name.end());
    AddCustomProperty(name.c_str(), type);
  }
  return S_OK;
}
