// kqcatiav4: the CATIA V4 translator library.
//
// The model format is closed, so this library reads and writes a marked
// container of its own, and nothing else: a real CATIA V4 model, or any
// other file, gives KQCATIA_RESULT_failed.
//
// Container layout (bytes; every line ends in LF, a number is decimal
// without sign or leading zeros):
//   KQCATIA-MODEL 1                  the mark, the first line
//   field <name> <value>             header fields, before any block or part:
//                                    name of 1-32 letters, digits or '_',
//                                    value the rest of the line (at most 4096
//                                    bytes, no CR); the writer gives author,
//                                    model (the model name) and version
//                                    (4.<minor version>)
//   shared <n>                       a block of shared data: the next n bytes,
//   <n bytes>                        then LF
//   part <kind> <layer> <flags> <blocks> <n>
//   <n bytes>                        a part: its payload, the next n bytes,
//                                    then LF
//   end                              the last line; nothing follows
// where <kind> is SOLIDE or VOLUME (a solid), FACE (a sheet), WIRE, POINT
// (an acorn) or BODY (any other body); <layer> 0 to 9999; <flags> "-" or
// one or more of h (no-show) and p (no-pick); <blocks> "-" or the numbers of
// the shared blocks the part refers to, counted from 0 in file order,
// separated by ',' (only blocks before the part). A container holds at most
// 100000 parts and blocks and 256 MiB.
//
// Reading makes one kernel part per part of the container (its body type
// from the kind, its payload and its shared blocks as stored), leaving out
// the parts that CatLmk_DontReadNoShows, CatLmk_DontReadNoPicks and the
// element filter exclude (KQCATIA_RESULT_warning). Writing stores every
// part given with its body type, payload and shared blocks, each block
// once; solids as SOLIDE with LmkCat_WriteSolidAsSOLIDE, else as VOLUME;
// the fields author, model and version from LmkCat_SaveAuthor,
// LmkCat_SaveModelName and LmkCat_SaveMinorVersion. A model the reader
// would refuse (more than 100000 parts and blocks, or past 256 MiB) is not
// written: KQCATIA_RESULT_failed.
//
// The options are static members of KQCATIA_Option and keep their values
// for the life of the process; each getter fills its out-parameter with the
// value in force. A switch of both directions (CatLmkCat_*) is on while the
// switches of both directions are.
//
// Journal and tests' switches as in the other translators: KqJournal_*,
// KQCATIA_DEBUG_set_result, the per-user DEBUG value "KQCATIA_DEBUG_THROW".
#pragma once

#include <string>

#include "kqkernel.h"
#include "kqxlatorbase.h"

#if defined(KQ_CATIA_EXPORT)
#define KQCATIA_API __declspec(dllexport)
#else
#define KQCATIA_API __declspec(dllimport)
#endif

// Result codes of Read and Write.
enum {
  KQCATIA_RESULT_ok = 0,
  KQCATIA_RESULT_warning = 1,              // some parts were left out
  KQCATIA_RESULT_failed = 2,               // not a container of this library, or nothing it can write
  KQCATIA_RESULT_cannot_open = 0x1000001,  // the file cannot be opened or created
  KQCATIA_RESULT_bad_part = 0x1000004,     // a tag names no live part
  KQCATIA_RESULT_ok_with_info = 0x1010001
};

struct KQCATIA_Status {
  int phase;  // 0 start, 1 end
  int done;   // parts made or written so far
  int total;  // parts in all, when known
};
typedef void (*KQCATIA_StatusCallBack)(const KQCATIA_Status* status, void* context);
typedef void (*KQCATIA_MessageCallBack)(const char* text, void* context);

// Callbacks of a translator object: a plain record. A zeroed head (the two
// callbacks, bytes 0 to 15) means no callback.
struct KQCATIA_CallbackStr {
  KQCATIA_StatusCallBack status;    // at the start and end of Read and Write
  KQCATIA_MessageCallBack message;  // with each text posted to the message handler
  void* context;                    // handed to both
  KQCATIA_CallbackStr() : status(nullptr), message(nullptr), context(nullptr) {}
};

// Element types of the element filter (a mask).
enum {
  KQCATIA_ELM_solid = 1,
  KQCATIA_ELM_face = 2,
  KQCATIA_ELM_wire = 4,
  KQCATIA_ELM_point = 8,
  KQCATIA_ELM_body = 16
};
// Layer filters of the element filter.
enum {
  KQCATIA_LAYER_all = 0,     // no layer filter
  KQCATIA_LAYER_inside = 1,  // read only the layers first to last
  KQCATIA_LAYER_outside = 2  // leave out the layers first to last
};

// The element filter: what reading leaves out. A part is read when its
// element type is not in the mask, its layer passes the layer filter, and
// its number (1 for the first part of the container) is in the range:
// from rangeFirst (0: the first), up to rangeLast (0: the last), every
// rangeStep-th (0 counts as 1).
class KQCATIA_API KQCATIA_ElmFilterStr {
 public:
  KQCATIA_ElmFilterStr(int elementTypes, int layerFilter, int layerFirst, int layerLast, int rangeStep,
                       int rangeFirst, int rangeLast);

  bool Admits(int elementType, int layer, int number) const;
  // Renders the filter as lines, each ending in "\n", into `lines` (added
  // after what it holds).
  void PrintMe(SPAXStringArray& lines) const;

  int elementTypes;
  int layerFilter;
  int layerFirst;
  int layerLast;
  int rangeStep;
  int rangeFirst;
  int rangeLast;
};

class KQCATIA_API KqCatiaApi : public KqTranslatorBase {
 public:
  KqCatiaApi();
  explicit KqCatiaApi(const KQCATIA_CallbackStr& callbacks);
  ~KqCatiaApi() override;

  // One part per part of the container read; the array is kernel memory
  // (QK_MEMORY_free); count and array are 0 and null on failure.
  int Read(const SPAIFile& file, int* count, QK_PART_t** parts);
  int Write(int count, const QK_PART_t* parts, const SPAIFile& file);

 private:
  void Post(const std::string& text);
  void Status(int phase, int done, int total);

  KQCATIA_CallbackStr m_callbacks;
};

class KQCATIA_API KQCATIA_Option {
 public:
  // Setters: 0.
  static int CatLmk_SewSheets_Set(bool value);
  static int CatLmk_TransferAttrib_Set(bool value);
  static int CatLmk_HealBody_Set(bool value);
  static int LmkCat_TransferAttrib_Set(bool value);
  static int LmkCat_WriteSolidAsSOLIDE_Set(bool value);
  static int CatLmk_ElmFilter_Set(const KQCATIA_ElmFilterStr& filter);

  // Getters: each fills its out-parameter with the value in force; 0.
  static int CatLmk_ElmFilter_Get(KQCATIA_ElmFilterStr& filter);
  static int CatLmk_HealBody_Get(bool& value);
  static int CatLmk_CheckBody_Get(bool& value);
  static int CatLmk_Regenerate3DCurves_Get(bool& value);
  static int CatLmk_SewSheets_Get(bool& value);
  static int CatLmk_ClubAllWires_Get(bool& value);
  static int CatLmk_ClubAllSheets_Get(bool& value);
  static int CatLmk_UseTrimRoute_Get(bool& value);
  static int CatLmk_Use3DCurves_Get(bool& value);
  static int CatLmk_OverrideFaceColorWithBodyColor_Get(bool& value);
  static int CatLmk_DontReadNoShows_Get(bool& value);
  static int CatLmk_DontReadNoPicks_Get(bool& value);
  static int CatLmk_Revert_Sew_IfError_Get(bool& value);
  static int CatLmk_Translate_Workplanes_Get(bool& value);
  static int CatLmk_FixFaFaInconsistency_Get(bool& value);
  static int CatLmk_Ditto_As_Assemblies_Get(bool& value);
  static int CatLmk_MergeTopology_Get(bool& value);
  static int CatLmk_TransferAttrib_Get(bool& value);
  // Copies the caller owns and frees with the run time's free().
  static int LmkCat_SaveAuthor_Get(char*& text);
  static int LmkCat_SaveModelName_Get(char*& text);
  static int LmkCat_SaveMinorVersion_Get(int& value);
  static int LmkCat_SolidToFaces_Get(bool& value);
  static int LmkCat_SolidToWire_Get(bool& value);
  static int LmkCat_WriteSolidAsSOLIDE_Get(bool& value);
  static int LmkCat_ModelDimension_Get(double& value);
  static int LmkCat_WriteEdge3DCurves_Get(bool& value);
  static int LmkCat_TransferAttrib_Get(bool& value);
  // Both directions.
  static int CatLmkCat_TransferLayer_Get(bool& value);
  static int CatLmkCat_TransferAttrib_Get(bool& value);
  static int CatLmkCat_UseAnalyticSurfDef_Get(bool& value);
};

extern "C" {
// The next `count` calls of "Read" or "Write" do their work and then return
// `code` (count 0 clears).
KQCATIA_API void KQCATIA_DEBUG_set_result(const char* function, int code, int count);
// Every option back to its default.
KQCATIA_API void KQCATIA_DEBUG_reset_options(void);
}
