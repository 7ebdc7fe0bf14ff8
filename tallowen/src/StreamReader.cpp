#include "StreamReader.h"

#include "ErrorTrace.h"
#include "ExposedVariables.h"

tallowen::Status StreamReader::Read(void* buffer, uint32_t size, uint32_t* got) {
  ULONG n = 0;
  HRESULT hr = stream_->Read(buffer, size, &n);
  *got = FAILED(hr) ? 0 : n;
  return hr;
}

namespace {

// Reads the record or the collection through the stream; a null stream and
// every failure go to the error trace under the caller's name.
template <typename Record>
long ReadThrough(Record& record, IStream* stream, const char* function) {
  HRESULT hr = E_INVALIDARG;
  if (stream) {
    StreamReader reader(stream);
    hr = record.ReadFrom(reader);
  }
  if (FAILED(hr)) QZ_TRACE_ERROR(hr, function);
  return hr;
}

}  // namespace

long ExposedVariableProperty::ReadFromStream(IStream* stream) {
  return ReadThrough(*this, stream, "ExposedVariableProperty::ReadFromStream");
}

long ExposedVariableProperties::ReadFromStream(IStream* stream) {
  return ReadThrough(*this, stream, "ExposedVariableProperties::ReadFromStream");
}
