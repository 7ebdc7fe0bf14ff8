// What sets the conversion flow of one translator class apart from the
// others, as data, and the class's translator behind one interface.
#pragma once

#include <windows.h>

#include <memory>

#include "TranslatorFlow.h"
#include "kqkernel.h"
#include "kqxlatorbase.h"

struct FlowProfile {
  TranslatorKind kind;
  ULONG infoKind;
  ULONG errorKind;
  bool resultIsSinkQuery;         // nothing failed: the IJTransMessage query's HRESULT, else S_OK
  bool statusCallbackOnImport;    // in bulk mode
  bool statusCallbackOnExport;
  bool exportReadsBeforeReport;   // export: options read before the file report
  const wchar_t* importProgress;  // bulk texts; null: none
  const wchar_t* importError;
  const wchar_t* exportProgress;
  const wchar_t* exportError;
  const char* dumpPath;
  bool hasExport;
  bool exportFailsOnEmptyReceive;  // a count of 0 or a null array fails the export
  bool exportChoosesPart;          // the chosen part alone unless bulk; else all parts
  enum ExportProgress { kNoExportProgress, kProgressBeforeWrite, kProgressAfterReceive } exportProgressAt;
};

const FlowProfile& ProfileOf(TranslatorKind kind);

// One conversion's translator object with the class's options record.
class TranslatorSession {
 public:
  virtual ~TranslatorSession() = default;
  virtual int SetStatusCallBack() = 0;  // registers OnTranslatorStatus; 0 when done
  virtual void ReadOptions(const wchar_t* optionFile) = 0;
  virtual void ApplyImportOptions() = 0;
  virtual void ApplyExportOptions() = 0;
  virtual void ReportImportOptions() = 0;
  virtual void ReportExportOptions() = 0;
  // Message 147 (true) or 217 before the read.
  virtual bool ImportIsSinglePart(bool isPart) = 0;
  // Export, after the part choice and before the dump gate.
  virtual void BeforeExportDump() = 0;
  virtual void GetMessageHandler() = 0;
  virtual int Read(const SPAIFile& file, bool isPart, int* count, QK_PART_t** parts) = 0;
  virtual int Write(int count, const QK_PART_t* parts, const SPAIFile& file) = 0;
};

// The session of a class, or null while its translator is not built.
std::unique_ptr<TranslatorSession> NewTranslatorSession(TranslatorKind kind);

// Elapsed time of a write as "%H : %M : %S" (whole days dropped).
void FormatElapsed(long long seconds, wchar_t* out, size_t size);

// Option dump gate of a class: writes the translator's options to path when
// the debug flag is set.
void DumpOptionsIfEnabled(TranslatorKind kind, const char* path);
