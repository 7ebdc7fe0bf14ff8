// Fuzz target: the IGES reader, with the limits the translator reads with.
// Whatever it reads must write out and read back the same, its header alone
// must read alike, and its closures must stay within the file; the bound
// on the parameters' memory holds exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ByteSpan.h"
#include "IgesModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const iges::Limits limits;
  iges::File header;
  bool headerRead = iges::ReadHeader(ByteSpan(data, size), header, nullptr, limits) == iges::Status::Ok;
  iges::File file;
  iges::Error error;
  if (iges::ReadFile(ByteSpan(data, size), file, &error, limits) != iges::Status::Ok) {
    if (!file.entities.empty() || !file.start.empty()) std::abort();  // a failed read leaves nothing
    return 0;
  }
  if (!headerRead || header.global.author != file.global.author || header.start != file.start) std::abort();
  // Under a tight bound on what the parameters take it reads exactly when they fit.
  size_t need = 0;
  for (const iges::Entity& e : file.entities)
    for (const iges::Param& p : e.params) need += iges::ParamBytes(p);
  iges::Limits tight = limits;
  tight.maxParameterBytes = 64 * sizeof(iges::Param);
  iges::File bounded;
  if (iges::ReadFile(ByteSpan(data, size), bounded, nullptr, tight) !=
      (need <= tight.maxParameterBytes ? iges::Status::Ok : iges::Status::TooLarge))
    std::abort();
  std::vector<iges::RootClosure> parts = iges::SplitClosures(file, iges::Roots(file));
  size_t taken = 0;
  for (const iges::RootClosure& part : parts) taken += part.entities.size();
  if (taken > file.entities.size()) std::abort();
  std::string text;
  if (iges::WriteFile(file, iges::LineEnd::LF, text, nullptr) != iges::Status::Ok) std::abort();
  iges::File again;
  if (iges::ReadFile(text, again, nullptr, limits) != iges::Status::Ok) std::abort();
  std::string twice;
  if (iges::WriteFile(again, iges::LineEnd::CRLF, twice, nullptr) != iges::Status::Ok) std::abort();
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  if (twice != crlf) std::abort();
  return 0;
}
