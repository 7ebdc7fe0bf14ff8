#include "FileSource.h"

#include <algorithm>
#include <cstring>

#include "DiskFile.h"

namespace {

constexpr DWORD kHeadBytes = 64 * 1024;

HRESULT StorageError(DWORD error) { return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_STORAGE, error & 0xFFFF); }

}  // namespace

FileSource::FileSource(const wchar_t* path) {
  file_ = qzio::OpenDiskFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file_ == INVALID_HANDLE_VALUE) {
    status_ = StorageError(GetLastError());
    return;
  }
  // A file shorter than the first read is known whole from it; only a longer
  // one needs its size asked for.
  std::vector<uint8_t> head(kHeadBytes);
  DWORD got = 0;
  OVERLAPPED start = {};
  if (!ReadFile(file_, head.data(), kHeadBytes, &got, &start) && GetLastError() != ERROR_HANDLE_EOF) {
    status_ = StorageError(GetLastError());
    return;
  }
  head.resize(got);
  head_.swap(head);
  size_ = got;
  if (got < kHeadBytes) return;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file_, &size)) {
    status_ = StorageError(GetLastError());
    return;
  }
  size_ = static_cast<uint64_t>(size.QuadPart);
}

FileSource::~FileSource() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

tallowen::Status FileSource::ReadAt(uint64_t offset, void* buffer, uint32_t size, uint32_t* got) {
  *got = 0;
  if (status_ != S_OK) return status_;
  if (offset + size <= head_.size()) {
    std::memcpy(buffer, head_.data() + offset, size);
    *got = size;
    return tallowen::kOk;
  }
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  if (!ReadFile(file_, buffer, size, &n, &at)) {
    DWORD error = GetLastError();
    if (error != ERROR_HANDLE_EOF) return StorageError(error);
  }
  *got = n;
  return tallowen::kOk;
}
