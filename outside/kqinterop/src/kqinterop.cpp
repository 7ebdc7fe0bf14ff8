// SPAIDocument: names a foreign file and reads its header.
#include "kqinterop.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DiskFile.h"
#include "HeaderParsers.h"

namespace {

// Headers sit at the start of a file: the first megabyte is all that is read.
// Most end within the first 64 KiB, which are read first: a buffer of a
// megabyte costs more to fill than the whole header.
constexpr DWORD kHeaderFirstRead = 64 * 1024;
constexpr DWORD kHeaderReadLimit = 1024 * 1024;

// The first `limit` bytes of the file, or all of a shorter one.
bool ReadFileStart(const wchar_t* path, DWORD limit, std::vector<char>& data) {
  HANDLE file = qzio::OpenDiskFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  data.resize(limit);
  DWORD got = 0;
  BOOL ok = ReadFile(file, data.data(), limit, &got, nullptr);
  CloseHandle(file);
  data.resize(ok ? got : 0);
  return ok != FALSE;
}

// UTF-8 text in the system ANSI code page, as the header values are given.
std::string AnsiFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return utf8;
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return std::string();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  int m = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (m <= 0) return std::string();
  std::string ansi(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), n, &ansi[0], m, nullptr, nullptr);
  return ansi;
}

void Journal(const char* format, int value) {
  char line[128];
  snprintf(line, sizeof line, format, value);
  KqJournal_Record("kqinterop", line);
}

}  // namespace

SPAIDocument::SPAIDocument(const wchar_t* path) : m_file(path), m_type(SPAIDocument_Unknown) {
  KqJournal_Record("kqinterop", "SPAIDocument()");
}

SPAIDocument::~SPAIDocument() { KqJournal_Record("kqinterop", "~SPAIDocument()"); }

const wchar_t* SPAIDocument::GetPath() const { return m_file.GetPath(); }

SPAIResult SPAIDocument::GetHeaderInfo(SPAIDocumentHeaderInfo& info) {
  info.Clear();
  m_type = SPAIDocument_Unknown;
  std::vector<char> data;
  bool read = m_file.GetPath()[0] && ReadFileStart(m_file.GetPath(), kHeaderFirstRead, data);
  if (read && data.size() == kHeaderFirstRead && !kqio::HeaderEndsWithin(data.data(), data.size()))
    read = ReadFileStart(m_file.GetPath(), kHeaderReadLimit, data);
  if (!read) {
    Journal("GetHeaderInfo() -> %d", SPAI_E_NOT_FOUND);
    return SPAIResult(SPAI_E_NOT_FOUND);
  }
  kqio::HeaderFields fields;
  bool parsed = false;
  switch (kqio::DetectFormat(data.data(), data.size())) {
    case kqio::HeaderFormat::Step:
      m_type = SPAIDocument_Step;
      parsed = kqio::ParseStepHeader(data.data(), data.size(), fields);
      fields.author = AnsiFromUtf8(fields.author);
      fields.organization = AnsiFromUtf8(fields.organization);
      fields.sourceSystem = AnsiFromUtf8(fields.sourceSystem);
      break;
    case kqio::HeaderFormat::Iges:
      m_type = SPAIDocument_Iges;
      parsed = kqio::ParseIgesGlobal(data.data(), data.size(), fields);
      break;
    case kqio::HeaderFormat::Unknown:
      break;
  }
  int code = SPAI_S_OK;
  if (m_type == SPAIDocument_Unknown) {
    code = SPAI_E_NOT_SUPPORTED;
  } else if (!parsed) {
    code = SPAI_E_FAIL;
  } else {
    if (fields.hasAuthor) info.SetAuthor(fields.author.c_str());
    if (fields.hasOrganization) info.SetOrganization(fields.organization.c_str());
    if (fields.hasSourceSystem) info.SetSourceSystem(fields.sourceSystem.c_str());
  }
  Journal("GetHeaderInfo() -> %d", code);
  return SPAIResult(code);
}
