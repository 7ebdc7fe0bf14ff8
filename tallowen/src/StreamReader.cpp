#include "StreamReader.h"

#include "ErrorTrace.h"
#include "ExposedVariables.h"

tallowen::Status StreamReader::Read(void* buffer, uint32_t size, uint32_t* got) {
  ULONG n = 0;
  HRESULT hr = stream_->Read(buffer, size, &n);
  *got = FAILED(hr) ? 0 : n;
  return hr;
}

long ExposedVariableProperty::ReadFromStream(IStream* stream) {
  if (!stream) {
    QZ_TRACE_ERROR(E_INVALIDARG, "ExposedVariableProperty::ReadFromStream");
    return E_INVALIDARG;
  }
  StreamReader reader(stream);
  HRESULT hr = ReadFrom(reader);
  if (FAILED(hr)) QZ_TRACE_ERROR(hr, "ExposedVariableProperty::ReadFromStream");
  return hr;
}

long ExposedVariableProperties::ReadFromStream(IStream* stream) {
  if (!stream) {
    QZ_TRACE_ERROR(E_INVALIDARG, "ExposedVariableProperties::ReadFromStream");
    return E_INVALIDARG;
  }
  StreamReader reader(stream);
  HRESULT hr = ReadFrom(reader);
  if (FAILED(hr)) QZ_TRACE_ERROR(hr, "ExposedVariableProperties::ReadFromStream");
  return hr;
}
