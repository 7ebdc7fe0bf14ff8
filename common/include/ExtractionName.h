// Where a settings archive is unpacked: the rule that the wizard and the
// settings library share. No Windows calls.
#pragma once

#include <cstddef>

namespace qzsettings {

// The length, within archive, of its extraction folder's path: the archive's
// path less its file name's last "." and what follows, and less the dots and
// blanks that Windows drops from the end of a name (judged on the name as
// Windows opens it: "u.qzpref." is "u.qzpref"). The file name starts
// after the last "\", "/" or ":". 0 when nothing of the name is left once
// folded ("name", ".qzpref", "...qzpref", "..qzpref", ". .qzpref",
// " .qzpref"): such a path would name the archive's own folder or the one
// above it.
size_t ExtractionFolderLength(const wchar_t* archive, size_t length);

}  // namespace qzsettings
