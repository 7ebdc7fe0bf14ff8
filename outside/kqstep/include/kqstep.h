// kqstep: the STEP translator library.
//
// KqStepApi reads an ISO 10303-21 file into kernel parts, one part per
// top-level shape representation that makes a body (one that only places
// others, as an assembly's does, makes none), and writes kernel parts that
// it made back into an ISO 10303-21 file whose header carries the texts of
// the header setters. What several shapes of a file reach goes into one
// block of the kernel's shared data that their parts refer to, so reading,
// the intermediate file and writing grow with the file, not with how much
// its shapes share; a part still writes alone, with everything its shape
// reaches. The data that makes no body (colours with their styles, layers,
// the placements of an assembly with its mapped items, product structure)
// goes into that block too and is written with the parts it refers to;
// what a write cannot carry whole because a part it needs is not written
// is left out. Presentation (styled items and what they reach, layers) is
// carried only while attribute transfer is on, each way
// (KQSTEP_SetStepToKqAttribTransfOpt, KQSTEP_SetKqToStepAttribTransfOpt),
// and context-dependent placements are written only while
// KQSTEP_SetWriteAssemAsContextDepShpRep is on. Whatever is left out gives
// KQSTEP_RESULT_warning and a message; a read whose shapes the read options
// all leave out makes no part and gives KQSTEP_RESULT_all_left_out. A UTF-8
// byte order mark may start a file, and a backslash in a string that opens
// no control directive is the character itself. A written file names a
// schema that holds what it carries: the automotive design schema (AP214)
// with KQSTEP_SetWriteAP214; without it the configuration-controlled design
// schema (first edition) unless the data holds presentation or other types
// that schema lacks, and AP214 then. Under AP214 the types of that first
// edition alone go out as the AP214 types that took their place, and every
// APPLICATION_PROTOCOL_DEFINITION names the schema of FILE_SCHEMA.
// The options are static members of KQSTEP_OPTION; they keep their values
// for the life of the process.
//
// While a test switches the translators' journal on, every call is recorded
// there (KqJournal_*). A test can replace the result of the next calls
// (KQSTEP_DEBUG_set_result), and, also in another process such as the
// server, make the next Read or Write throw: the per-user DEBUG value
// "KQSTEP_DEBUG_THROW" (1: std::bad_alloc, other: another exception), taken
// when used.
#pragma once

#include "kqkernel.h"
#include "kqxlatorbase.h"

#if defined(KQ_STEP_EXPORT)
#define KQSTEP_API __declspec(dllexport)
#else
#define KQSTEP_API __declspec(dllimport)
#endif

// Result codes of Read and Write.
enum {
  KQSTEP_RESULT_ok = 0,
  KQSTEP_RESULT_warning = 1,              // some parts or data were left out
  KQSTEP_RESULT_failed = 2,               // not a readable exchange structure; nothing written
  KQSTEP_RESULT_cannot_open = 0x1000001,  // the file cannot be opened or created
  KQSTEP_RESULT_no_shapes = 0x1000003,    // the file holds no shape representation
  KQSTEP_RESULT_bad_part = 0x1000004,     // a tag names no live part
  KQSTEP_RESULT_all_left_out = 0x1000005, // every shape of the file was left out by the read options
  KQSTEP_RESULT_partial_units = 0x1000011,
  KQSTEP_RESULT_partial_header = 0x1000012,
  KQSTEP_RESULT_ok_with_info = 0x1010001
};

// Progress record handed to the status callback.
struct KQSTEP_Status {
  int phase;   // 0 start, 1 end
  int done;    // parts made or written so far
  int total;   // parts in all, when known
};
typedef void (*KQSTEP_StatusCallBack)(KQSTEP_Status* status);

// Length unit of the written geometry.
enum StepWriteUnit { metres = 0, mms = 1, cms = 2, inches = 3, others = 4, unset = 5 };

class KQSTEP_API KqStepApi : public KqTranslatorBase {
 public:
  KqStepApi();
  ~KqStepApi() override;

  // 0 when registered (a null callback clears).
  int SetStatusCallBack(KQSTEP_StatusCallBack callback);
  // Makes one part per top-level shape representation; the array is kernel
  // memory (QK_MEMORY_free), count and array are 0 and null on failure.
  int Read(const SPAIFile& file, int* count, QK_PART_t** parts);
  int Write(int count, const QK_PART_t* parts, const SPAIFile& file);

 private:
  KQSTEP_StatusCallBack m_callback;
};

class KQSTEP_API KQSTEP_OPTION {
 public:
  // Read options.
  static bool KQSTEP_SetReadClassVISolids(bool value);
  static bool KQSTEP_SetReadClassVFacetedSolids(bool value);
  static bool KQSTEP_SetReadClassIVSurfaces(bool value);
  static bool KQSTEP_SetReadClassIIIWires(bool value);
  static bool KQSTEP_SetReadClassIIWires(bool value);
  static bool KQSTEP_SetReadClassIISurfaces(bool value);
  static bool KQSTEP_SetReadClassVIAsTrimStitch(bool value);
  static bool KQSTEP_SetProductDefBasedRead(bool value);
  static bool KQSTEP_SetSewFaces(bool value);
  static bool KQSTEP_SetIdAttribsTransferOption(bool value);
  static bool KQSTEP_SetHealBody(bool value);
  static bool KQSTEP_SetStepToKqAttribTransfOpt(bool value);
  // Write options.
  static bool KQSTEP_SetConvSolidToSolid(bool value);
  static bool KQSTEP_SetConvSolidToClassIVFaces(bool value);
  static bool KQSTEP_SetConvSolidToClassIIIWires(bool value);
  static bool KQSTEP_SetConvSolidToClassIIFaces(bool value);
  static bool KQSTEP_SetConvSolidToClassIIWires(bool value);
  static bool KQSTEP_SetConvTrimToClassIVFaces(bool value);
  static bool KQSTEP_SetConvWireToClassIIIWires(bool value);
  static bool KQSTEP_SetWriteAP214(bool value);
  static bool KQSTEP_SetWriteAssemAsContextDepShpRep(bool value);
  static bool KQSTEP_SetWriteUnit(StepWriteUnit unit);
  static bool KQSTEP_SetKqToStepAttribTransfOpt(bool value);
  static bool KQSTEP_SetKqToStepNameAttribTransfOpt(bool value);
  static bool KQSTEP_SetKqToStepStringsAreLocale(bool value);
  // Header texts of a written file, narrow (ANSI code page); null gives "".
  static bool KQSTEP_SetAuthorName(const char* text);
  static bool KQSTEP_SetOrganisationName(const char* text);
  static bool KQSTEP_SetProgramName(const char* text);
  static bool KQSTEP_SetTimeStamp(const char* text);
  static bool KQSTEP_SetFileDesc(const char* text);

  // Getters: each fills its out-parameter with the value in force.
  static bool KQSTEP_GetReadClassVISolids(bool& value);
  static bool KQSTEP_GetReadClassVFacetedSolids(bool& value);
  static bool KQSTEP_GetReadClassIVSurfaces(bool& value);
  static bool KQSTEP_GetReadClassIIIWires(bool& value);
  static bool KQSTEP_GetReadClassIIWires(bool& value);
  static bool KQSTEP_GetReadClassIISurfaces(bool& value);
  static bool KQSTEP_GetReadClassVIAsTrimStitch(bool& value);
  static bool KQSTEP_GetProductDefBasedRead(bool& value);
  static bool KQSTEP_GetSewFaces(bool& value);
  static bool KQSTEP_GetIdAttribsTransferOption(bool& value);
  static bool KQSTEP_GetProductId1stField(bool& value);
  static bool KQSTEP_GetSewWithRollBack(bool& value);
  static bool KQSTEP_GetOverrideFaceColorWithBodyColor(bool& value);
  static bool KQSTEP_GetHealBody(bool& value);
  static bool KQSTEP_GetMergeTopology(bool& value);
  static bool KQSTEP_GetFixFaFaInconsistency(bool& value);
  static bool KQSTEP_GetReadFreePoints(bool& value);
  static bool KQSTEP_GetInterpretAngleAsDegreeIfReqd(bool& value);
  static bool KQSTEP_GetConvSolidToSolid(bool& value);
  static bool KQSTEP_GetConvSolidToClassIVFaces(bool& value);
  static bool KQSTEP_GetConvSolidToClassIIIWires(bool& value);
  static bool KQSTEP_GetConvSolidToClassIIFaces(bool& value);
  static bool KQSTEP_GetConvSolidToClassIIWires(bool& value);
  static bool KQSTEP_GetConvTrimToClassIVFaces(bool& value);
  static bool KQSTEP_GetConvTrimToClassIIIWires(bool& value);
  static bool KQSTEP_GetConvTrimToClassIIFaces(bool& value);
  static bool KQSTEP_GetConvTrimToClassIIWires(bool& value);
  static bool KQSTEP_GetConvWireToClassIIIWires(bool& value);
  static bool KQSTEP_GetConvWireToClassIIWires(bool& value);
  static bool KQSTEP_GetWriteAP214(bool& value);
  static bool KQSTEP_GetWriteAssemAsContextDepShpRep(bool& value);
  static bool KQSTEP_GetWriteUnit(StepWriteUnit& unit);
  static bool KQSTEP_GetKqToStepNameAttribTransfOpt(bool& value);
  static bool KQSTEP_GetKqToStepToKqLayerAttribTransfOpt(bool& value);
  static bool KQSTEP_GetKqToStepToKqAttribTransfOpt(bool& value);
};

extern "C" {
// Name of a unit ("metres", "mms", ...), "unknown" for another value.
KQSTEP_API const char* kqstep_option_enum(int unit);
// The next `count` calls of "SetStatusCallBack", "Read" or "Write" do their
// work and then return `code` (count 0 clears).
KQSTEP_API void KQSTEP_DEBUG_set_result(const char* function, int code, int count);
// Every option back to its default, the header texts empty.
KQSTEP_API void KQSTEP_DEBUG_reset_options(void);
}
