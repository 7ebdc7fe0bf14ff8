// Settings archives: the option groups and what each covers, and the work of
// saving, unpacking and applying.
#pragma once
#include <string>

namespace dovetrail {

struct SettingsGroup {
  int option;             // 1 to 4
  int errorFlag;          // bit of the error flags
  const wchar_t* name;    // folder inside the archive
  const wchar_t* subkey;  // below the version root; null: none
  const wchar_t* folder;  // below the per-user application-data folder; null: none
};

extern const SettingsGroup kSettingsGroups[4];

// Folder an archive is unpacked into: the archive's path without the
// extension of its file name, as Windows reads the name (trailing dots and
// blanks dropped); "<path>_unpacked" for a name that leaves nothing of its
// own ("name", ".qzpref", "...qzpref", ". .qzpref"), so that the archive's
// own folder or one above it is never named.
std::wstring ExtractionFolderOf(const std::wstring& archive);

// wanted[i] stands for option i + 1. Return 0 on success; the error flags of
// the failed groups go to *flags.
int SaveSettings(const std::wstring& archive, const bool wanted[4], int* flags);
int UnpackSettings(const std::wstring& archive, std::wstring* folder);
int ApplySettings(const std::wstring& folder, const bool wanted[4], int* flags);

}  // namespace dovetrail
