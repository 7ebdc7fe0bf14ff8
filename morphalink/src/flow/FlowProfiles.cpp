// The per-class data of the conversion flow.
#include "FlowProfiles.h"

#include <cwchar>

#include "ClientMessages.h"

namespace {

const FlowProfile kProfiles[] = {
    {TranslatorKind::Catia, kMsgKindCatiaIgesInfo, kMsgKindCatiaIgesError, false, false, false, false,
     L"Converting Catia file", L"Error converting Catia file", L"Converting to CATIA file.",
     L"Error converting to Catia file", "c:\\temp\\CatiaOptions.txt", true, true, false,
     FlowProfile::kProgressAfterReceive},
    {TranslatorKind::Iges, kMsgKindCatiaIgesInfo, kMsgKindCatiaIgesError, false, false, false, true,
     L"Converting IGES file", L"Error converting IGES file", L"Converting to IGES file.",
     L"Error converting to IGES file", "c:\\temp\\IgesOptions.txt", true, false, true,
     FlowProfile::kProgressBeforeWrite},
    {TranslatorKind::ProE, kMsgKindStepProEInfo, kMsgKindStepProEError, false, true, false, false,
     L"Converting PROE file", L"Error converting PROE file", nullptr, nullptr, "c:\\temp\\ProEOptions.txt",
     false, false, false, FlowProfile::kNoExportProgress},
    {TranslatorKind::Step, kMsgKindStepProEInfo, kMsgKindStepProEError, true, true, true, false,
     L"Converting STEP file", L"Error converting STEP file", nullptr, L"Error converting to STEP file",
     "c:\\temp\\StepOptions.txt", true, true, true, FlowProfile::kNoExportProgress},
};

}  // namespace

const FlowProfile& ProfileOf(TranslatorKind kind) {
  for (const FlowProfile& p : kProfiles)
    if (p.kind == kind) return p;
  return kProfiles[3];
}

void FormatElapsed(long long seconds, wchar_t* out, size_t size) {
  if (seconds < 0) seconds = 0;
  long long inDay = seconds % 86400;
  swprintf(out, size, L"%02d : %02d : %02d", int(inDay / 3600), int(inDay / 60 % 60), int(inDay % 60));
}
