// Exports of the product's settings library (Dovetrail.dll). The library and
// its callers include this header; Tallowen binds four of the functions by
// name at run time through the pointer types below.
#pragma once
#include <windows.h>

#include "GUserFileName.h"
#include "GUserText.h"
#include "PropertyDescriptionMap.h"

#if defined(QZ_DOVETRAIL_EXPORT)
#define DOVETRAIL_API __declspec(dllexport)
#else
#define DOVETRAIL_API __declspec(dllimport)
#endif

// The wizard's stored choices of one page, exchanged in both directions.
struct SettingsAndPrefOptions {
  int page;       // 0 save page, 1 apply page
  int option1;
  int option2;
  int option3;
  int option4;
  int backup;     // always 0 for the save page
  int direction;  // 1: the library fills option1..backup; 0: it stores them
};
static_assert(sizeof(SettingsAndPrefOptions) == 28, "seven ints");

// Error flags of the last save or apply: one bit per option group.
enum : int {
  kSettingsGroup1Failed = 1,
  kSettingsGroup2Failed = 2,
  kSettingsGroup3Failed = 4,
  kSettingsGroup4Failed = 8,
};

extern "C" {

// Property-seed type text (case and surrounding blanks ignored) to VARTYPE:
// "Text"/"String" VT_LPWSTR, "Integer"/"Number" VT_I4, "Double"/"Real" VT_R8,
// "Date" VT_FILETIME, "Boolean"/"Yes or No" VT_BOOL, anything else VT_LPWSTR.
DOVETRAIL_API VARTYPE JTRVL_GetVarTypeFromPropseedType(GUserText type);
// Schema type name ("Int32", "Double", "DateTime", "Boolean", "String", ...)
// to its PropertyTypeEnum number, stored in *type (kPropertyTypeOther for an
// unknown name). S_OK for a known name, S_FALSE otherwise, E_POINTER.
DOVETRAIL_API HRESULT JTRVL_GetPropDefPropTypeEnum(const GUserText& name, int* type);
// 1 when the current user's value "LocalPropSEEDPath" or "SharedPropSEEDPath"
// under the product's Global key names an existing property-seed file, else 0.
DOVETRAIL_API int JTRVL_CheckLocalOrSharedPropSEEDPath();
// Nonzero when both maps hold the same labels with the same type for each
// label; 0 when they differ (or a map is missing). Property ids and canonical
// names are not compared. Reads both maps and keeps nothing.
DOVETRAIL_API int JTRVL_CompareWindowsRegPropsWithPropDescFileProps(const PropertyDescriptionMap* registered,
                                                                     const PropertyDescriptionMap* generated);

// Settings archives (a relative path is taken from the current folder). The
// four option groups arrive in the order 1, 3, 4, 2.
// Save: 0 when the archive is written (groups that failed are in the flags).
DOVETRAIL_API int JTRVL_SaveSettingAndPref(GUserText archive, int option1, int option3, int option4, int option2);
// Unpacks the archive into the folder beside it named like the archive
// without its extension; folder receives that folder. 0 when unpacked; a
// damaged archive or an entry that would leave the folder fails, and the
// folder is then removed again.
DOVETRAIL_API int JTRVL_UnZip(GUserText archive, GUserText& folder);
// Applies an unpacked folder. 0 when applied (groups that failed are in the
// flags); nonzero when the folder holds no unpacked settings.
DOVETRAIL_API int JTRVL_CopySettingsAndPref(GUserText folder, int option1, int option3, int option4, int option2,
                                            int factory);
DOVETRAIL_API int JTRVL_GetFlagsForCaptureDeploySettingsError();

// Removes the folder with its contents; links inside are removed, never
// followed. An empty, relative or root path is refused. 0 when removed.
DOVETRAIL_API int JTRVL_DeleteFolderOnDisk(const GUserFileName& folder, int withContents, int reserved1,
                                           int reserved2);
// Removes the product's per-user registry tree (the version root).
DOVETRAIL_API int JTRVL_DeleteQuarlinCurrentUserRegistry();

// The last archive's path, per user ("CustomizationAndPrefFile" under the
// Global key when global is 1). buffer holds 260 characters.
DOVETRAIL_API int JTRVL_GetCommonPrefValueForCustAndPrefFile(const wchar_t* name, wchar_t* buffer, int global);
DOVETRAIL_API int JTRVL_SetCommonPrefValueForCustAndPrefFile(const wchar_t* name, const wchar_t* path);
DOVETRAIL_API void JTRVL_GetSetSettingsAndPrefOptions(SettingsAndPrefOptions* options);

DOVETRAIL_API void JSetBusyState(int busy);
DOVETRAIL_API int JTRVL_IsBiDMModeOn();

// A message box owned by owner, titled with string titleId of resources,
// telling that the online help of application could not be shown.
DOVETRAIL_API int JTRVL_ShowOnlineHelpFailureDlg(HWND owner, HMODULE resources, UINT titleId, GUserText application,
                                                 int flags);

}  // extern "C"

// Pointer types of the functions that Tallowen binds by name.
typedef VARTYPE (*JTRVL_GetVarTypeFromPropseedType_t)(GUserText type);
typedef HRESULT (*JTRVL_GetPropDefPropTypeEnum_t)(const GUserText& name, int* type);
typedef int (*JTRVL_CheckLocalOrSharedPropSEEDPath_t)();
typedef int (*JTRVL_CompareWindowsRegPropsWithPropDescFileProps_t)(const PropertyDescriptionMap* registered,
                                                                   const PropertyDescriptionMap* generated);
