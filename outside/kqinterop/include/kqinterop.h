// kqinterop: the translators' document library.
//
// SPAIDocument names a foreign file and reads its header: for STEP
// (ISO 10303-21) the FILE_NAME entity's author, organisation and
// originating system; for IGES the Global section's author, organisation and
// native system. Other formats have no header fields (SPAI_E_NOT_SUPPORTED).
#pragma once

#include "kqxlatorbase.h"

#if defined(KQ_INTEROP_EXPORT)
#define KQIO_API __declspec(dllexport)
#else
#define KQIO_API __declspec(dllimport)
#endif

enum SPAIDocumentType {
  SPAIDocument_Unknown = 0,
  SPAIDocument_Step = 1,
  SPAIDocument_Iges = 2
};

class KQIO_API SPAIDocument {
 public:
  explicit SPAIDocument(const wchar_t* path);
  SPAIDocument(const SPAIDocument&) = delete;
  SPAIDocument& operator=(const SPAIDocument&) = delete;
  ~SPAIDocument();

  const wchar_t* GetPath() const;
  // Reads the file's header into `info` (cleared first). A file that cannot
  // be opened gives SPAI_E_NOT_FOUND and empty fields.
  SPAIResult GetHeaderInfo(SPAIDocumentHeaderInfo& info);
  // The format found by the last GetHeaderInfo.
  SPAIDocumentType GetType() const { return m_type; }

 private:
  SPAIFile m_file;
  SPAIDocumentType m_type;
};
