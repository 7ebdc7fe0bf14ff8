// ByteReader over a platform stream.
#pragma once
#include <windows.h>
#include <objidl.h>

#include "ByteReader.h"

class StreamReader : public tallowen::ByteReader {
 public:
  explicit StreamReader(IStream* stream) : stream_(stream) {}
  tallowen::Status Read(void* buffer, uint32_t size, uint32_t* got) override;

 private:
  IStream* stream_;
};
