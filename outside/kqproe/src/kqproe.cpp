// The Pro/ENGINEER translator: its part and assembly containers read into
// kernel parts.
#include "kqproe.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "KqContainer.h"
#include "KqContainerParts.h"
#include "ProeFormat.h"
#include "ProeTranslator.h"
#include "TranslatorSupport.h"

using kqproe::JournalLine;
using kqproe::kAssemblyFormat;
using kqsupport::Hex;
using kqsupport::Utf8FromWide;
using kqproe::Options;
using kqproe::TheOptions;

namespace {

constexpr size_t kMaxFiles = 100000;  // the files one read takes, components included

int BodyTypeOf(const std::string& kind) {
  if (kind == "SOLID") return QK_BODY_type_solid;
  if (kind == "SHEET") return QK_BODY_type_sheet;
  if (kind == "WIRE") return QK_BODY_type_wire;
  if (kind == "POINT") return QK_BODY_type_acorn;
  return QK_BODY_type_general;
}

// A component name as a path part; false for text that is not UTF-8.
bool WideFromUtf8(const std::string& text, std::wstring& out) {
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return false;
  out.assign(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &out[0], n);
  return true;
}

std::string FoldAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/' || c == L':'; }

// The folder part of a path, up to and including its last separator.
std::wstring FolderOf(const std::wstring& path) {
  size_t at = path.size();
  while (at > 0 && !IsSeparator(path[at - 1])) --at;
  return path.substr(0, at);
}

std::wstring NameOf(const std::wstring& path) { return path.substr(FolderOf(path).size()); }

enum class Outcome { Parts, Assembly, CannotOpen, NotOurs, Damaged };

// One file: its parts made (those the options admit) or, for an assembly,
// its components listed.
struct FileReader {
  std::vector<QK_PART_t>& made;
  MessageHandler& messages;
  bool leftOut = false;
  bool kernelRefused = false;

  Outcome Read(const std::wstring& path, std::vector<kqbox::Component>& components) {
    std::string bytes;
    kqbox::Load load = kqbox::LoadFile(path.c_str(), bytes);
    if (load == kqbox::Load::CannotOpen) return Outcome::CannotOpen;
    std::string name = Utf8FromWide(NameOf(path)), what;
    if (load == kqbox::Load::TooLarge) {
      messages.Post((name + ": larger than the reader takes").c_str());
      return Outcome::Damaged;
    }
    kqbox::Container model;
    const kqbox::Format& format = kqproe::FormatOf(bytes.data(), bytes.size());
    bool assembly = &format == &kAssemblyFormat;
    kqbox::Status status = kqbox::Parse(bytes.data(), bytes.size(), format, model, &what);
    if (status == kqbox::Status::NotMarked) {
      messages.Post((name + ": not a part or assembly of this translator").c_str());
      return Outcome::NotOurs;
    }
    if (status != kqbox::Status::Ok) {
      messages.Post((name + ": damaged: " + what).c_str());
      return Outcome::Damaged;
    }
    if (assembly) {
      components = std::move(model.components);
      return Outcome::Assembly;
    }
    bytes = std::string();
    const Options& o = TheOptions();
    std::vector<int> bodyTypes;
    for (const kqbox::Part& p : model.parts) {
      bool admitted = !(p.flags.find('b') != std::string::npos && !o.blankedLayerEntities) &&
                      !(p.flags.find('n') != std::string::npos && !o.nonmanifoldFaces);
      leftOut = leftOut || !admitted;
      bodyTypes.push_back(admitted ? BodyTypeOf(p.kind) : QK_BODY_type_none);
    }
    if (!kqbox::MakeKernelParts(model, bodyTypes, made)) kernelRefused = true;
    return Outcome::Parts;
  }
};

}  // namespace

KqProeApi::KqProeApi() : KqTranslatorBase(kqproe::kLibrary), m_callback(nullptr) { JournalLine("KqProeApi()"); }

KqProeApi::~KqProeApi() { JournalLine("~KqProeApi()"); }

int KqProeApi::SetStatusCallBack(KQPROE_StatusCallBack callback) {
  int code = 0;
  if (!KqDebug_TakeResult(kqproe::kLibrary, "SetStatusCallBack", &code)) m_callback = callback;
  JournalLine(std::string("SetStatusCallBack(") + (callback ? "callback" : "null") + ") -> " + std::to_string(code));
  return code;
}

int KqProeApi::Read(const SPAIFile& file, int* count, QK_PART_t** parts) {
  return Read(file, SPAIFile(L""), count, parts);
}

int KqProeApi::Read(const SPAIFile& file, const SPAIFile& folder, int* count, QK_PART_t** parts) {
  if (count) *count = 0;
  if (parts) *parts = nullptr;
  const wchar_t* path = file.GetPath();
  int code = KQPROE_RESULT_ok;
  std::vector<QK_PART_t> made;
  int filesRead = 0;
  if (m_callback) {
    KQPROE_Status status{0, 0, 0};
    m_callback(&status);
  }
  if (!count || !parts || !path || !folder.GetPath()) {
    code = KQPROE_RESULT_failed;
  } else {
    kqsupport::ThrowIfATestAsks(L"KQPROE_DEBUG_THROW", kqproe::kLibrary);
    FileReader reader{made, GetMessageHandler(false)};
    std::vector<kqbox::Component> components;
    Outcome top = Outcome::CannotOpen;
    try {
      top = reader.Read(path, components);
      ++filesRead;
      std::wstring searchFolder = folder.GetPath()[0] ? folder.GetPath() : FolderOf(path);
      if (!searchFolder.empty() && !IsSeparator(searchFolder.back())) searchFolder += L'\\';
      std::set<std::string> taken{FoldAscii(Utf8FromWide(NameOf(path)))};
      std::deque<std::vector<kqbox::Component>> assemblies;
      if (top == Outcome::Assembly) assemblies.push_back(std::move(components));
      while (!assemblies.empty() && !reader.kernelRefused) {
        std::vector<kqbox::Component> list = std::move(assemblies.front());
        assemblies.pop_front();
        for (const kqbox::Component& c : list) {
          std::wstring name;
          if (!kqbox::IsBareFileName(c.name) || !WideFromUtf8(c.name, name)) {
            reader.messages.Post(("component \"" + c.name.substr(0, 64) + "\": not a bare file name").c_str());
            reader.leftOut = true;
            continue;
          }
          if (c.flags.find('i') != std::string::npos && TheOptions().onlyActiveComponents) {
            reader.leftOut = true;
            continue;
          }
          if (!taken.insert(FoldAscii(c.name)).second) continue;  // read once
          if (filesRead >= int(kMaxFiles)) {
            reader.leftOut = true;
            continue;
          }
          std::vector<kqbox::Component> inner;
          Outcome got = reader.Read(searchFolder + name, inner);
          ++filesRead;
          if (got == Outcome::Assembly) assemblies.push_back(std::move(inner));
          else if (got != Outcome::Parts) reader.leftOut = true;
          if (got == Outcome::CannotOpen) reader.messages.Post(("component " + c.name + ": missing").c_str());
        }
      }
    } catch (...) {
      if (!made.empty()) QK_ENTITY_delete(static_cast<int>(made.size()), made.data());
      throw;
    }
    if (top == Outcome::CannotOpen) code = KQPROE_RESULT_cannot_open;
    else if (top != Outcome::Parts && top != Outcome::Assembly) code = KQPROE_RESULT_failed;
    else if (reader.kernelRefused) code = KQPROE_RESULT_failed;
    else if (reader.leftOut) code = KQPROE_RESULT_warning;
  }
  if (code != KQPROE_RESULT_ok && code != KQPROE_RESULT_warning) kqsupport::DeleteParts(made);
  if (!kqsupport::HandOverParts(made, count, parts)) code = KQPROE_RESULT_failed;
  if (m_callback) {
    KQPROE_Status status{1, count ? *count : 0, filesRead};
    m_callback(&status);
  }
  KqDebug_TakeResult(kqproe::kLibrary, "Read", &code);
  JournalLine("Read(" + (path ? Utf8FromWide(path) : std::string("null")) + ", " +
              (folder.GetPath() ? Utf8FromWide(folder.GetPath()) : std::string("null")) + ") -> " + Hex(code) +
              " parts=" + std::to_string(count ? *count : 0));
  return code;
}
