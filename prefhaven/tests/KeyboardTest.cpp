// The wizard used by keyboard alone, in a process of its own: the focus
// follows the page that is shown, no key reaches a control of a hidden page
// or stops the wizard answering, a Finish that did nothing gives the keys
// back; and each page's access keys, read from the locale library's
// templates and texts, are distinct.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "WizardKit.h"

namespace {

namespace win = qztest::win;
using namespace prefhaventest;
using qztest::ProductUserState;

// A window of the wizard that keys may act on: the frame itself or a
// visible, enabled control of it (never one of a hidden page).
bool UsableFocus(const Wizard& wizard, HWND focus) {
  if (focus == wizard.frame()) return true;
  return focus && IsChild(wizard.frame(), focus) && IsWindowVisible(focus) && IsWindowEnabled(focus);
}

class Keyboard : public ::testing::Test {
 protected:
  // The page reached from the home page by its access key and Enter.
  static bool GoTo(Wizard& wizard, int page) {
    const WORD key = page == kSavePage ? 'S' : 'A';
    const int radio = page == kSavePage ? kSaveChoice : kApplyChoice;
    return wizard.Press(key, true) && win::WaitUntil([&]() { return wizard.IsChecked(kHomePage, radio); }, 5000) &&
           wizard.Press(VK_RETURN) && wizard.WaitForPage(page);
  }
  // Where the focus is, for failure messages.
  static std::string FocusText(const Wizard& wizard) {
    HWND focus = wizard.Focus();
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    GetGUIThreadInfo(GetWindowThreadProcessId(wizard.frame(), nullptr), &info);
    if (!focus)
      return std::string("no focus, ") + (info.hwndActive == wizard.frame() ? "frame active" : "frame not active") +
             (GetForegroundWindow() == wizard.frame() ? ", in front" : "");
    if (focus == wizard.frame()) return "the frame";
    return "control " + std::to_string(GetDlgCtrlID(focus)) + " of page " + std::to_string(wizard.PageOf(focus)) +
           (IsWindowVisible(focus) ? "" : " (hidden)") + (IsWindowEnabled(focus) ? "" : " (disabled)");
  }

  ProductUserState state_;
  Installation install_;
  qztest::ScratchDir work_{L"keys"};
};

TEST_F(Keyboard, KeysOnTheSaveAndApplyPagesNeverReachTheHiddenHomePage) {
  struct Key {
    WORD vk;
    bool alt;
    const char* name;
  } keys[] = {{'Z', false, "z"},    {'Z', true, "Alt+Z"}, {VK_TAB, false, "Tab"},
              {'S', true, "Alt+S"}, {'K', true, "Alt+K"}, {'A', true, "Alt+A"}};
  for (int page : {kSavePage, kApplyPage}) {
    Wizard wizard(install_);
    ASSERT_TRUE(wizard.Opened());
    ASSERT_TRUE(GoTo(wizard, page)) << page;
    const int chosen = page == kSavePage ? kSaveChoice : kApplyChoice;
    EXPECT_TRUE(UsableFocus(wizard, wizard.Focus())) << page << ": " << FocusText(wizard);
    EXPECT_EQ(page, wizard.PageOf(wizard.Focus())) << "the focus goes to the page shown: " << FocusText(wizard);
    for (const Key& key : keys) {
      ASSERT_TRUE(wizard.Press(key.vk, key.alt)) << key.name;
      ASSERT_TRUE(wizard.Responds(1000)) << page << ": the wizard stopped answering after " << key.name;
      EXPECT_EQ(page, wizard.ShownPage()) << key.name;
      EXPECT_TRUE(UsableFocus(wizard, wizard.Focus())) << page << " after " << key.name << ": " << FocusText(wizard);
      EXPECT_NE(kHomePage, wizard.PageOf(wizard.Focus())) << page << " after " << key.name;
      for (int radio : {kSaveChoice, kApplyChoice, kResetChoice, kResetKeepLanguage})
        EXPECT_EQ(radio == chosen, wizard.IsChecked(kHomePage, radio)) << page << " after " << key.name;
    }
    EXPECT_EQ(std::vector<HWND>{wizard.frame()}, win::TopWindows(wizard.pid())) << "no box, no file dialog";
    ASSERT_TRUE(wizard.Click(kCancel));
    EXPECT_EQ(0u, wizard.WaitForEnd());
  }
}

TEST_F(Keyboard, BackReturnsTheFocusToTheHomePage) {
  Wizard wizard(install_);
  ASSERT_TRUE(wizard.Opened());
  ASSERT_TRUE(GoTo(wizard, kApplyPage));
  ASSERT_TRUE(wizard.Press('B', true));
  ASSERT_TRUE(wizard.WaitForPage(kHomePage));
  EXPECT_FALSE(wizard.BackEnabled());
  // The choice that is made, not the first of the group.
  EXPECT_EQ(wizard.Control(kHomePage, kApplyChoice), wizard.Focus()) << FocusText(wizard);
  EXPECT_TRUE(wizard.IsChecked(kHomePage, kApplyChoice));
  EXPECT_EQ(Text(149), win::TextOf(wizard.Control(kHomePage, kDescription)));
  ASSERT_TRUE(wizard.Press('Z'));
  ASSERT_TRUE(wizard.Responds(1000));
  ASSERT_TRUE(wizard.Press(VK_ESCAPE));
  EXPECT_EQ(0u, wizard.WaitForEnd());
}

TEST_F(Keyboard, EnterOnAPagesFocusedButtonPressesIt) {
  for (int page : {kSavePage, kApplyPage}) {
    Wizard wizard(install_);
    ASSERT_TRUE(wizard.Opened());
    ASSERT_TRUE(GoTo(wizard, page));
    // From the path field Tab goes to Browse.
    ASSERT_TRUE(wizard.Press(VK_TAB));
    ASSERT_EQ(wizard.Control(page, page == kSavePage ? kSaveBrowse : kApplyBrowse), wizard.Focus())
        << FocusText(wizard);
    ASSERT_TRUE(wizard.Press(VK_RETURN));
    HWND dialog = win::WaitForFileDialog(wizard.pid());
    ASSERT_TRUE(dialog != nullptr) << page << ": Enter on Browse opens the file dialog";
    ASSERT_TRUE(win::CancelFileDialog(dialog));
    ASSERT_TRUE(win::WaitGone(dialog));
    EXPECT_EQ(page, wizard.ShownPage());
    // The keys come back to the page.
    EXPECT_TRUE(win::WaitUntil(
        [&]() { return wizard.Focus() != wizard.frame() && UsableFocus(wizard, wizard.Focus()); }, 5000))
        << page << ": " << FocusText(wizard);
    ASSERT_TRUE(wizard.Press(VK_ESCAPE));
    EXPECT_EQ(0u, wizard.WaitForEnd()) << page;
  }
}

TEST_F(Keyboard, AFinishThatDidNothingGivesTheKeysBack) {
  // A save onto a folder's name fails; an apply of a file that is no
  // archive fails at the unpacking. Neither says anything.
  const std::wstring folder = work_ / L"taken.qzpref";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring damaged = work_ / L"damaged.qzpref";
  ASSERT_TRUE(qztest::WriteFileBytes(damaged, "no archive at all"));
  struct Case {
    int page;
    std::wstring path;
  } cases[] = {{kSavePage, folder}, {kApplyPage, damaged}};
  for (const Case& c : cases) {
    Wizard wizard(install_, {c.path});
    ASSERT_TRUE(wizard.Opened());
    ASSERT_TRUE(GoTo(wizard, c.page));
    if (c.page == kApplyPage) {
      ASSERT_TRUE(wizard.SetChecked(kApplyPage, kBackup, false));
    }
    ASSERT_TRUE(wizard.Press('F', true));
    if (c.page == kSavePage) {
      win::MessageBoxWindow box = wizard.WaitForMessageBox();
      ASSERT_EQ(Text(147), box.text);
      ASSERT_TRUE(win::Answer(box, IDYES));
    }
    ASSERT_TRUE(wizard.Settle());
    ASSERT_TRUE(win::WaitUntil([&]() { return win::IsEnabled(wizard.Button(kCancel)); }, 10000)) << c.page;
    EXPECT_EQ(std::vector<HWND>{wizard.frame()}, win::TopWindows(wizard.pid())) << c.page;
    EXPECT_EQ(c.page, wizard.ShownPage());
    HWND focus = wizard.Focus();
    EXPECT_TRUE(focus != wizard.frame() && UsableFocus(wizard, focus)) << c.page << ": " << FocusText(wizard);
    EXPECT_EQ(wizard.Button(kNext), focus) << "the focus goes back to Finish: " << FocusText(wizard);
    // Tab moves on to another control.
    ASSERT_TRUE(wizard.Press(VK_TAB));
    ASSERT_TRUE(wizard.Responds(1000));
    EXPECT_TRUE(UsableFocus(wizard, wizard.Focus()) && wizard.Focus() != focus) << c.page << ": " << FocusText(wizard);
    ASSERT_TRUE(wizard.Press('Z', true));
    ASSERT_TRUE(wizard.Responds(1000));
    ASSERT_TRUE(wizard.Press(VK_ESCAPE));
    EXPECT_EQ(0u, wizard.WaitForEnd()) << c.page << ": Escape closes the wizard";
  }
  EXPECT_EQ((std::vector<std::wstring>{L"damaged.qzpref", L"taken.qzpref"}), qztest::FolderNames(work_.path()));
}

TEST_F(Keyboard, AnsweredMessagesGiveTheKeysBack) {
  const std::wstring missing = work_ / L"missing.qzpref";
  const std::wstring noFolder = work_ / L"nowhere\\plain";
  struct Case {
    const char* what;
    int page;
    std::wstring path;
    WORD key;  // with Alt
    UINT message;
  } cases[] = {{"save without a path", kSavePage, L"", 'F', 145},
               {"apply of a missing archive", kApplyPage, missing, 'F', 142},
               {"browse from a missing folder", kApplyPage, noFolder, 'R', 142}};
  for (const Case& c : cases) {
    Wizard wizard(install_);
    ASSERT_TRUE(wizard.Opened());
    ASSERT_TRUE(GoTo(wizard, c.page)) << c.what;
    ASSERT_TRUE(wizard.SetPath(c.page, c.path));
    ASSERT_TRUE(wizard.Press(c.key, true));
    win::MessageBoxWindow box = wizard.WaitForMessageBox();
    ASSERT_EQ(Text(c.message), box.text) << c.what;
    ASSERT_TRUE(win::Answer(box, IDOK));
    EXPECT_TRUE(win::WaitUntil(
        [&]() { return wizard.Focus() != wizard.frame() && UsableFocus(wizard, wizard.Focus()); }, 5000))
        << c.what << ": " << FocusText(wizard);
    EXPECT_EQ(c.page, wizard.ShownPage()) << c.what;
    for (bool alt : {false, true}) {
      ASSERT_TRUE(wizard.Press('Z', alt));
      ASSERT_TRUE(wizard.Responds(1000)) << c.what;
    }
    ASSERT_TRUE(wizard.Press(VK_ESCAPE));
    EXPECT_EQ(0u, wizard.WaitForEnd()) << c.what;
  }

  // The running CAD application's question before the save page: No keeps
  // the home page, Yes goes on; the keys follow.
  CadApplication cad;
  ASSERT_TRUE(cad.Start());
  Wizard wizard(install_);
  ASSERT_TRUE(wizard.Opened());
  ASSERT_TRUE(wizard.Press('S', true));
  for (int answer : {IDNO, IDYES}) {
    ASSERT_TRUE(wizard.Press(VK_RETURN));
    win::MessageBoxWindow box = wizard.WaitForMessageBox();
    ASSERT_EQ(Text(133), box.text);
    ASSERT_TRUE(win::Answer(box, answer));
    const int page = answer == IDNO ? kHomePage : kSavePage;
    ASSERT_TRUE(wizard.WaitForPage(page)) << answer;
    EXPECT_TRUE(win::WaitUntil([&]() { return wizard.PageOf(wizard.Focus()) == page; }, 5000))
        << answer << ": " << FocusText(wizard);
    EXPECT_TRUE(UsableFocus(wizard, wizard.Focus())) << answer << ": " << FocusText(wizard);
    ASSERT_TRUE(wizard.Press('Z', true));
    ASSERT_TRUE(wizard.Responds(1000)) << answer;
  }
  ASSERT_TRUE(wizard.Press(VK_ESCAPE));
  EXPECT_EQ(0u, wizard.WaitForEnd());
}

// ---- Access keys of the templates and texts ----

// A dialog template's control: its class (by name or ordinal), style, id
// and text.
struct TemplateItem {
  std::wstring className;
  DWORD style = 0;
  DWORD id = 0;
  std::wstring text;
};

// The reader of an extended dialog template, bounded by the resource's
// size; false for a template it cannot read whole.
class TemplateReader {
 public:
  TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size) {}

  bool Read(std::vector<TemplateItem>* items) {
    WORD version = 0, signature = 0, count = 0;
    DWORD skip = 0;
    if (!Word(&version) || !Word(&signature) || version != 1 || signature != 0xFFFF) return false;
    if (!Dword(&skip) || !Dword(&skip)) return false;  // help id, extended style
    DWORD style = 0;
    if (!Dword(&style) || !Word(&count) || !Skip(8)) return false;
    std::wstring ignored;
    if (!NameOrOrdinal(&ignored) || !NameOrOrdinal(&ignored) || !String(&ignored)) return false;  // menu, class, title
    if (style & DS_SETFONT) {
      if (!Skip(6) || !String(&ignored)) return false;  // size, weight, italic, charset, face
    }
    for (WORD i = 0; i < count; ++i) {
      TemplateItem item;
      WORD extra = 0;
      if (!Align() || !Dword(&skip) || !Dword(&skip) || !Dword(&item.style) || !Skip(8) || !Dword(&item.id))
        return false;
      if (!NameOrOrdinal(&item.className) || !NameOrOrdinal(&item.text) || !Word(&extra) || !Skip(extra)) return false;
      items->push_back(item);
    }
    return true;
  }

 private:
  bool Skip(size_t bytes) {
    if (bytes > size_ - at_) return false;
    at_ += bytes;
    return true;
  }
  bool Align() { return Skip((4 - at_ % 4) % 4); }
  bool Word(WORD* value) {
    if (size_ - at_ < 2) return false;
    *value = static_cast<WORD>(data_[at_] | data_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool Dword(DWORD* value) {
    WORD low = 0, high = 0;
    if (!Word(&low) || !Word(&high)) return false;
    *value = low | static_cast<DWORD>(high) << 16;
    return true;
  }
  bool String(std::wstring* text) {
    text->clear();
    for (WORD unit = 0;;) {
      if (!Word(&unit)) return false;
      if (unit == 0) return true;
      text->push_back(static_cast<wchar_t>(unit));
    }
  }
  // A name, or an ordinal as "#n".
  bool NameOrOrdinal(std::wstring* text) {
    WORD first = 0;
    if (size_ - at_ < 2) return false;
    first = static_cast<WORD>(data_[at_] | data_[at_ + 1] << 8);
    if (first != 0xFFFF) return String(text);
    WORD ordinal = 0;
    if (!Skip(2) || !Word(&ordinal)) return false;
    *text = L"#" + std::to_wstring(ordinal);
    return true;
  }

  const BYTE* data_;
  size_t size_;
  size_t at_ = 0;
};

HMODULE LocaleLibrary() {
  static HMODULE library = LoadLibraryExW(qztest::ProgramPath(L"Prefhaven.drx").c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  return library;
}

std::vector<TemplateItem> TemplateItems(UINT templateId) {
  std::vector<TemplateItem> items;
  HRSRC resource = FindResourceW(LocaleLibrary(), MAKEINTRESOURCEW(templateId), MAKEINTRESOURCEW(5));  // RT_DIALOG
  HGLOBAL loaded = resource ? LoadResource(LocaleLibrary(), resource) : nullptr;
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!data) return items;
  TemplateReader reader(data, SizeofResource(LocaleLibrary(), resource));
  if (!reader.Read(&items)) items.clear();
  return items;
}

// The access key of a label as the dialog manager finds it: the character
// after the first "&" that does not stand for itself ("&&"); 0 for none.
wchar_t AccessKey(const std::wstring& text) {
  for (size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] != L'&') continue;
    if (text[at + 1] == L'&') {
      ++at;
      continue;
    }
    return static_cast<wchar_t>(towupper(text[at + 1]));
  }
  return 0;
}

// Whether the dialog manager looks for an access key in the control: a
// button, or a static showing text that keeps its prefix.
bool TakesAccessKey(const TemplateItem& item) {
  if (item.className == L"#128" || _wcsicmp(item.className.c_str(), L"Button") == 0) return true;
  if (item.className == L"#130" || _wcsicmp(item.className.c_str(), L"Static") == 0) {
    const DWORD type = item.style & SS_TYPEMASK;
    const bool showsText = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
                           type == SS_LEFTNOWORDWRAP;
    return showsText && !(item.style & SS_NOPREFIX);
  }
  return false;
}

TEST(AccessKeys, EachPageHasOneControlPerAccessKey) {
  ASSERT_TRUE(LocaleLibrary() != nullptr);
  // Texts that controls take while the wizard runs, in place of their
  // template's.
  struct Shown {
    UINT templateId;
    DWORD id;
    std::vector<UINT> texts;
  } const shown[] = {{102, kNext, {130, 131}}, {109, kDescription, {148, 149, 150}}, {107, kBackup, {139}}};
  struct PageTemplate {
    UINT templateId;
    const char* name;
  } const pages[] = {{109, "home"}, {106, "save"}, {107, "apply"}};

  const std::vector<TemplateItem> frame = TemplateItems(102);
  ASSERT_FALSE(frame.empty());
  for (const PageTemplate& page : pages) {
    std::vector<std::pair<UINT, TemplateItem>> controls;
    for (const TemplateItem& item : frame) controls.push_back({102, item});
    const std::vector<TemplateItem> items = TemplateItems(page.templateId);
    ASSERT_FALSE(items.empty()) << page.name;
    for (const TemplateItem& item : items) controls.push_back({page.templateId, item});

    // Each key with the labels that carry it; a control whose text changes
    // counts once for every key it may show.
    std::map<wchar_t, std::vector<std::wstring>> owners;
    int keyed = 0;
    for (const auto& control : controls) {
      const TemplateItem& item = control.second;
      if (!TakesAccessKey(item)) continue;
      std::vector<std::wstring> labels{item.text};
      for (const Shown& s : shown)
        if (s.templateId == control.first && s.id == item.id) {
          labels.clear();
          for (UINT text : s.texts) labels.push_back(Text(text, L"user"));
        }
      std::set<wchar_t> keys;
      for (const std::wstring& label : labels)
        if (wchar_t key = AccessKey(label)) keys.insert(key);
      for (wchar_t key : keys) owners[key].push_back(labels.front());
      keyed += keys.empty() ? 0 : 1;
    }
    EXPECT_GE(keyed, 5) << page.name << ": the templates were read";
    for (const auto& owner : owners) {
      std::string names;
      for (const std::wstring& label : owner.second) names += " \"" + qztest::ToUtf8(label) + "\"";
      EXPECT_EQ(1u, owner.second.size()) << page.name << " page: Alt+" << static_cast<char>(owner.first)
                                         << " means" << names;
    }
  }
  // The back-up box can be reached by its own key.
  EXPECT_NE(0, AccessKey(Text(139, L"user")));
}

}  // namespace
