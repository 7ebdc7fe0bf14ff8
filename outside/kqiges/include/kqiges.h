// kqiges: the IGES translator library.
//
// KqIgesApi reads an IGES file (the fixed 80-column ASCII form of the
// format, whatever system wrote it) into kernel parts and writes kernel
// parts that it made back into an IGES file.
//
// Reading: every root entity (subordinate switch 00 independent or 02
// logically dependent, and every entity that no other entity references,
// whatever its switch) whose type makes a body and that the read switches
// admit becomes one part, with every entity it references, directly or
// through others:
//   type 186 (manifold solid)                      solid  IgLmk_ConvSolid
//   types 143, 144 (bounded, trimmed surface)      sheet  IgLmk_ConvTrimmedFaces
//   type 514 (shell)                               sheet  always
//   free surfaces (108, 114, 118, 120, 122, 128,
//     140, 190, 192, 194, 196, 198, 510)           sheet  IgLmk_ConvFreeSurfs
//   free curves (100, 102, 104, 106, 110, 112,
//     126, 130, 142)                               wire   IgLmk_ConvFreeCurves
//   type 116 (point)                               acorn  IgLmk_ConvFreePoints
// and a blanked root only with IgLmk_ConvBlankedEnt. Other roots make no
// part of their own: groups and other associativities (402) with
// IgLmk_ConvGroupEnt, subfigure definitions and instances (308, 408) with
// IgLmk_ConvSubfigEnt, annotations (202 to 230: dimensions, notes, labels,
// leaders) with IgLmk_ConvAnnotaion, every other type (definitions, matrices,
// types the library does not know, kept whole) always. What they reach
// beyond the parts, and the entities no root reaches, ride with the parts
// of their read as its shared data. What several parts of one read reach is
// one block of the kernel's shared data that their parts refer to, so it is
// stored once; a part still writes alone with all it reaches. Each part
// keeps the unit of its file (global parameters 14, 15 and 13). A root that
// a switch leaves out gives KQIGES_RESULT_warning (one that makes no part
// only when nothing carried reaches it, as a group does its members); a
// file that is not readable IGES gives
// KQIGES_RESULT_failed and makes no part, a file with no root that makes a
// body KQIGES_RESULT_no_entities, and one whose roots that make a body the
// read switches all leave out KQIGES_RESULT_all_left_out (no part).
//
// Writing: the parts' entities, each once, read by read in the order of
// their file and renumbered; with them the roots of their reads that make
// no part, each with all it reaches, unless it reaches a part that is not
// written (KQIGES_RESULT_warning). The coordinates are written as read, in
// the unit of their file, and the global section names that unit; a part
// read before units were kept is taken as in the unit of
// LmkIg_WriteUnit_Set. Parts in different units give KQIGES_RESULT_failed
// and no file. The global section takes the originating system (G5),
// receiving system (G12), author (G21) and organisation (G22) of
// SetHeaderInfo, the file name (G4), the time of writing (G18, G25); the
// start section is the text of SetStartSection. Lines end in LF when
// LmkIg_EOLcharLenForWrite is 1, in CR LF otherwise. Wire parts go out only
// with LmkIg_ConvFreeCurves, sheets only with LmkIg_ConvTrimmedFaces, acorns
// only with LmkIg_ConvFreePoints; a part left out, or one this library did
// not make, gives KQIGES_RESULT_warning, and nothing to write
// KQIGES_RESULT_failed. The parameters of a type the library does not know
// go out as read: a pointer among them names the entity it named only when
// the entities before that one all go out with it, as when a whole file is
// written back.
//
// The options are static members of KQIGES_Option and keep their values
// for the life of the process; each getter fills its out-parameters with
// the value in force. A switch of both directions (IgLmkIg_*) is on while
// the switches of both directions are.
//
// While a test switches the translators' journal on, every call is recorded
// there (KqJournal_*). A test can replace the result of the next calls
// (KQIGES_DEBUG_set_result), and, also in another process such as the
// server, make the next Read or Write throw: the per-user DEBUG value
// "KQIGES_DEBUG_THROW" (1: std::bad_alloc, other: another exception), taken
// when used.
#pragma once

#include "kqkernel.h"
#include "kqxlatorbase.h"

#if defined(KQ_IGES_EXPORT)
#define KQIGES_API __declspec(dllexport)
#else
#define KQIGES_API __declspec(dllimport)
#endif

// Result codes of Read and Write.
enum {
  KQIGES_RESULT_ok = 0,
  KQIGES_RESULT_warning = 1,              // some entities or parts were left out
  KQIGES_RESULT_failed = 2,               // not a readable IGES file, or nothing to write
  KQIGES_RESULT_cannot_open = 0x1000001,  // the file cannot be opened or created
  KQIGES_RESULT_no_entities = 0x1000003,  // the file holds no root that makes a body
  KQIGES_RESULT_bad_part = 0x1000004,     // a tag names no live part
  KQIGES_RESULT_all_left_out = 0x1000005, // every root that makes a body was left out by the read switches
  KQIGES_RESULT_ok_with_info = 0x1010001
};

// Progress handed to the status callback of a KQIGES_CallbackStr.
struct KQIGES_Status {
  int phase;  // 0 start, 1 end
  int done;   // parts made or written so far
  int total;  // parts in all, when known
};
typedef void (*KQIGES_StatusCallBack)(const KQIGES_Status* status, void* context);

// Callbacks of a translator object: a plain record. A zeroed head (the
// status callback, bytes 0 to 7) means no callback.
struct KQIGES_CallbackStr {
  KQIGES_StatusCallBack status;  // called at the start and end of Read and Write
  void* context;                 // handed to the callback
  KQIGES_CallbackStr() : status(nullptr), context(nullptr) {}
};

class KQIGES_API KqIgesApi : public KqTranslatorBase {
 public:
  KqIgesApi();
  explicit KqIgesApi(const KQIGES_CallbackStr& callbacks);
  ~KqIgesApi() override;

  // Header fields of the files this object writes, narrow (ANSI code page);
  // null gives "". 0.
  int SetHeaderInfo(const char* author, const char* organisation, const char* originatingSystem,
                    const char* receivingSystem);
  // Start section of the files this object writes; its lines end in LF or
  // CR LF, longer lines are wrapped at 72 columns. 0.
  int SetStartSection(const char* text);

  // One part per admitted root; the array is kernel memory (QK_MEMORY_free);
  // count and array are 0 and null on failure.
  int Read(const SPAIFile& file, int* count, QK_PART_t** parts);
  int Write(int count, const QK_PART_t* parts, const SPAIFile& file);

 private:
  KQIGES_CallbackStr m_callbacks;
  char* m_author;
  char* m_organisation;
  char* m_originatingSystem;
  char* m_receivingSystem;
  char* m_startSection;
};

// Value lists of the named options; kqiges_option_enum names their values.
enum KQIGES_EnumList {
  KQIGES_ENUM_ReadTrimCurvePref = 1,
  KQIGES_ENUM_OutputType,
  KQIGES_ENUM_WriteTrimCurvePref,
  KQIGES_ENUM_Write2DCurvePref,
  KQIGES_ENUM_ExportSheetType,
  KQIGES_ENUM_Units,
  KQIGES_ENUM_Date,
  KQIGES_ENUM_Flavor
};

class KQIGES_API KQIGES_Option {
 public:
  enum KQIGES_ReadTrimCurvePref { UnSpecified = 0, TwoDPreferred, ThreeDPreferred, BothEqually };
  enum KQIGES_OutputType { SolidAsSolid = 0, SolidAsFaces, SolidAsCurves };
  enum KQIGES_WriteTrimCurvePref {
    WriteBothAndNoPreference = 0,
    WriteBothAnd2DPreferred,
    WriteBothAnd3DPreferred,
    WriteOnly3D,
    WriteOnly2D,
    WriteBothAndBothEqlPref
  };
  enum KQIGES_Write2DCurvePref { Write2DOnlyForSplineSurface = 0, Write2DForAllSurface };
  enum ExportSheetType { ExportAs144 = 0, ExportAs143 };
  // The values are the unit flags of the global section (Unit15: the unit
  // named in field 15, not valid for writing).
  enum KQIGES_Units {
    UnitIN = 1,
    UnitMM,
    Unit15,
    UnitFT,
    UnitMI,
    UnitM,
    UnitKM,
    UnitMIL,
    UnitUM,
    UnitCM,
    UnitUIN
  };
  enum KQIGES_Date { Default = 0, WriteSixDigit, WriteEightDigit };
  enum KQIGES_Flavor { NoFlavor = 0, AutoCadFlavor, SolidworksFlavor, JamaFlavor };

  // Setters: 0 when taken, 1 when refused (the value is outside its list).
  // Reading (IGES to kernel).
  static int IgLmk_ConvFreeCurves_Set(bool value);
  static int IgLmk_ConvFreeSurfs_Set(bool value);
  static int IgLmk_ConvTrimmedFaces_Set(bool value);
  static int IgLmk_ConvSolid_Set(bool value);
  static int IgLmk_SewBody_Set(bool value);
  static int IgLmk_ConvBlankedEnt_Set(bool value);
  static int IgLmk_TransferAttrib_Set(bool value);
  static int IgLmk_HealBody_Set(bool value);
  static int IgLmk_ConvFreePoints_Set(bool value);
  static int IgLmk_SewTolerance_Set(double minimum, double maximum, double increment);
  // Writing (kernel to IGES).
  static int LmkIG_Flavor_Set(KQIGES_Flavor flavor);
  static int LmkIg_ConvSolid_Set(bool value, KQIGES_OutputType type);
  static int LmkIg_ConvTrimmedFaces_Set(bool value);
  static int LmkIg_ConvFreeCurves_Set(bool value);
  static int LmkIg_WriteAsSplines_Set(bool value);
  static int LmkIg_WriteCurvesAsSplines_Set(bool value);
  static int LmkIg_SplitAtAntiSeam_Set(bool value);
  static int LmkIg_TransferAttrib_Set(bool value);
  static int LmkIg_ConvFreePoints_Set(bool value);
  static int LmkIg_EOLcharLenForWrite_Set(int length);  // 0, 1 or 2
  // A unit word ("INCH" or "IN", "MM", "FT", "MI", "M", "KM", "MIL", "UM",
  // "CM", "UIN"; any case); another word is refused. It labels only parts
  // that carry no unit of their own.
  static int LmkIg_WriteUnit_Set(const char* unit);

  // Getters: each fills its out-parameters with the value in force; 0.
  static int IgLmk_ConvFreeSurfs_Get(bool& value);
  static int IgLmk_ConvSolid_Get(bool& value);
  static int IgLmk_HealBody_Get(bool& value);
  static int IgLmk_SewBody_Get(bool& value);
  static int IgLmk_SewTolerance_Get(double& minimum, double& maximum, double& increment);
  static int IgLmk_ConvBlankedEnt_Get(bool& value);
  static int IgLmk_ConvGroupEnt_Get(bool& value);
  static int IgLmk_ConvAnnotaion_Get(bool& value);
  static int IgLmk_ConvFreeText_Get(bool& value);
  static int IgLmk_ConvSubfigEnt_Get(bool& value);
  static int IgLmk_ConvTrimmedCrvPref_Get(KQIGES_ReadTrimCurvePref& value);
  static int IgLmk_ImportTopolAsTrim_Get(bool& value);
  static int IgLmk_RevertSewIfError_Get(bool& value);
  static int IgLmk_RemoveSliver_Get(bool& value);
  static int IgLmk_OverrideFaceColorWithBodyColor_Get(bool& value);
  static int IgLmk_FaceFaceHealing_Get(bool& value);
  static int IgLmk_MergeTopology_Get(bool& value);
  static int IgLmk_ConvFreePoints_Get(bool& value);
  static int IgLmk_ConvFreeCurves_Get(bool& value);
  static int IgLmk_ConvTrimmedFaces_Get(bool& value);
  static int IgLmk_TransferAttrib_Get(bool& value);
  static int LmkIg_ConvSolid_Get(bool& value, KQIGES_OutputType& type);
  static int LmkIg_ConvTrimmedCrvPref_Get(KQIGES_WriteTrimCurvePref& value);
  static int LmkIg_Write2DCurvePref_Get(KQIGES_Write2DCurvePref& value);
  static int LmkIg_WriteAsSplines_Get(bool& value);
  static int LmkIg_WriteCurvesAsSplines_Get(bool& value);
  static int LmkIg_ExportSheetType_Get(ExportSheetType& value);
  static int LmkIg_EOLcharLenForWrite_Get(int& length);
  // A copy the caller owns and frees with the run time's free().
  static int LmkIg_TempDirectory_Get(char*& text);
  static int LmkIg_WriteUnit_Get(KQIGES_Units& unit);
  static int LmkIg_SplitAtAntiSeam_Get(bool& value);
  static int LmkIg_WriteAsLmkIges_Get(bool& value);
  static int LmkIg_WriteSpunAsSpline_Get(bool& value);
  static int LmkIg_WriteSweepAsSpline_Get(bool& value);
  static int LmkIg_WriteOffsetAsSpline_Get(bool& value);
  static int LmkIg_ConvFreePoints_Get(bool& value);
  static int LmkIg_ConvTrimmedFaces_Get(bool& value);
  static int LmkIg_ConvFreeCurves_Get(bool& value);
  static int LmkIg_TransferAttrib_Get(bool& value);
  static int LmkIG_Flavor_Get(KQIGES_Flavor& flavor);
  // Both directions.
  static int IgLmkIg_TransferLayer_Get(bool& value);
  static int IgLmkIg_Flavor_Get(KQIGES_Flavor& flavor);
  static int IgLmkIg_ConvTrimmedFaces_Get(bool& value);
  static int IgLmkIg_TransferAttrib_Get(bool& value);
  static int IgLmkIg_ConvFreeCurves_Get(bool& value);
  static int IgLmkIg_ConvFreePoints_Get(bool& value);
};

extern "C" {
// Name of a value of a list ("UnitMM", "SolidAsFaces", ...), "unknown" for
// another list or value.
KQIGES_API const char* kqiges_option_enum(int list, int value);
// The next `count` calls of "Read" or "Write" do their work and then return
// `code` (count 0 clears).
KQIGES_API void KQIGES_DEBUG_set_result(const char* function, int code, int count);
// Every option back to its default.
KQIGES_API void KQIGES_DEBUG_reset_options(void);
}
