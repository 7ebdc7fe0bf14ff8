// The wizard frame: a modal dialog (template 102) holding the three pages,
// one shown at a time, and the wizard's buttons Next/Finish (3), Back
// (57671), Cancel (2) and Help (57670). It holds what the Finish sequences
// and the silent actions share: the four option flags and the archive path.
#pragma once
#include <memory>

#include "GUserText.h"
#include "classlib/Dialog.h"

class CSettingsAndPrefCmdLineInfo;
class SettingsAndPreferencesHome;
class SaveSettings;
class CopySettings;

class CSettingsAndPreferencesWizardDlg : public classlib::Dialog {
 public:
  enum PageIndex { kHomePage = 0, kSavePage = 1, kApplyPage = 2, kPageCount = 3 };
  static const UINT kTemplateId = 102;
  static const int kNextId = 3;
  static const int kBackId = 57671;
  static const int kHelpId = 57670;

  CSettingsAndPreferencesWizardDlg();
  ~CSettingsAndPreferencesWizardDlg() override;

  // The one silent action of the command line (the first of c, s, d that
  // is set); always 1.
  int ProcessCommandLine(CSettingsAndPrefCmdLineInfo& info);

  // Button handlers.
  void OnNext();
  void OnBack();
  void OnHelp();

  // Back's state and the Next/Finish label and state for the current page.
  void UpdateWizardButtons();
  // The frame's buttons, and on the save page its controls, around a long
  // operation.
  void EnableWizardControls(BOOL enable);
  // The current page's data exchange in the saving direction.
  void SaveCurrentPageData();
  // Whether the CAD application is running (its active object is
  // registered).
  BOOL IsQZRunning();
  // Message 138 (Retry/Cancel); Retry runs OnNext again.
  void ReportApplicationRunning();
  // Ends the wizard as a completed run (IDOK).
  void FinishWizard() { OnOK(); }

  // The Finish sequences' steps (defined with the sequences, which only the
  // program links). 0 when the path of the current page may be used;
  // E_FAIL once the user has been told why not (or declined to overwrite).
  int ValidateSettingsPath();
  // Saves the current settings of the options to the dated back-up archive
  // beside the archive; true when it was written without a failed group.
  bool BackupCurrentSettings();
  // The closing message of a save (nonzero) or apply, then the wizard's
  // end; 0.
  int ReportCompletion(int isSave);

  int GetPageIndex() const { return m_pageIndex; }
  SettingsAndPreferencesHome* GetHomePage() const { return m_homePage.get(); }
  SaveSettings* GetSavePage() const { return m_savePage.get(); }
  CopySettings* GetApplyPage() const { return m_applyPage.get(); }
  classlib::Button& GetNextButton() { return m_nextButton; }
  classlib::Button& GetBackButton() { return m_backButton; }

  // Options 1 to 4 (0 or 1) and the archive that the current save or apply
  // works on.
  int m_option1 = 0;
  int m_option2 = 0;
  int m_option3 = 0;
  int m_option4 = 0;
  GUserText m_settingsFilePath;

 protected:
  void DoDataExchange(classlib::DataExchange& exchange) override;
  BOOL WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnInitDialog() override;

 private:
  void SetWizardTitle();
  void DestroyPages();
  void ShowPage(int index, bool show);
  void TakeOptions(const CSettingsAndPrefCmdLineInfo& info);

  // The keyboard focus stays on the frame or on a visible, enabled control
  // of it, never on one of a hidden page (the dialog manager's key search
  // never ends from there). A control that may take the focus.
  bool TakesFocus(HWND control) const;
  // The first control of the page shown: the chosen one of a radio group.
  HWND FirstControlOfPage() const;
  // Gives the focus to `preferred` when it may take it, else keeps a usable
  // focus, else the page's first control or a button of the frame; the
  // frame itself when no control may have it (the controls are disabled).
  void PlaceFocus(HWND preferred);
  // After a page was shown: its first control.
  void FocusShownPage() { PlaceFocus(FirstControlOfPage()); }

  classlib::Button m_nextButton;
  classlib::Button m_backButton;
  int m_pageIndex = kHomePage;
  classlib::Dialog* m_pages[kPageCount] = {};
  std::unique_ptr<SettingsAndPreferencesHome> m_homePage;
  std::unique_ptr<SaveSettings> m_savePage;
  std::unique_ptr<CopySettings> m_applyPage;
  // Where the focus goes back to when the frame is activated or its
  // controls are enabled again.
  HWND m_focusToRestore = nullptr;
  bool m_controlsEnabled = true;
};

// The registered window message of the online help's failure notice.
UINT HelpFailureMessage();
