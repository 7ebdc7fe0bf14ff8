#include "Settings.h"

#include <windows.h>

#include <vector>

#include "ExtractionName.h"
#include "Files.h"
#include "FolderRemoval.h"
#include "Manifest.h"
#include "RegistryText.h"
#include "UserRegistry.h"
#include "Wexley.h"
#include "Zip.h"

namespace dovetrail {

const SettingsGroup kSettingsGroups[4] = {
    {1, 1, L"General", L"General", nullptr},
    {2, 2, L"Customization", L"Customization", L"Customization"},
    {3, 4, L"Templates", L"Templates", L"Templates"},
    {4, 8, L"Libraries", L"Libraries", L"Libraries"},
};

namespace {

const char kManifestName[] = "QZSettings.txt";
const char kRegistryName[] = "registry.txt";
const char kFilesFolder[] = "files";
const size_t kMaxArchiveBytes = 256u << 20;
const size_t kMaxManifestBytes = 1u << 16;

// Archive paths may come from a command line: relative ones are taken from
// the current folder.
std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  DWORD units = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (units == 0) return std::wstring();
  std::wstring full(units, L'\0');
  units = GetFullPathNameW(path.c_str(), units, &full[0], nullptr);
  if (units == 0 || units >= full.size()) return std::wstring();
  full.resize(units);
  return full;
}

std::wstring AppDataFolder() {
  wchar_t buffer[1024] = {};
  wchar_t* path = buffer;
  if (FAILED(JGetQuarlinAppDataPath(&path)) || !path) return std::wstring();
  return path;
}

std::string Utf8Path(const std::wstring& path) {
  std::string out = ToUtf8(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// The folder that holds path, without a final "\\".
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// A file to read: a file link is read as the file it points at.
bool IsFileKind(PathKind kind) { return kind == PathKind::kFile || kind == PathKind::kFileLink; }

bool ApplyGroup(const SettingsGroup& group, const std::wstring& folder, const std::wstring& appData) {
  std::wstring groupFolder = folder + L"\\" + group.name;
  // Everything is read and checked before anything is changed.
  std::vector<RegistryKeyData> keys;
  if (group.subkey) {
    std::string text;
    std::wstring registryFile = groupFolder + L"\\registry.txt";
    if (!IsFileKind(SystemFileOps().Query(registryFile))) return false;
    if (!ReadWholeFile(registryFile, kMaxArchiveBytes, &text) || !ParseRegistryText(text, &keys)) return false;
  }
  std::vector<FileData> files;
  if (group.folder) {
    if (!CollectFiles(groupFolder + L"\\files", &files)) return false;
    if (appData.empty() && !files.empty()) return false;
  }
  bool ok = true;
  if (group.subkey && !ApplyRegistryTree(ProductKey(group.subkey), keys)) ok = false;
  if (group.folder && !appData.empty()) RemoveLeftovers(appData + L"\\" + group.folder, true);
  if (group.folder && !files.empty()) {
    std::wstring target = appData + L"\\" + group.folder;
    FolderMaker folders(target);
    // A link or hard link at a file's place is replaced, not written through.
    for (const FileData& file : files)
      if (!folders.Write(file.relative, file.bytes)) ok = false;
  }
  return ok;
}

}  // namespace

std::wstring ExtractionFolderOf(const std::wstring& archive) {
  const size_t length = qzsettings::ExtractionFolderLength(archive.c_str(), archive.size());
  return length ? archive.substr(0, length) : archive + L"_unpacked";
}

int SaveSettings(const std::wstring& given, const bool wanted[4], int* flags) {
  *flags = 0;
  const std::wstring archive = FullPath(given);
  if (!IsFullPathBelowRoot(archive)) return 1;
  std::wstring appData = AppDataFolder();
  std::vector<ZipEntry> entries;
  std::vector<std::string> saved;
  for (const SettingsGroup& group : kSettingsGroups) {
    if (!wanted[group.option - 1]) continue;
    std::vector<ZipEntry> groupEntries;
    std::string prefix = Utf8Path(group.name) + "/";
    bool ok = true, partial = false;
    if (group.subkey) {
      std::vector<RegistryKeyData> keys;
      ok = CaptureRegistryTree(ProductKey(group.subkey), &keys);
      std::string text = FormatRegistryText(keys);
      // A subtree that applying would refuse (a value or key path beyond its
      // limits) is reported, not saved as if it could be restored.
      if (ok) ok = ParseRegistryText(text, &keys);
      groupEntries.push_back({prefix + kRegistryName, std::move(text)});
    }
    if (ok && group.folder) {
      std::vector<FileData> files;
      // Folder links are passed over: the group is reported as not saved whole.
      bool whole = true;
      ok = !appData.empty() && CollectFiles(appData + L"\\" + group.folder, &files, &whole);
      if (!whole) partial = true;
      for (const FileData& file : files) {
        std::string name = prefix + kFilesFolder + "/" + Utf8Path(file.relative);
        if (!IsSafeEntryName(name)) ok = false;  // a name that unpacking refuses ("nul.txt", "a.")
        groupEntries.push_back({std::move(name), file.bytes});
      }
    }
    if (!ok) {
      *flags |= group.errorFlag;
      continue;
    }
    if (partial) *flags |= group.errorFlag;
    saved.push_back(Utf8Path(group.name));
    for (ZipEntry& entry : groupEntries) entries.push_back(std::move(entry));
  }
  entries.insert(entries.begin(), ZipEntry{kManifestName, FormatManifest(saved)});
  // Only an archive that unpacking takes back is written.
  if (!IsReadableZip(entries)) return 1;
  const std::string zip = WriteZip(entries);
  entries.clear();
  if (zip.size() > kMaxArchiveBytes) return 1;

  // Written beside the archive and moved onto it: a failed save leaves an
  // existing archive as it was.
  RemoveLeftovers(FolderOf(archive), false);
  return WriteWholeFile(archive, zip) ? 0 : 1;
}

int UnpackSettings(const std::wstring& given, std::wstring* folderOut) {
  folderOut->clear();
  const std::wstring archive = FullPath(given);
  if (!IsFullPathBelowRoot(archive)) return 1;
  std::wstring folder = ExtractionFolderOf(archive);
  if (!IsFullPathBelowRoot(folder)) return 1;
  std::string bytes;
  if (!ReadWholeFile(archive, kMaxArchiveBytes, &bytes)) return 1;
  // An archive whose entries lie in one top folder with the manifest (a
  // folder of unpacked settings zipped again) is read from that folder: the
  // reader leaves room for it, and the depth is checked without it.
  const ZipLimits limits;
  ZipLimits withTopFolder = limits;
  ++withTopFolder.maxFolders;
  std::vector<ZipEntry> entries;
  if (ReadZip(bytes, &entries, withTopFolder) != ZipError::kNone) return 2;
  bytes.clear();
  ReadFromSingleTopFolder(&entries, kManifestName);
  // Entry names are checked by the reader; each becomes a path below the
  // folder before anything is written. Only a settings archive whose
  // manifest reads is unpacked.
  std::vector<std::pair<std::wstring, const ZipEntry*>> targets;
  const ZipEntry* manifest = nullptr;
  for (const ZipEntry& entry : entries) {
    std::wstring name;
    if (!EntryPath(entry.name, &name) || FoldersOf(entry.name) > limits.maxFolders) return 2;
    if (entry.name == kManifestName) manifest = &entry;
    targets.emplace_back(name, &entry);
  }
  std::vector<std::string> groups;
  if (!manifest || manifest->data.size() > kMaxManifestBytes || !ParseManifest(manifest->data, &groups)) return 2;

  // Unpacked into a new folder of its own, which takes the place of the
  // extraction folder only when everything is written; an existing
  // extraction folder is replaced only when it holds unpacked settings.
  RemoveLeftovers(FolderOf(folder), false);
  const std::wstring staging = StagingFolderOf(folder);
  if (!CreateDirectoryW(staging.c_str(), nullptr)) return 3;
  bool ok = true;
  FolderMaker folders(staging, true);
  for (const auto& target : targets) {
    std::wstring name = target.first;
    bool isFolder = !name.empty() && name.back() == L'\\';
    while (!name.empty() && name.back() == L'\\') name.pop_back();
    if (isFolder ? !folders.Make(name) : !folders.Write(name, target.second->data)) {
      ok = false;
      break;
    }
  }
  folders.Close();
  if (ok) {
    switch (SystemFileOps().Query(folder)) {
      case PathKind::kMissing:
        break;
      case PathKind::kFolder:
        ok = IsFileKind(SystemFileOps().Query(folder + L"\\QZSettings.txt")) &&
             RemoveFolderTree(SystemFileOps(), folder, true) == RemoveResult::kRemoved;
        break;
      default:
        ok = false;
        break;
    }
  }
  if (ok) ok = MoveFileW(staging.c_str(), folder.c_str()) != 0;
  if (!ok) {
    RemoveFolderTree(SystemFileOps(), staging, true);
    return 3;
  }
  *folderOut = folder;
  return 0;
}

int ApplySettings(const std::wstring& given, const bool wanted[4], int* flags) {
  *flags = 0;
  const std::wstring folder = FullPath(given);
  int asked = 0;
  for (const SettingsGroup& group : kSettingsGroups)
    if (wanted[group.option - 1]) asked |= group.errorFlag;
  std::string manifest;
  std::vector<std::string> present;
  if (!IsFullPathBelowRoot(folder) || !ReadWholeFile(folder + L"\\QZSettings.txt", kMaxManifestBytes, &manifest) ||
      !ParseManifest(manifest, &present)) {
    *flags = asked;
    return 1;
  }
  std::wstring appData = AppDataFolder();
  for (const SettingsGroup& group : kSettingsGroups) {
    if (!wanted[group.option - 1]) continue;
    bool inArchive = false;
    for (const std::string& name : present)
      if (name == Utf8Path(group.name)) inArchive = true;
    if (!inArchive || !ApplyGroup(group, folder, appData)) *flags |= group.errorFlag;
  }
  return 0;
}

}  // namespace dovetrail
