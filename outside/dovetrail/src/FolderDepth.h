// How deep a settings group's files may lie. No Windows calls.
#pragma once
#include <cstddef>

namespace dovetrail {

// Folders below a group's "files" folder that saving and applying collect
// (CollectFiles); unpacking refuses an archive entry that lies deeper, as it
// could never be applied.
const size_t kMaxFileDepth = 64;

}  // namespace dovetrail
