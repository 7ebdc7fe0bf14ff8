#include "SettingsAndPreferencesWizardDlg.h"

#include <io.h>
#include <initializer_list>
#include <objbase.h>
#include <oleauto.h>

#include "Dovetrail.h"
#include "ExtractionFolder.h"
#include "Folionet.h"
#include "PageServices.h"
#include "SettingsAndPrefCmdLineInfo.h"
#include "Wexley.h"
#include "WizardPages.h"
#include "WizardSequences.h"

namespace {

const UINT kNextLabelText = 130;
const UINT kNextLabelOnHomeText = 131;
const UINT kTitleText = 132;
const UINT kRunningBeforeSaveText = 133;
const UINT kRunningText = 138;
const UINT kResetDoneText = 144;
// The line the running-application check reports its failure with.
const int kRunningCheckLine = 724;
}  // namespace

namespace {
// Registered when the program loads.
const UINT g_helpFailureMessage = RegisterWindowMessageW(L"QuarlinOnLineHelpFailure");
}  // namespace

UINT HelpFailureMessage() { return g_helpFailureMessage; }

CSettingsAndPreferencesWizardDlg::CSettingsAndPreferencesWizardDlg() : Dialog(kTemplateId) {
  MapCommand(kNextId, &CSettingsAndPreferencesWizardDlg::OnNext);
  MapCommand(kBackId, &CSettingsAndPreferencesWizardDlg::OnBack);
  MapCommand(kHelpId, &CSettingsAndPreferencesWizardDlg::OnHelp);
}

CSettingsAndPreferencesWizardDlg::~CSettingsAndPreferencesWizardDlg() { DestroyPages(); }

void CSettingsAndPreferencesWizardDlg::DoDataExchange(classlib::DataExchange& exchange) {
  classlib::ExchangeControl(exchange, kNextId, m_nextButton);
  classlib::ExchangeControl(exchange, kBackId, m_backButton);
}

BOOL CSettingsAndPreferencesWizardDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The notice is handled, then the message goes on to the default
  // processing like every other.
  if (message == HelpFailureMessage() && message != 0) ReportHelpFailure(*this);
  // The focus is kept here, not by the dialog manager, whose saved focus
  // may be a control of a page hidden since.
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (TakesFocus(focus)) m_focusToRestore = focus;
      } else if (!HIWORD(wParam)) {
        PlaceFocus(m_focusToRestore);
      }
      *result = 0;
      return TRUE;
    case WM_SETFOCUS:
      PlaceFocus(m_focusToRestore);
      *result = 0;
      return TRUE;
    case WM_COMMAND: {
      // Enter on a page's focused button reaches the frame, the dialog the
      // keys are handled for: the command goes on to that page.
      const HWND control = reinterpret_cast<HWND>(lParam);
      const HWND page = control ? ::GetParent(control) : nullptr;
      if (page && page != GetSafeHwnd() && TakesFocus(control)) {
        ::SendMessageW(page, WM_COMMAND, wParam, lParam);
        *result = 0;
        return TRUE;
      }
      break;
    }
    default:
      break;
  }
  return Dialog::WindowProc(message, wParam, lParam, result);
}

bool CSettingsAndPreferencesWizardDlg::TakesFocus(HWND control) const {
  const HWND frame = GetSafeHwnd();
  if (!frame || !control || control == frame || !::IsChild(frame, control)) return false;
  // Every window from the control up to the frame shows and takes input.
  for (HWND window = control; window && window != frame; window = ::GetParent(window)) {
    const LONG style = ::GetWindowLongW(window, GWL_STYLE);
    if ((style & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE) return false;
  }
  return true;
}

HWND CSettingsAndPreferencesWizardDlg::FirstControlOfPage() const {
  classlib::Dialog* page = m_pageIndex >= 0 && m_pageIndex < kPageCount ? m_pages[m_pageIndex] : nullptr;
  const HWND pageWindow = page ? page->GetSafeHwnd() : nullptr;
  if (!pageWindow) return nullptr;
  const HWND first = ::GetNextDlgTabItem(pageWindow, nullptr, FALSE);
  if (!first || !(::SendMessageW(first, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) return first;
  // A group of radio buttons is entered at its chosen one.
  HWND radio = first;
  do {
    if (TakesFocus(radio) && ::SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) return radio;
    radio = ::GetNextDlgGroupItem(pageWindow, radio, FALSE);
  } while (radio && radio != first);
  return first;
}

void CSettingsAndPreferencesWizardDlg::PlaceFocus(HWND preferred) {
  const HWND frame = GetSafeHwnd();
  if (!frame) return;
  if (::GetActiveWindow() != frame) {
    // Taking the focus would activate the frame: it waits for the frame's
    // activation.
    if (TakesFocus(preferred)) m_focusToRestore = preferred;
    return;
  }
  const HWND focus = ::GetFocus();
  HWND target = nullptr;
  if (TakesFocus(preferred)) {
    target = preferred;
  } else if (TakesFocus(focus)) {
    target = focus;
  } else if (m_controlsEnabled) {
    for (HWND candidate : {FirstControlOfPage(), GetDlgItem(kNextId), ::GetNextDlgTabItem(frame, nullptr, FALSE)}) {
      if (TakesFocus(candidate)) {
        target = candidate;
        break;
      }
    }
  }
  m_focusToRestore = nullptr;
  if (!target) {
    if (focus != frame) ::SetFocus(frame);
  } else if (target != focus) {
    // As Tab moves it: the edit's text selected, the default button kept.
    ::SendMessageW(frame, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
  }
}

BOOL CSettingsAndPreferencesWizardDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  m_homePage.reset(new SettingsAndPreferencesHome(this));
  m_savePage.reset(new SaveSettings(this));
  m_applyPage.reset(new CopySettings(this));
  m_pages[kHomePage] = m_homePage.get();
  m_pages[kSavePage] = m_savePage.get();
  m_pages[kApplyPage] = m_applyPage.get();
  m_pageIndex = kHomePage;
  // The save and apply pages' windows start hidden.
  ShowPage(kHomePage, true);
  SetWizardTitle();
  UpdateWizardButtons();
  CenterWindow();
  if (GetSafeHwnd()) FolionetAttachWindow(GetSafeHwnd(), 0, 0);
  return TRUE;
}

void CSettingsAndPreferencesWizardDlg::SetWizardTitle() { SetWindowText(WizardText(kTitleText)); }

void CSettingsAndPreferencesWizardDlg::DestroyPages() {
  for (classlib::Dialog*& page : m_pages) page = nullptr;
  m_applyPage.reset();
  m_savePage.reset();
  m_homePage.reset();
}

void CSettingsAndPreferencesWizardDlg::ShowPage(int index, bool show) {
  if (index >= 0 && index < kPageCount && m_pages[index]) m_pages[index]->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CSettingsAndPreferencesWizardDlg::SaveCurrentPageData() {
  if (m_pageIndex >= 0 && m_pageIndex < kPageCount && m_pages[m_pageIndex]) m_pages[m_pageIndex]->UpdateData(TRUE);
}

void CSettingsAndPreferencesWizardDlg::OnNext() {
  switch (m_pageIndex) {
    case kHomePage: {
      SettingsAndPreferencesHome* home = m_homePage.get();
      if (!home) return;
      if (home->m_saveChoice.IsChecked()) {
        if (IsQZRunning() &&
            ShowWizardMessage(kRunningBeforeSaveText, MB_TASKMODAL | MB_ICONWARNING | MB_YESNO) == IDNO)
          return;
        SaveCurrentPageData();
        ShowPage(kHomePage, false);
        m_pageIndex = kSavePage;
        ShowPage(kSavePage, true);
        FocusShownPage();
      } else if (home->m_applyChoice.IsChecked()) {
        SaveCurrentPageData();
        ShowPage(kHomePage, false);
        m_pageIndex = kSavePage;
        ShowPage(kSavePage, false);
        m_pageIndex = kApplyPage;
        ShowPage(kApplyPage, true);
        FocusShownPage();
      } else if (home->m_resetChoice.IsChecked() || home->m_resetKeepLanguage.IsChecked()) {
        if (IsQZRunning()) {
          ReportApplicationRunning();
        } else {
          EnableWizardControls(FALSE);
          ResetToFactorySettings(home->m_resetKeepLanguage.IsChecked());
          ShowWizardMessage(kResetDoneText, MB_TASKMODAL | MB_OK);
          FinishWizard();
        }
      }
      UpdateWizardButtons();
      break;
    }
    case kSavePage:
      RunSaveFinish(*this);
      break;
    case kApplyPage:
      RunApplyFinish(*this);
      break;
    default:
      break;
  }
}

void CSettingsAndPreferencesWizardDlg::OnBack() {
  if (m_pageIndex == kSavePage) {
    SaveCurrentPageData();
    ShowPage(kSavePage, false);
    m_pageIndex = kHomePage;
  } else if (m_pageIndex == kApplyPage) {
    SaveCurrentPageData();
    ShowPage(kApplyPage, false);
    m_pageIndex = kSavePage;
    ShowPage(kSavePage, false);
    m_pageIndex = kHomePage;
  }
  ShowPage(m_pageIndex, true);
  // The frame passes the focus on to the page's first control.
  FocusShownPage();
  UpdateWizardButtons();
}

void CSettingsAndPreferencesWizardDlg::OnHelp() { ShowWizardHelp(*this); }

void CSettingsAndPreferencesWizardDlg::UpdateWizardButtons() {
  m_backButton.EnableWindow(m_pageIndex != kHomePage);
  if (m_pageIndex == kSavePage || m_pageIndex == kApplyPage) {
    m_nextButton.SetWindowText(WizardText(kNextLabelText));
    SaveSettings* save = m_savePage.get();
    if (m_pageIndex == kSavePage && save && !save->AnyOptionTicked()) m_nextButton.EnableWindow(FALSE);
    return;
  }
  SettingsAndPreferencesHome* home = m_homePage.get();
  const bool resetChosen = home && (home->m_resetChoice.IsChecked() || home->m_resetKeepLanguage.IsChecked());
  if (!resetChosen) m_nextButton.SetWindowText(WizardText(kNextLabelOnHomeText));
  if (!m_nextButton.IsWindowEnabled()) m_nextButton.EnableWindow(TRUE);
}

void CSettingsAndPreferencesWizardDlg::EnableWizardControls(BOOL enable) {
  if (!enable) {
    // The focus comes back there when the controls are enabled again.
    const HWND focus = ::GetFocus();
    if (TakesFocus(focus)) m_focusToRestore = focus;
  }
  m_controlsEnabled = enable != FALSE;
  if (m_pageIndex == kSavePage) {
    if (SaveSettings* save = m_savePage.get()) {
      for (classlib::Window* control : std::initializer_list<classlib::Window*>{
               &save->m_option1Box, &save->m_option3Box, &save->m_option4Box, &save->m_option2Box,
               &save->m_pathField, &save->m_browse})
        control->EnableWindow(enable);
    }
  }
  for (int id : {kNextId, kBackId, static_cast<int>(IDCANCEL), kHelpId}) {
    if (HWND button = GetDlgItem(id)) ::EnableWindow(button, enable);
  }
  // Disabled, the button that had the focus dropped it: the frame takes it
  // (or a control of the page that stays enabled keeps it). Enabled, it
  // goes back to the control that had it.
  const HWND restore = m_focusToRestore;
  PlaceFocus(enable ? restore : nullptr);
  if (!enable) m_focusToRestore = restore;
}

BOOL CSettingsAndPreferencesWizardDlg::IsQZRunning() {
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(L"Quarlin.Application", &clsid);
  if (FAILED(hr)) {
    HRerrEx(0, nullptr, hr, 0, __FILE__, kRunningCheckLine, "CSettingsAndPreferencesWizardDlg::IsQZRunning");
    return FALSE;
  }
  IUnknown* running = nullptr;
  GetActiveObject(clsid, nullptr, &running);
  if (!running) return FALSE;
  running->Release();
  return TRUE;
}

void CSettingsAndPreferencesWizardDlg::ReportApplicationRunning() {
  if (!WizardResources()) return;
  if (ShowWizardMessage(kRunningText, MB_TASKMODAL | MB_ICONERROR | MB_RETRYCANCEL) == IDRETRY) OnNext();
}

void CSettingsAndPreferencesWizardDlg::TakeOptions(const CSettingsAndPrefCmdLineInfo& info) {
  m_settingsFilePath = info.fileName.c_str();
  m_option1 = info.m_option1 ? 1 : 0;
  m_option2 = info.m_option2 ? 1 : 0;
  m_option3 = info.m_option3 ? 1 : 0;
  m_option4 = info.m_option4 ? 1 : 0;
}

int CSettingsAndPreferencesWizardDlg::ProcessCommandLine(CSettingsAndPrefCmdLineInfo& info) {
  if (info.m_apply) {
    TakeOptions(info);
    // An earlier unpack goes first, even when the archive is missing.
    RemoveEarlierUnpack(m_settingsFilePath);
    if (_waccess(m_settingsFilePath, 0) == 0) {
      GUserText unpacked;
      if (JTRVL_UnZip(m_settingsFilePath, unpacked) == 0 && unpacked.IsNotEmpty())
        JTRVL_CopySettingsAndPref(unpacked, m_option1, m_option3, m_option4, m_option2, 0);
    }
  } else if (info.m_save) {
    TakeOptions(info);
    JTRVL_SaveSettingAndPref(m_settingsFilePath, m_option1, m_option3, m_option4, m_option2);
  } else if (info.m_reset) {
    ResetToFactorySettings(false);
  }
  return 1;
}
