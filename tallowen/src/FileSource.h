// ByteSource over a disk file opened for reading (a device or a pipe does not
// open). Writers are shut out while it is open (reading is shared, as the
// platform's storage opens a document), so that what was checked is what the
// storage reads next.
#pragma once
#include <windows.h>

#include <vector>

#include "ByteReader.h"

class FileSource : public tallowen::ByteSource {
 public:
  explicit FileSource(const wchar_t* path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // S_OK when the file is open, else the failure as the storage reports it.
  HRESULT status() const { return status_; }
  uint64_t Size() const override { return size_; }
  tallowen::Status ReadAt(uint64_t offset, void* buffer, uint32_t size, uint32_t* got) override;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HRESULT status_ = S_OK;
  uint64_t size_ = 0;
  // The file's first bytes, read at once: a small document needs no other
  // read.
  std::vector<uint8_t> head_;
};
