// Import and Export of the four translator classes: one flow, the classes'
// differences taken from their profiles and sessions.
#include <ctime>
#include <cwchar>
#include <memory>
#include <new>
#include <optional>

#include "ClientMessages.h"
#include "ConversionServices.h"
#include "FileMachineReport.h"
#include "FlowProfiles.h"
#include "GUserText.h"
#include "KernelExchange.h"
#include "OptionDump.h"
#include "TranslatorFlow.h"

namespace {

// How a result code of Read or Write goes on: the message it sends (error
// kind; 0 for none) and whether the conversion fails.
struct ResultRow {
  int code;
  unsigned int message;
  bool fails;
};
// The result that says something was left out.
constexpr int kResultLeftOut = 1;
const ResultRow kResultRows[] = {
    {0, 0, false},
    {0x1010001, 0, false},
    {kResultLeftOut, kMsgResultWarning1, false},
    {0x1000011, kMsgResultWarning11, false},
    {0x1000012, kMsgResultWarning12, false},
    {2, kMsgResultFailed2, true},
};
const ResultRow kOtherResult = {-1, kMsgResultFailed, true};

const ResultRow& RowOf(int code) {
  for (const ResultRow& r : kResultRows)
    if (r.code == code) return r;
  return kOtherResult;
}

void SendNumbered(ULONG kind, unsigned int id) {
  GUserText text;
  text.LoadStringResource(GetMessageModule(), id);
  SendClientMessage(kind, text);
}

// Sends the result's message; true when the conversion fails.
bool MapResult(const FlowProfile& profile, int code, bool bulk, const wchar_t* bulkError) {
  const ResultRow& row = RowOf(code);
  if (row.message) SendNumbered(profile.errorKind, row.message);
  if (row.fails && bulk && bulkError) SendBulkProgress(bulkError);
  return row.fails;
}

// The kernel parts of one conversion, deleted and given back at its end.
struct KernelParts {
  int count = 0;
  QK_PART_t* tags = nullptr;
  ~KernelParts() {
    if (count) {
      QK_ENTITY_delete(count, tags);
      QK_MEMORY_free(tags);
      count = 0;
      tags = nullptr;
    }
  }
};

// The client object, held for the length of a call on every way out.
class ClientHold {
 public:
  explicit ClientHold(IUnknown* object) : m_object(object) { m_object->AddRef(); }
  ~ClientHold() { m_object->Release(); }
  ClientHold(const ClientHold&) = delete;
  ClientHold& operator=(const ClientHold&) = delete;

 private:
  IUnknown* m_object;
};

struct PathCopies {
  GUserText optionFile, intermediateFile, logFile, foreignFile;
};

// The path copies of a conversion (every path is given). An import copies
// the log path before the foreign path, an export after it.
HRESULT CopyArguments(bool import, BSTR config, BSTR foreign, BSTR intermediate, BSTR log, PathCopies& paths) {
  const struct {
    BSTR source;
    GUserText* target;
  } copies[] = {
      {config, &paths.optionFile},
      {intermediate, &paths.intermediateFile},
      {import ? log : foreign, import ? &paths.logFile : &paths.foreignFile},
      {import ? foreign : log, import ? &paths.foreignFile : &paths.logFile},
  };
  for (const auto& copy : copies)
    if (FAILED(CopyBstrArgument(copy.source, *copy.target))) return E_INVALIDARG;
  return S_OK;
}

// What an import and an export set up alike: the translator session, the
// argument copies, the client's message sink and the kernel parts (deleted
// before the sink is released).
struct Conversion {
  std::unique_ptr<TranslatorSession> session;
  PathCopies paths;
  std::optional<ClientSinkScope> sink;
  KernelParts parts;
  HRESULT result = S_OK;
  bool bulk = false;
};

// Starts a conversion: E_INVALIDARG when the foreign and the intermediate
// path name one file (the conversion would write over its own source) or
// when the option file's path is too long to be read (its options would all
// silently be the defaults), E_FAIL where the bulk status callback (when statusCallback) cannot be set;
// S_OK otherwise.
HRESULT BeginConversion(const FlowProfile& profile, bool import, bool statusCallback, IUnknown* pTransUnk,
                        long bIsBulk, BSTR config, BSTR foreign, BSTR intermediate, BSTR log, Conversion& c) {
  c.session = profile.newSession();
  if (FAILED(CopyArguments(import, config, foreign, intermediate, log, c.paths))) return E_INVALIDARG;
  if (NameTheSameFile(c.paths.foreignFile, c.paths.intermediateFile)) return E_INVALIDARG;
  if (!ProfileReaderTakesPath(c.paths.optionFile)) return E_INVALIDARG;
  c.sink.emplace(pTransUnk);
  c.result = profile.resultIsSinkQuery ? c.sink->QueryResult() : S_OK;
  SetRuntimeLocaleFromThread();
  c.bulk = bIsBulk != 0;
  if (c.bulk && statusCallback && c.session->SetStatusCallBack() != 0) return E_FAIL;
  return S_OK;
}

// One conversion of a class at a time: the translator's options are the
// process's, so a conversion started while another of its class runs (from
// inside a LogMsg call) would change them under it.
class RunningConversion {
 public:
  explicit RunningConversion(TranslatorKind kind) : m_slot(Running()[static_cast<int>(kind)]) {
    m_refused = m_slot;
    m_slot = true;
  }
  ~RunningConversion() {
    if (!m_refused) m_slot = false;
  }
  RunningConversion(const RunningConversion&) = delete;
  RunningConversion& operator=(const RunningConversion&) = delete;
  bool Refused() const { return m_refused; }

 private:
  static bool (&Running())[4] {
    static bool running[4] = {};  // by TranslatorKind; the apartment serialises calls
    return running;
  }
  bool& m_slot;
  bool m_refused;
};

// Runs the steps of a conversion so that no exception leaves it: for want
// of memory E_OUTOFMEMORY, for any other failure E_FAIL, the bulk error text
// sent as a failed read or write sends it.
template <typename Steps>
HRESULT Guarded(Conversion& c, const wchar_t* bulkError, Steps steps) {
  HRESULT failure;
  try {
    return steps();
  } catch (const std::bad_alloc&) {
    failure = E_OUTOFMEMORY;
  } catch (...) {
    failure = E_FAIL;
  }
  if (c.bulk && bulkError) SendBulkProgress(bulkError);
  return failure;
}

HRESULT ImportSteps(const FlowProfile& profile, Conversion& c, IUnknown* pTransUnk, long bIsPart, long bIsBulk,
                    BSTR bstrConfigFile, BSTR bstrForeignFile, BSTR bstrIntermediateFile, BSTR bstrLogFile) {
  HRESULT begun = BeginConversion(profile, true, profile.statusCallbackOnImport, pTransUnk, bIsBulk, bstrConfigFile,
                                  bstrForeignFile, bstrIntermediateFile, bstrLogFile, c);
  if (begun != S_OK) return begun;

  ReportFileAndMachine(bstrForeignFile);
  c.session->ReadOptions(c.paths.optionFile);
  c.session->ApplyImportOptions();
  c.session->ReportImportOptions(profile.infoKind);
  if (c.bulk && profile.importProgress) SendBulkProgress(profile.importProgress);
  DumpOptionsIfEnabled(*c.session, profile.dumpPath);

  int code;
  {
    SPAIFile file(c.paths.foreignFile);
    c.session->GetMessageHandler();
    SendNumbered(profile.infoKind,
                 c.session->ImportIsSinglePart(bIsPart != 0) ? kMsgImportSinglePart : kMsgImportAssembly);
    code = c.session->Read(file, bIsPart != 0, &c.parts.count, &c.parts.tags);
    SendNumbered(profile.infoKind, kMsgAfterRead);
  }
  if (MapResult(profile, code, c.bulk, profile.importError)) return E_FAIL;
  if (TransmitIntermediateFile(c.parts.count, c.parts.tags, c.paths.intermediateFile) != 0) return E_FAIL;
  return c.result;
}

HRESULT ExportSteps(const FlowProfile& profile, Conversion& c, IUnknown* pTransUnk, long bIsBulk,
                    BSTR bstrConfigFile, BSTR bstrForeignFile, BSTR bstrIntermediateFile, BSTR bstrLogFile) {
  HRESULT begun = BeginConversion(profile, false, profile.statusCallbackOnExport, pTransUnk, bIsBulk, bstrConfigFile,
                                  bstrForeignFile, bstrIntermediateFile, bstrLogFile, c);
  if (begun != S_OK) return begun;

  if (profile.exportReadsBeforeReport) {
    c.session->ReadOptions(c.paths.optionFile);
    ReportFileAndMachine(bstrForeignFile);
  } else {
    ReportFileAndMachine(bstrForeignFile);
    c.session->ReadOptions(c.paths.optionFile);
  }
  c.session->ApplyExportOptions();
  c.session->ReportExportOptions(profile.infoKind);

  int received = ReceiveIntermediateFile(c.paths.intermediateFile, &c.parts.count, &c.parts.tags);
  if (received != 0) return E_FAIL;
  if (profile.exportFailsOnEmptyReceive && (c.parts.count == 0 || !c.parts.tags)) return E_FAIL;
  if (c.bulk && profile.exportProgressAt == FlowProfile::kProgressAfterReceive)
    SendBulkProgress(profile.exportProgress);

  QK_PART_t chosen = 0;
  if (profile.exportChoosesPart) {
    for (int i = 0; i < c.parts.count; ++i) {
      int type = 0;
      if (QK_BODY_ask_type(c.parts.tags[i], &type) != QK_BODY_type_solid) continue;
      int classCode = 0;
      if (QK_ENTITY_ask_class(c.parts.tags[i], &classCode) != 0) return E_FAIL;
      if (classCode == QK_CLASS_body) {
        chosen = c.parts.tags[i];
        break;
      }
    }
  }
  const bool writesChosen = !c.bulk && chosen;
  const bool leavesPartsOut = writesChosen && c.parts.count > 1;
  c.session->BeforeExportDump();
  DumpOptionsIfEnabled(*c.session, profile.dumpPath);

  int code;
  {
    time_t start = time(nullptr);
    SPAIFile file(c.paths.foreignFile);
    c.session->GetMessageHandler();
    SendNumbered(profile.infoKind, kMsgBeforeWrite);
    if (c.bulk && profile.exportProgressAt == FlowProfile::kProgressBeforeWrite)
      SendBulkProgress(profile.exportProgress);
    if (writesChosen)
      code = c.session->Write(1, &chosen, file);
    else
      code = c.session->Write(c.parts.count, c.parts.tags, file);
    SendNumbered(profile.infoKind, kMsgAfterWrite);
    wchar_t elapsed[32];
    FormatElapsed(static_cast<long long>(difftime(time(nullptr), start)), elapsed, 32);
    GUserText line;
    line.LoadStringResource(GetMessageModule(), kMsgElapsedTime);
    line += elapsed;
    SendClientMessage(profile.infoKind, line);
  }
  if (MapResult(profile, code, c.bulk, profile.exportError)) return E_FAIL;
  // The chosen part alone leaves the other received parts out: a warning,
  // as a result of 1 gives, unless the write already gave that one.
  if (leavesPartsOut && code != kResultLeftOut) SendNumbered(profile.errorKind, kMsgResultWarning1);
  return c.result;
}

}  // namespace

HRESULT TranslatorImport(TranslatorKind kind, IUnknown* pTransUnk, long bIsPart, long bIsBulk, BSTR bstrConfigFile,
                         BSTR bstrForeignFile, BSTR bstrIntermediateFile, BSTR bstrLogFile) {
  const FlowProfile* profile = FindProfile(kind);
  if (!profile || !pTransUnk) return E_INVALIDARG;
  ClientHold hold(pTransUnk);
  if (!bstrConfigFile || !bstrForeignFile || !bstrIntermediateFile || !bstrLogFile) return E_INVALIDARG;
  RunningConversion running(kind);
  if (running.Refused()) return HRESULT_FROM_WIN32(ERROR_BUSY);
  Conversion c;
  return Guarded(c, profile->importError, [&] {
    return ImportSteps(*profile, c, pTransUnk, bIsPart, bIsBulk, bstrConfigFile, bstrForeignFile,
                       bstrIntermediateFile, bstrLogFile);
  });
}

HRESULT TranslatorExport(TranslatorKind kind, IUnknown* pTransUnk, long /*bIsPart*/, long bIsBulk,
                         BSTR bstrConfigFile, BSTR bstrForeignFile, BSTR bstrIntermediateFile, BSTR bstrLogFile) {
  const FlowProfile* profile = FindProfile(kind);
  if (!profile) return E_INVALIDARG;
  if (!profile->hasExport) return S_OK;
  if (!pTransUnk) return E_INVALIDARG;
  ClientHold hold(pTransUnk);
  if (!bstrConfigFile || !bstrForeignFile || !bstrIntermediateFile || !bstrLogFile) return E_INVALIDARG;
  RunningConversion running(kind);
  if (running.Refused()) return HRESULT_FROM_WIN32(ERROR_BUSY);
  Conversion c;
  return Guarded(c, profile->exportError, [&] {
    return ExportSteps(*profile, c, pTransUnk, bIsBulk, bstrConfigFile, bstrForeignFile, bstrIntermediateFile,
                       bstrLogFile);
  });
}
