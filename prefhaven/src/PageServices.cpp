#include "PageServices.h"

#include <stdlib.h>

#include "Dovetrail.h"
#include "Folionet.h"
#include "GUserFileName.h"
#include "PresetSettingsFile.h"
#include "SettingsAndPreferencesWizardDlg.h"
#include "Wexley.h"
#include "WizardPages.h"
#include "classlib/Application.h"

namespace {

const UINT kTitleText = 132;
const UINT kMissingText = 142;
const UINT kDialogTitleText = 140;
const UINT kFilterText = 141;
const wchar_t kDefaultName[] = L"QuarlinSettingsAndPreferences.qzpref";
const wchar_t kArchiveExtension[] = L".qzpref";
const int kPathUnits = 260;
// Hide read-only, no change of folder, path and file must exist, explorer
// style, long names.
const DWORD kOpenDialogFlags = 0x28180C;

}  // namespace

WaitCursor::WaitCursor() : app_(classlib::Application::Current()) {
  if (app_) app_->BeginWaitCursor();
}

WaitCursor::~WaitCursor() { End(); }

void WaitCursor::End() {
  if (app_) app_->EndWaitCursor();
  app_ = nullptr;
}

HINSTANCE WizardResources() {
  classlib::Application* app = classlib::Application::Current();
  return app ? app->GetResourceHandle() : nullptr;
}

GUserText WizardText(UINT id) {
  GUserText text;
  text.LoadStringResource(WizardResources(), id);
  return text;
}

int ShowWizardMessage(UINT textId, UINT style) {
  const HWND active = GetActiveWindow();
  const int answer = MessageBoxW(nullptr, WizardText(textId), WizardText(kTitleText), style);
  // When a box without owner closes, the window that was active before may
  // still be disabled by it and is not activated again: no window would
  // take the keys. It gets them back unless another program is in front.
  if (active && IsWindow(active) && IsWindowVisible(active) && IsWindowEnabled(active) && GetActiveWindow() != active) {
    DWORD frontProcess = 0;
    const HWND front = GetForegroundWindow();
    if (front) GetWindowThreadProcessId(front, &frontProcess);
    if (!front || frontProcess == GetCurrentProcessId()) SetForegroundWindow(active);
  }
  return answer;
}

GUserText InitialPagePath() {
  GUserText path;
  GetPresetSettingsFile(path);
  if (path.IsEmpty()) {
    wchar_t stored[kPathUnits] = {};
    JTRVL_GetCommonPrefValueForCustAndPrefFile(L"CustomizationAndPrefFile", stored, 1);
    stored[kPathUnits - 1] = L'\0';
    path = stored;
  }
  if (path.IsEmpty()) {
    wchar_t* folder = nullptr;
    if (const wchar_t* documents = JGetMyDocumentsPath(&folder)) {
      path = documents;
      AppendBackslash(path);
      GUserText name;
      GetDefaultSettingsFileName(name);
      path += name;
    }
  }
  return path;
}

void GetDefaultSettingsFileName(GUserText& name) {
  GUserText& cached = DefaultSettingsFileNameCache();
  if (cached.IsEmpty()) {
    cached = kDefaultName;
    if (JIsOEMPresent()) {
      if (const wchar_t* oemName = JGetOEMApplicationName()) {
        GUserText compact(oemName);
        compact.Replace(L" ", L"");
        cached.Replace(L"Quarlin", compact);
      }
    }
  }
  name = cached;
}

int AppendBackslash(GUserText& text) {
  if (text.IsNotEmpty() && text.ReverseFind(L'\\') == text.GetNumChars() - 1) return 0;
  text += L"\\";
  return 1;
}

HRESULT CheckSettingsPath(GUserText& path) {
  if (GUserFileName(path).Extension(1).IsNotEmpty()) return S_OK;
  GUserText name;
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
    AppendBackslash(path);
    GetDefaultSettingsFileName(name);
    path += name;
    return S_OK;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    ShowWizardMessage(kMissingText, MB_TOPMOST | MB_ICONERROR);
    return E_FAIL;
  }
  const wchar_t* text = path;
  if (text[0] == L'\\' && text[1] == L'\\') {
    AppendBackslash(path);
    GetDefaultSettingsFileName(name);
    path += name;
  }
  return S_OK;
}

void ScaleControlForDpi(classlib::Dialog& page, int controlId) {
  HWND control = page.GetDlgItem(controlId);
  QZDPIHelper* dpi = QZGetDPIHelper();
  if (!control || !dpi) return;
  RECT rect;
  if (!GetWindowRect(control, &rect)) return;
  MapWindowPoints(nullptr, page.GetSafeHwnd(), reinterpret_cast<POINT*>(&rect), 2);
  const int height = dpi->ScalePixels(rect.bottom - rect.top);
  const int width = dpi->ScalePixels(rect.right - rect.left);
  SetWindowPos(control, nullptr, rect.left, rect.top, width, height, SWP_NOZORDER);
}

void BrowseForSaveFile(SaveSettings& page, GUserText& chosen) {
  WaitCursor wait;
  const GUserText title = WizardText(kDialogTitleText);
  const GUserText filter = WizardText(kFilterText);
  GUserText current(page.m_pathField.GetWindowText().c_str());
  if (current.IsNotEmpty() && CheckSettingsPath(current) == E_FAIL) return;
  int value7 = 0;
  INT64 value11 = 0;
  BSTR result = nullptr;
  const int bidmOff = JTRVL_IsBiDMModeOn() == 0 ? 1 : 0;
  const int answer = FolionetSaveFileDialog(page.GetSafeHwnd(), 0, 0, 0, 0, title.CastToBSTR(), &value7,
                                            current.CastToBSTR(), filter.CastToBSTR(), 0, &value11, &result, 1, 0,
                                            0, 0, bidmOff, 13, 0, 0);
  if (answer == 0 && result) chosen = result;
  if (result) SysFreeString(result);
}

int BrowseForSettingsFile(CopySettings& page, GUserText& chosen) {
  wchar_t result[kFolionetOpenPathUnits] = {};
  wchar_t titleLine[kPathUnits] = {};
  lstrcpynW(titleLine, WizardText(kDialogTitleText), kPathUnits);
  titleLine[wcscspn(titleLine, L"\r\n")] = L'\0';
  const GUserText filter = WizardText(kFilterText);

  GUserText current(page.m_pathField.GetWindowText().c_str());
  if (current.IsNotEmpty() && CheckSettingsPath(current) == E_FAIL) return E_FAIL;

  // The dialog starts in the path's drive and folder; one too long for the
  // buffers gives no initial folder.
  wchar_t drive[kPathUnits] = {};
  wchar_t folder[kPathUnits] = {};
  wchar_t initialFolder[kPathUnits] = {};
  if (_wsplitpath_s(current, drive, kPathUnits, folder, kPathUnits, nullptr, 0, nullptr, 0) != 0 ||
      _wmakepath_s(initialFolder, kPathUnits, drive, folder, nullptr, nullptr) != 0)
    initialFolder[0] = L'\0';

  FolionetFileDialogParams params{};
  params.owner = page.GetSafeHwnd();
  params.flags = kOpenDialogFlags;
  params.title = titleLine;
  params.filter = filter;
  params.fileName = chosen;
  params.initialFolder = initialFolder;
  params.value208 = 0;
  params.value212 = -1;
  const int answer = FolionetOpenFileDialog(&params, result, 0);
  if (answer == 0) {
    result[kFolionetOpenPathUnits - 1] = L'\0';
    chosen = result;
  }
  if (chosen.IsEmpty() || GUserFileName(chosen).Extension(1).IsEqualNoCase(GUserText(kArchiveExtension))) {
    if (CSettingsAndPreferencesWizardDlg* frame = page.GetFrame()) frame->GetNextButton().EnableWindow(TRUE);
  }
  return answer;
}
