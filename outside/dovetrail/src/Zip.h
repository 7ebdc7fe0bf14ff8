// Settings archives as ZIP files: a writer of stored entries and a bounded
// reader of stored and deflated entries. No Windows calls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "FolderDepth.h"

namespace dovetrail {

struct ZipEntry {
  std::string name;  // UTF-8, "/" separated; a folder ends with "/"
  std::string data;
};

// Limits of what a reader accepts.
struct ZipLimits {
  size_t maxEntries = 20000;
  uint64_t maxTotalBytes = 256ull << 20;
  // Folders an entry lies in, a folder entry counting itself: a group's
  // "<name>/files/" and the folders below it that applying collects.
  size_t maxFolders = 2 + kMaxFileDepth;
};

uint32_t Crc32(const std::string& data);

// The whole archive: local headers with stored data, the central directory
// and its end record. Names are flagged UTF-8.
std::string WriteZip(const std::vector<ZipEntry>& entries);

enum class ZipError {
  kNone,
  kNotAnArchive,  // no end record
  kDamaged,       // headers, offsets or sizes inconsistent, truncated data
  kBadChecksum,
  kUnsupported,   // method, encryption, multi-part or 64-bit archives
  kTooLarge,
  kUnsafeName,    // a name that would leave the extraction folder
  kTooDeep,       // an entry in more folders than the limits allow
};

// Reads every entry of archive; on any error nothing is handed out. Entries
// whose headers or data share bytes make a damaged archive. A name that
// begins with "./" is read without it (the entry "./" itself is not handed
// out); the rest must be a safe name.
ZipError ReadZip(const std::string& archive, std::vector<ZipEntry>* entries, const ZipLimits& limits = ZipLimits());

// Whether ReadZip with these limits takes the archive that WriteZip makes of
// entries (a writer that goes past them would leave an archive that cannot be
// read back).
bool IsReadableZip(const std::vector<ZipEntry>& entries, const ZipLimits& limits = ZipLimits());

// When every entry lies in one top folder ("top/...", the entry "top/"
// itself included) and "top/<marker>" is one of them, the entries are named
// as if that folder were the root and true is returned; otherwise nothing
// changes.
bool ReadFromSingleTopFolder(std::vector<ZipEntry>* entries, const std::string& marker);

// The folders a safe entry name lies in: its "/" and "\" separators, so that
// a folder entry ("a/b/") counts itself.
size_t FoldersOf(const std::string& name);

// A relative name that stays inside the folder it is unpacked into: not
// empty, no leading separator, no drive or stream colon, no "." or ".."
// part, no empty part (a final "/" of a folder excepted), no control
// character, no device name (CON, NUL.txt, COM1, ...). "\" counts as a
// separator.
bool IsSafeEntryName(const std::string& name);

// The path below the extraction folder that an entry is unpacked to: "\"
// separated, a folder keeping its final "\". False (and empty) for a name
// that is not safe or not UTF-8.
bool EntryPath(const std::string& name, std::wstring* path);

}  // namespace dovetrail
