#include "Files.h"

#include <shlobj.h>

#include <algorithm>

#include "FolderDepth.h"
#include "FolderRemoval.h"
#include "WholeFile.h"

namespace dovetrail {

namespace {

const size_t kMaxFileBytes = 64u << 20;
const size_t kMaxFiles = 20000;

// Collects into files, or with files null only removes leftovers.
bool Walk(FileOps& fs, const std::wstring& folder, const std::wstring& relative, std::vector<FileData>* files,
          size_t depth, size_t maxDepth, bool* whole) {
  if (depth > maxDepth) return false;
  std::vector<FolderItem> items;
  if (!fs.ListToRead(folder, &items)) return false;
  for (const FolderItem& item : items) {
    std::wstring path = folder + L"\\" + item.name;
    const bool isFolder = item.kind == PathKind::kFolder || item.kind == PathKind::kFolderLink;
    DWORD pid = 0;
    if (item.kind != PathKind::kMissing && IsLeftoverName(item.name, isFolder, &pid)) {
      if (qzio::HasProcessEnded(pid)) {
        if (isFolder)
          RemoveFolderTree(fs, path, true);
        else
          fs.RemoveFile(path);
      }
      continue;
    }
    if (item.kind == PathKind::kFolder) {
      if (depth == maxDepth && !files) continue;
      std::wstring rel = relative.empty() ? item.name : relative + L"\\" + item.name;
      if (!Walk(fs, path, rel, files, depth + 1, maxDepth, whole)) return false;
    } else if (item.kind == PathKind::kFolderLink) {
      *whole = false;
    } else if (files && (item.kind == PathKind::kFile || item.kind == PathKind::kFileLink)) {
      if (files->size() >= kMaxFiles) return false;
      FileData data;
      data.relative = relative.empty() ? item.name : relative + L"\\" + item.name;
      if (!ReadWholeFile(path, kMaxFileBytes, &data.bytes)) return false;
      files->push_back(std::move(data));
    }
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::wstring& path, size_t maxBytes, std::string* bytes) {
  return qzio::ReadWholeFile(path.c_str(), maxBytes, *bytes) == qzio::FileRead::Ok;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  return qzio::WriteWholeFile(path.c_str(), bytes) == qzio::FileWrite::Ok;
}

bool CollectFiles(const std::wstring& folder, std::vector<FileData>* files, bool* whole) {
  files->clear();
  bool all = true;
  if (whole) *whole = true;
  FileOps& fs = SystemFileOps();
  PathKind kind = fs.Query(folder);
  if (kind == PathKind::kMissing) return true;
  if (kind != PathKind::kFolder) return false;
  const bool ok = Walk(fs, folder, L"", files, 0, kMaxFileDepth, &all);
  if (whole) *whole = all;
  return ok;
}

void RemoveLeftovers(const std::wstring& folder, bool below) {
  FileOps& fs = SystemFileOps();
  bool whole = true;
  if (fs.Query(folder) == PathKind::kFolder) Walk(fs, folder, L"", nullptr, 0, below ? kMaxFileDepth : 0, &whole);
}

std::wstring StagingFolderOf(const std::wstring& folder) {
  static unsigned count = 0;
  wchar_t tag[48];
  swprintf(tag, 48, L"~qz%lx-%llx", GetCurrentProcessId(),
           static_cast<unsigned long long>(GetTickCount64()) << 8 | (count++ & 0xFF));
  return folder + tag;
}

bool IsLeftoverName(const std::wstring& name, bool folder, DWORD* pid) {
  if (!folder) return qzio::IsFileBesideName(name, pid);
  const size_t tag = name.rfind(L"~qz");
  return tag != std::wstring::npos && tag > 0 && qzio::IsOwnTag(name.substr(tag), pid);
}

FolderMaker::~FolderMaker() { Close(); }

void FolderMaker::Close() {
  if (openHandle_ != INVALID_HANDLE_VALUE) CloseHandle(openHandle_);
  openHandle_ = INVALID_HANDLE_VALUE;
  open_.clear();
}

bool FolderMaker::IsMade(const std::wstring& relative) const {
  return relative.empty() ? baseMade_ : made_.count(relative) != 0;
}

HANDLE FolderMaker::MadeFolder(const std::wstring& relative) {
  if (openHandle_ != INVALID_HANDLE_VALUE && open_ == relative) return openHandle_;
  Close();
  const std::wstring path = relative.empty() ? base_ : base_ + L"\\" + relative;
  openHandle_ = qzio::OpenFolderToCreateIn(path.c_str());
  open_ = relative;
  return openHandle_;
}

bool FolderMaker::Make(const std::wstring& relative) {
  FileOps& fs = SystemFileOps();
  if (!baseReady_) {
    if (fs.Query(base_) == PathKind::kMissing && SHCreateDirectoryExW(nullptr, base_.c_str(), nullptr) == ERROR_SUCCESS)
      baseMade_ = true;
    if (fs.Query(base_) != PathKind::kFolder) return false;
    baseReady_ = true;
  }
  // Where each part of relative ends; the deepest one known is the start.
  std::vector<size_t> ends;
  for (size_t at = 0; at < relative.size(); ++at)
    if (relative[at] == L'\\') ends.push_back(at);
  if (!relative.empty()) ends.push_back(relative.size());
  size_t part = ends.size();
  while (part > 0 && known_.count(relative.substr(0, ends[part - 1])) == 0) --part;
  for (; part < ends.size(); ++part) {
    const size_t start = part == 0 ? 0 : ends[part - 1] + 1;
    const std::wstring name = relative.substr(0, ends[part]), parent = relative.substr(0, start ? start - 1 : 0);
    // In a folder of our making the name is free: it is created at once,
    // through the folder's handle, and its handle kept for what goes in it.
    if (IsMade(parent)) {
      HANDLE folder = MadeFolder(parent);
      HANDLE made = qzio::CreateFolderIn(folder, relative.substr(start, ends[part] - start));
      if (made != INVALID_HANDLE_VALUE) {
        Close();
        openHandle_ = made;
        open_ = name;
        made_.insert(name);
        known_.insert(name);
        continue;
      }
    }
    const std::wstring path = base_ + L"\\" + name;
    const PathKind kind = fs.Query(path);
    if (kind == PathKind::kMissing) {
      const bool made = CreateDirectoryW(path.c_str(), nullptr) != 0;
      if (!made && GetLastError() != ERROR_ALREADY_EXISTS) return false;
      if (fs.Query(path) != PathKind::kFolder) return false;
      if (made) made_.insert(name);
    } else if (kind != PathKind::kFolder) {
      return false;
    }
    known_.insert(name);
  }
  return true;
}

bool FolderMaker::Write(const std::wstring& relative, const std::string& bytes) {
  const size_t slash = relative.rfind(L'\\');
  const std::wstring parent = slash == std::wstring::npos ? std::wstring() : relative.substr(0, slash);
  if (!Make(parent)) return false;
  const std::wstring path = base_ + L"\\" + relative;
  if (IsMade(parent)) {
    const std::wstring name = slash == std::wstring::npos ? relative : relative.substr(slash + 1);
    HANDLE folder = MadeFolder(parent);
    qzio::FileWrite written = qzio::WriteNewFileIn(folder, name, bytes.data(), bytes.size());
    // A name the folder's handle cannot take goes by its path.
    if (written != qzio::FileWrite::Ok && GetLastError() != ERROR_FILE_EXISTS)
      written = qzio::WriteNewFile(path.c_str(), bytes.data(), bytes.size());
    if (written == qzio::FileWrite::Ok) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return WriteWholeFile(path, bytes);
}

}  // namespace dovetrail
