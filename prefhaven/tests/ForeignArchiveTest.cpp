// Settings archives saved by the built program, then rewritten by another
// zip writer (Python's zipfile) as other tools and editors leave them: each
// applies both of its groups back; one the reader still refuses changes
// nothing and leaves nothing beside it.
#include <gtest/gtest.h>

#include "WizardKit.h"

namespace {

using prefhaventest::GroupState;
using prefhaventest::Installation;

// Runs the rewriter natively (not waited for under Wine: it writes DONE).
std::string Rezip(const std::string& way, const std::wstring& source, const std::wstring& target,
                  const std::wstring& done) {
  const std::string src = qztest::UnixPath(source), dst = qztest::UnixPath(target), mark = qztest::UnixPath(done);
  if (src.empty() || dst.empty() || mark.empty()) return "no host paths";
  DeleteFileW(done.c_str());
  std::wstring cmd = L"python3 " + qztest::FromUtf8(QZ_REZIP_SCRIPT) + L" " + qztest::FromUtf8(way) + L" " +
                     qztest::QuoteArg(qztest::FromUtf8(src)) + L" " + qztest::QuoteArg(qztest::FromUtf8(dst)) + L" " +
                     qztest::QuoteArg(qztest::FromUtf8(mark));
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessW(L"Z:\\usr\\bin\\python3", &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return "python3 did not start";
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::string result;
  for (int waited = 0; waited < 600; ++waited) {
    if (qztest::ReadFileBytes(done, &result) && !result.empty()) return result;
    Sleep(50);
  }
  return "python3 did not finish";
}

class ForeignArchives : public ::testing::Test {
 protected:
  void RunSilently(const std::vector<std::wstring>& args) const {
    qztest::ProcessResult r = install_.Run(args);
    EXPECT_FALSE(r.timedOut) << "a window stayed open";
    EXPECT_EQ(0u, r.exitCode);
  }
  qztest::ProductUserState state_;
  GroupState groups_{state_};
  Installation install_;
  qztest::ScratchDir work_{L"foreign"};
  qztest::ScratchDir tools_{L"rezip"};
};

TEST_F(ForeignArchives, ArchivesRewrittenByAnotherWriterApplyBothGroups) {
  const std::wstring saved = tools_ / L"saved.qzpref";
  groups_.Fill(1);
  RunSilently({L"/s", L"/r", L"/t", saved});
  ASSERT_EQ("General Templates", prefhaventest::ManifestOf(saved));

  const char* ways[] = {
      "manifest-crlf", "manifest-cr", "manifest-bom", "manifest-no-final", "manifest-bom-crlf-no-final",
      "manifest-blanks", "dot-slash", "registry-crlf", "registry-crlf-no-final", "top-folder", "everything",
  };
  for (const char* way : ways) {
    const std::wstring archive = work_ / (qztest::FromUtf8(way) + L".qzpref");
    ASSERT_EQ("ok", Rezip(way, saved, archive, tools_ / L"done.txt")) << way;
    groups_.Fill(2);
    RunSilently({L"/c", L"/r", L"/t", archive});
    EXPECT_EQ(1, GroupState::Value(L"General")) << way;
    EXPECT_EQ(1, GroupState::Value(L"Templates")) << way;
    EXPECT_EQ("file 1", groups_.File(L"Templates")) << way;
    EXPECT_EQ(2, GroupState::Value(L"Customization")) << way << ": a group not asked for";
  }
}

TEST_F(ForeignArchives, ARewrittenArchiveTheReaderRefusesChangesNothing) {
  const std::wstring saved = tools_ / L"saved.qzpref";
  groups_.Fill(1);
  RunSilently({L"/s", L"/r", L"/t", saved});
  const std::wstring archive = work_ / L"garbled.qzpref";
  ASSERT_EQ("ok", Rezip("manifest-garbled", saved, archive, tools_ / L"done.txt"));
  groups_.Fill(2);
  RunSilently({L"/c", L"/r", L"/t", archive});
  EXPECT_EQ(2, GroupState::Value(L"General"));
  EXPECT_EQ(2, GroupState::Value(L"Templates"));
  EXPECT_EQ("file 2", groups_.File(L"Templates"));
  EXPECT_EQ(std::vector<std::wstring>{L"garbled.qzpref"}, qztest::FolderNames(work_.path()));
}

}  // namespace
