// Where an archive is unpacked, the removal of an earlier unpack there
// before an apply, and the folder that holds an archive. A folder of the
// user's that only happens to stand at the unpacking place is never
// removed.
#pragma once
#include "Dovetrail.h"
#include "GUserText.h"

// The archive's path less its file name's last "." and what follows, as
// Windows reads the name (trailing dots and blanks dropped); empty when
// nothing of the name is left (no ".", ".qzpref", "...qzpref", ". .qzpref"),
// so that neither the archive's own folder nor one above it is ever named.
GUserText ExtractionFolderOf(const GUserText& archive);

// The settings library's removal of a folder, as JTRVL_DeleteFolderOnDisk.
typedef int (*FolderRemoval)(const GUserFileName& folder, int withContents, int, int);

// Removes the extraction folder of archive with remove when it is a folder
// that is empty or holds an earlier unpack ("QZSettings.txt" at its top);
// true when it was removed.
bool RemoveEarlierUnpack(const GUserText& archive, FolderRemoval remove = JTRVL_DeleteFolderOnDisk);

// The folder that holds the archive: its path up to (not including) the
// last "\" or "/"; empty for a bare file name.
GUserText ArchiveFolderOf(const GUserText& archive);
