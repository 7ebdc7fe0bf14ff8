// Files a second of a silent apply of archives of many small files, flat and
// many folders deep, and of the silent save of what was applied, through the
// built program. Usage: prefhaven_archive_bench [files] (default 19000).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "DeepArchive.h"
#include "WizardKit.h"

namespace {

double Run(const prefhaventest::Installation& install, const std::vector<std::wstring>& args) {
  qztest::RunOptions options = install.RunOptions();
  options.timeoutMs = 3600 * 1000;
  const double start = qztest::Seconds();
  qztest::ProcessResult r = qztest::RunProcess(install.program(), args, options);
  const double seconds = qztest::Seconds() - start;
  return r.timedOut || r.exitCode != 0 ? -1 : seconds;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int files = argc > 1 ? _wtoi(argv[1]) : 19000;
  if (files <= 0) return 2;
  qztest::ProductUserState state;
  prefhaventest::GroupState groups(state);
  prefhaventest::Installation install;
  qztest::ScratchDir work(L"archbench");
  const struct {
    const char* what;
    prefhaventest::ArchiveShape shape;
  } shapes[] = {
      {"flat (19 folders)", {files, 19, 1}},
      {"60 folders deep (19 branches)", {files, 19, 60}},
  };
  for (const auto& s : shapes) {
    qztest::RemoveTree(state.productFolder());
    groups.SetValue(L"Templates", 2);
    const std::wstring archive = work / (std::wstring(s.shape.depth > 1 ? L"deep" : L"flat") + L".qzpref");
    if (!qztest::WriteFileBytes(archive, prefhaventest::ManyFilesArchive(s.shape))) return 1;
    const double apply = Run(install, {L"/c", L"/t", archive});
    const std::wstring last = state.productFolder() + L"\\Templates\\" +
                              prefhaventest::ManyFilesPath(s.shape, s.shape.branches - 1, 0);
    const bool applied = groups.Value(L"Templates") == 9 && qztest::FileExists(last);
    const std::wstring saved = work / L"saved.qzpref";
    DeleteFileW(saved.c_str());
    const double save = Run(install, {L"/s", L"/t", saved});
    printf("%-32s %6d files: apply %7.2f s (%6.0f files/s)%s, save %7.2f s (%6.0f files/s)\n", s.what, files, apply,
           files / apply, applied ? "" : " NOT APPLIED", save, files / save);
    fflush(stdout);
  }
  return 0;
}
