// The CATIA V4 translator: its container read into kernel parts and written
// from them.
#include "kqcatiav4.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "CatiaFormat.h"
#include "CatiaTranslator.h"
#include "KqContainer.h"
#include "KqContainerParts.h"
#include "TranslatorSupport.h"

using kqcatia::JournalLine;
using kqcatia::kFormat;
using kqsupport::Hex;
using kqsupport::Utf8FromWide;
using kqcatia::Options;
using kqcatia::TheOptions;

namespace {

struct Kind {
  const char* word;
  int bodyType;
  int element;
};
const Kind kKindTable[] = {
    {"SOLIDE", QK_BODY_type_solid, KQCATIA_ELM_solid}, {"VOLUME", QK_BODY_type_solid, KQCATIA_ELM_solid},
    {"FACE", QK_BODY_type_sheet, KQCATIA_ELM_face},    {"WIRE", QK_BODY_type_wire, KQCATIA_ELM_wire},
    {"POINT", QK_BODY_type_acorn, KQCATIA_ELM_point},  {"BODY", QK_BODY_type_general, KQCATIA_ELM_body},
};

const Kind& KindOf(const std::string& word) {
  for (const Kind& k : kKindTable)
    if (word == k.word) return k;
  return kKindTable[5];
}

std::string KindWord(int bodyType) {
  switch (bodyType) {
    case QK_BODY_type_solid: return TheOptions().writeSolide ? "SOLIDE" : "VOLUME";
    case QK_BODY_type_sheet: return "FACE";
    case QK_BODY_type_wire: return "WIRE";
    case QK_BODY_type_acorn: return "POINT";
    default: return "BODY";
  }
}

// A header value on one line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  if (text.size() > kqbox::kMaxFieldValue) text.resize(kqbox::kMaxFieldValue);
  return text;
}

}  // namespace

KqCatiaApi::KqCatiaApi() : KqCatiaApi(KQCATIA_CallbackStr()) {}

KqCatiaApi::KqCatiaApi(const KQCATIA_CallbackStr& callbacks)
    : KqTranslatorBase(kqcatia::kLibrary), m_callbacks(callbacks) {
  JournalLine(callbacks.status || callbacks.message ? "KqCatiaApi(callbacks)" : "KqCatiaApi()");
}

KqCatiaApi::~KqCatiaApi() { JournalLine("~KqCatiaApi()"); }

void KqCatiaApi::Post(const std::string& text) {
  GetMessageHandler(false).Post(text.c_str());
  if (m_callbacks.message) m_callbacks.message(text.c_str(), m_callbacks.context);
}

void KqCatiaApi::Status(int phase, int done, int total) {
  if (!m_callbacks.status) return;
  KQCATIA_Status status{phase, done, total};
  m_callbacks.status(&status, m_callbacks.context);
}

int KqCatiaApi::Read(const SPAIFile& file, int* count, QK_PART_t** parts) {
  if (count) *count = 0;
  if (parts) *parts = nullptr;
  const wchar_t* path = file.GetPath();
  int code = KQCATIA_RESULT_ok;
  std::vector<QK_PART_t> made;
  Status(0, 0, 0);
  size_t found = 0;
  if (!count || !parts || !path) {
    code = KQCATIA_RESULT_failed;
  } else {
    kqsupport::ThrowIfATestAsks(L"KQCATIA_DEBUG_THROW", kqcatia::kLibrary);
    std::string bytes;
    kqbox::Load load = kqbox::LoadFile(path, bytes);
    kqbox::Container model;
    std::string what;
    kqbox::Status status = load == kqbox::Load::Ok ? kqbox::Parse(bytes.data(), bytes.size(), kFormat, model, &what)
                                                   : kqbox::Status::TooLarge;
    if (load == kqbox::Load::CannotOpen) {
      code = KQCATIA_RESULT_cannot_open;
    } else if (status == kqbox::Status::NotMarked) {
      Post("not a model of this translator");
      code = KQCATIA_RESULT_failed;
    } else if (status != kqbox::Status::Ok) {
      Post(status == kqbox::Status::TooLarge ? "the model is larger than the reader takes" : "damaged model: " + what);
      code = KQCATIA_RESULT_failed;
    } else {
      bytes = std::string();
      const Options& o = TheOptions();
      std::vector<int> bodyTypes;
      bool leftOut = false;
      found = model.parts.size();
      for (size_t i = 0; i < model.parts.size(); ++i) {
        const kqbox::Part& p = model.parts[i];
        const Kind& kind = KindOf(p.kind);
        bool admitted = o.filter.Admits(kind.element, p.layer, int(i + 1)) &&
                        !(o.skipNoShows && p.flags.find('h') != std::string::npos) &&
                        !(o.skipNoPicks && p.flags.find('p') != std::string::npos);
        leftOut = leftOut || !admitted;
        bodyTypes.push_back(admitted ? kind.bodyType : QK_BODY_type_none);
      }
      if (!kqbox::MakeKernelParts(model, bodyTypes, made)) code = KQCATIA_RESULT_failed;
      else if (leftOut) code = KQCATIA_RESULT_warning;
    }
  }
  if (code != KQCATIA_RESULT_ok && code != KQCATIA_RESULT_warning) kqsupport::DeleteParts(made);
  if (!kqsupport::HandOverParts(made, count, parts)) code = KQCATIA_RESULT_failed;
  Status(1, count ? *count : 0, static_cast<int>(found));
  KqDebug_TakeResult(kqcatia::kLibrary, "Read", &code);
  JournalLine("Read(" + Utf8FromWide(path) + ") -> " + Hex(code) + " parts=" + std::to_string(count ? *count : 0));
  return code;
}

int KqCatiaApi::Write(int count, const QK_PART_t* parts, const SPAIFile& file) {
  const wchar_t* path = file.GetPath();
  int code = KQCATIA_RESULT_ok;
  Status(0, 0, count);
  kqbox::Container model;
  if (count <= 0 || !parts || !path || !*path) {
    code = KQCATIA_RESULT_failed;
  } else {
    kqsupport::ThrowIfATestAsks(L"KQCATIA_DEBUG_THROW", kqcatia::kLibrary);
    const Options& o = TheOptions();
    model.fields = {{"author", OneLine(o.saveAuthor)},
                    {"model", OneLine(o.saveModelName)},
                    {"version", "4." + std::to_string(o.saveMinorVersion)}};
    if (!kqbox::AddKernelParts(count, parts, KindWord, model)) code = KQCATIA_RESULT_bad_part;
  }
  std::string what, text;
  if (code == KQCATIA_RESULT_ok && kqbox::Check(kFormat, model, &what, &text) != kqbox::Status::Ok) {
    // A model the reader would refuse is not written.
    Post("the model cannot be written: " + what);
    code = KQCATIA_RESULT_failed;
  }
  if (code == KQCATIA_RESULT_ok && !kqbox::SaveFile(path, text)) code = KQCATIA_RESULT_cannot_open;
  Status(1, code == KQCATIA_RESULT_ok ? count : 0, count);
  KqDebug_TakeResult(kqcatia::kLibrary, "Write", &code);
  JournalLine("Write(" + std::to_string(count) + ", " + Utf8FromWide(path) + ") -> " + Hex(code));
  return code;
}
