/*
 * Builds and parses ZIP archives in memory. WriteZip lays out stored entries, each with a local
 * header, then the central directory and the end record. ReadZip finds the end record, walks the
 * central records and checks each against its local header, and refuses overlapping entries before
 * it decodes any data. IsSafeEntryName and FoldersOf are the name rules that both IsReadableZip
 * and ReadZip apply, so an archive the writer approves is one the reader takes back. Decoding
 * starts only after every record has passed, and a failure leaves the caller's vector empty.
 */
#include "Zip.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "ByteSpan.h"
#include "RegistryText.h"

namespace dovetrail {

namespace {

// Little-endian signatures of the ZIP format that open each local header, each central record and
// the end record.
const uint32_t kLocalSignature = 0x04034b50;
const uint32_t kCentralSignature = 0x02014b50;
const uint32_t kEndSignature = 0x06054b50;
// General-purpose flag bits: bit 11 marks the names as UTF-8 and bit 0 marks an encrypted entry.
const uint16_t kFlagUtf8 = 0x0800;
const uint16_t kFlagEncrypted = 0x0001;
// Fixed parts of the three records, before any name, extra field or comment.
const size_t kLocalHeaderSize = 30;
const size_t kCentralHeaderSize = 46;
const size_t kEndSize = 22;

// ZIP fields are little-endian, so 0x0102 goes out as the bytes 02 01.
void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// Decodes a raw deflate stream in one call into a buffer of exactly expected bytes; the negative
// window size tells zlib there is no zlib header. Output beyond expected leaves the stream short
// of its end, and output below it fails the total_out check, so both count as failure. out is
// overwritten even when false is returned.
bool Inflate(const char* packed, size_t packedSize, size_t expected, std::string* out) {
  out->assign(expected, '\0');
  z_stream stream;
  memset(&stream, 0, sizeof stream);
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
  stream.avail_in = static_cast<uInt>(packedSize);
  char spare;
  // An empty buffer still needs a valid output pointer, so an expected size of zero points at a
  // local byte with no room given.
  stream.next_out = expected ? reinterpret_cast<Bytef*>(&(*out)[0]) : reinterpret_cast<Bytef*>(&spare);
  stream.avail_out = static_cast<uInt>(expected);
  int rc = inflate(&stream, Z_FINISH);
  bool ok = rc == Z_STREAM_END && stream.total_out == expected;
  inflateEnd(&stream);
  return ok;
}

}  // namespace

// Standard CRC-32 as zlib computes it, starting from 0; ReadZip compares it with the checksum
// stored in the central record.
uint32_t Crc32(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// WriteZip checks no limits, so the 16- and 32-bit casts below hold only for entries that
// IsReadableZip accepts. Data is stored as is, so the packed and unpacked sizes written are equal.
std::string WriteZip(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  for (const ZipEntry& entry : entries) {
    uint32_t crc = Crc32(entry.data);
    // The local header's offset, which the central record repeats so the reader can find the
    // header again.
    uint32_t offset = static_cast<uint32_t>(out.size());
    uint32_t size = static_cast<uint32_t>(entry.data.size());
    Put32(out, kLocalSignature);
    Put16(out, 20);  // version needed
    Put16(out, kFlagUtf8);
    Put16(out, 0);  // stored
    Put16(out, 0);  // time
    Put16(out, 0x21);  // date 1980-01-01
    Put32(out, crc);
    Put32(out, size);
    Put32(out, size);
    Put16(out, static_cast<uint16_t>(entry.name.size()));
    Put16(out, 0);
    out += entry.name;
    out += entry.data;

    // The central record repeats the local fields and adds the header offset; it is built apart
    // and appended after all local data.
    Put32(central, kCentralSignature);
    Put16(central, 20);  // made by
    Put16(central, 20);
    Put16(central, kFlagUtf8);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0x21);
    Put32(central, crc);
    Put32(central, size);
    Put32(central, size);
    Put16(central, static_cast<uint16_t>(entry.name.size()));
    Put16(central, 0);  // extra
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    // External attributes: a name ending in '/' gets the DOS directory attribute 0x10.
    Put32(central, (!entry.name.empty() && entry.name.back() == '/') ? 0x10 : 0);
    Put32(central, offset);
    central += entry.name;
  }
  // The end record follows, with zero disk numbers, the entry count twice, the directory's size
  // and offset, and a zero-length comment, so the record ends exactly at the archive's end as
  // ReadZip requires.
  uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  Put32(out, kEndSignature);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint16_t>(entries.size()));
  Put16(out, static_cast<uint16_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

namespace {

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, with or without an extension,
// address devices rather than files.
bool IsDeviceName(const std::string& part) {
  // Only the text before the first dot counts, with trailing blanks removed, and the match ignores
  // case, so "nul.txt" and "Con .x" both reduce to a device stem.
  std::string stem = part.substr(0, part.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
    return true;
  // COM and LPT need exactly one digit from 1 to 9, so "com10" and "lpt" stay ordinary names.
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

// Splits on either separator and checks each part. An empty part rejects "a//b", a leading
// separator rejects absolute and UNC names, and a colon anywhere rejects drive letters and
// streams.
bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  size_t start = 0;
  while (start < name.size()) {
    size_t end = name.find_first_of("/\\", start);
    bool last = end == std::string::npos;
    if (last) end = name.size();
    std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (unsigned char c : part)
      if (c < 0x20 || c == ':' || c == 0x7F) return false;
    // Windows drops trailing dots and blanks: "..." or ". " would name the parent.
    if (part.back() == '.' || part.back() == ' ') return false;
    if (IsDeviceName(part)) return false;
    // Only a separator that ends the name may go without a part after it: "dir/" passes, while
    // "dir//" fails on its empty part.
    if (last || end + 1 == name.size()) break;  // a final separator marks a folder
    start = end + 1;
  }
  return true;
}

// Counts separators, so "a/b/c" lies in 2 folders and the folder entry "a/b/c/" lies in 3.
size_t FoldersOf(const std::string& name) {
  size_t folders = 0;
  for (char c : name)
    if (c == '/' || c == '\\') ++folders;
  return folders;
}

// Repeats ReadZip's checks on the archive WriteZip would make, computing that archive's exact size
// instead of building it.
bool IsReadableZip(const std::vector<ZipEntry>& entries, const ZipLimits& limits) {
  // ReadZip takes an entry count of 0xFFFF for a 64-bit archive, so at most 0xFFFE entries can
  // round-trip.
  if (entries.size() > limits.maxEntries || entries.size() >= 0xFFFF) return false;
  uint64_t total = 0, archive = kEndSize;
  for (const ZipEntry& entry : entries) {
    if (entry.name.size() > 0xFFFF || !IsSafeEntryName(entry.name) || FoldersOf(entry.name) > limits.maxFolders)
      return false;
    total += entry.data.size();
    // Each entry adds a local header, a central record, its name twice and its data. One entry "a"
    // of 5 bytes adds 30 + 46 + 2 + 5 = 83 bytes to the 22-byte end record, 105 bytes in all.
    archive += kLocalHeaderSize + kCentralHeaderSize + 2 * entry.name.size() + entry.data.size();
    if (total > limits.maxTotalBytes || archive >= 0xFFFFFFFF) return false;  // offsets are 32-bit
  }
  return true;
}

namespace {

// An entry as its central record and local header give it.
struct EntryPlace {
  std::string name;
  uint16_t method;
  uint32_t crc;
  size_t size;
  size_t localOffset;
  size_t dataOffset;
  size_t packedSize;
};

}  // namespace

// Works in three passes: it locates and checks the end record, then checks every central record
// against its local header while summing sizes, then rules out overlaps before decoding and
// checksumming. The result is moved into entries only after the last entry succeeds.
ZipError ReadZip(const std::string& archive, std::vector<ZipEntry>* entries, const ZipLimits& limits) {
  entries->clear();
  const ByteSpan bytes(reinterpret_cast<const uint8_t*>(archive.data()), archive.size());
  if (bytes.size() < kEndSize) return ZipError::kNotAnArchive;
  // The end record sits in the last 22 + 65535 bytes.
  size_t lowest = bytes.size() > kEndSize + 0xFFFF ? bytes.size() - kEndSize - 0xFFFF : 0;
  size_t end = std::string::npos;
  // Scans backwards from the last place a 22-byte record fits. A candidate counts only if its
  // comment length makes it end exactly at the archive's end, so a signature inside a comment is
  // passed over.
  for (size_t at = bytes.size() - kEndSize + 1; at-- > lowest;) {
    if (bytes.U32At(at) == kEndSignature && at + kEndSize + bytes.U16At(at + 20) == bytes.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) return ZipError::kNotAnArchive;
  // Nonzero disk numbers mean a multi-part archive, and a per-disk count that differs from the
  // total points to one too.
  if (bytes.U16At(end + 4) != 0 || bytes.U16At(end + 6) != 0) return ZipError::kUnsupported;
  size_t count = bytes.U16At(end + 10);
  if (bytes.U16At(end + 8) != count) return ZipError::kUnsupported;
  size_t centralSize = bytes.U32At(end + 12);
  size_t centralOffset = bytes.U32At(end + 16);
  if (count == 0xFFFF || centralOffset == 0xFFFFFFFF) return ZipError::kUnsupported;  // 64-bit archive
  if (count > limits.maxEntries) return ZipError::kTooLarge;
  // The directory must lie inside the archive and end before the end record.
  if (!bytes.Has(centralOffset, centralSize) || centralOffset + centralSize > end) return ZipError::kDamaged;

  std::vector<EntryPlace> places;
  places.reserve(count);
  uint64_t total = 0;
  size_t at = centralOffset;
  for (size_t i = 0; i < count; ++i) {
    if (!bytes.Has(at, kCentralHeaderSize) || at + kCentralHeaderSize > centralOffset + centralSize ||
        bytes.U32At(at) != kCentralSignature)
      return ZipError::kDamaged;
    EntryPlace place;
    uint16_t flags = bytes.U16At(at + 8);
    place.method = bytes.U16At(at + 10);
    place.crc = bytes.U32At(at + 16);
    place.packedSize = bytes.U32At(at + 20);
    place.size = bytes.U32At(at + 24);
    size_t nameLength = bytes.U16At(at + 28);
    size_t extraLength = bytes.U16At(at + 30);
    size_t commentLength = bytes.U16At(at + 32);
    place.localOffset = bytes.U32At(at + 42);
    // Start of the next central record, which must stay within the directory size that the end
    // record gave.
    size_t next = at + kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (next > centralOffset + centralSize) return ZipError::kDamaged;
    if (flags & kFlagEncrypted) return ZipError::kUnsupported;
    if (place.method != 0 && place.method != 8) return ZipError::kUnsupported;
    if (place.packedSize == 0xFFFFFFFF || place.size == 0xFFFFFFFF || place.localOffset == 0xFFFFFFFF)
      return ZipError::kUnsupported;
    const std::string stored = archive.substr(at + kCentralHeaderSize, nameLength);
    // Tar-family tools name entries "./a/b": read as "a/b"; "./" itself
    // names the root and is not handed out.
    size_t from = 0;
    while (stored.compare(from, 2, "./") == 0) from += 2;
    // "././a" becomes "a". A name made only of "./" prefixes becomes empty, skips the check and is
    // dropped when decoding. An empty stored name keeps from at 0 and fails IsSafeEntryName.
    place.name = stored.substr(from);
    if (!place.name.empty() || from == 0) {
      if (!IsSafeEntryName(place.name)) return ZipError::kUnsafeName;
    }
    if (FoldersOf(place.name) > limits.maxFolders) return ZipError::kTooDeep;
    // Sums the claimed unpacked sizes before any decoding, so an oversized archive is refused
    // without inflating anything.
    total += place.size;
    if (total > limits.maxTotalBytes) return ZipError::kTooLarge;

    // The local header must agree and its data must lie before the directory.
    size_t localOffset = place.localOffset;
    if (!bytes.Has(localOffset, kLocalHeaderSize) || bytes.U32At(localOffset) != kLocalSignature)
      return ZipError::kDamaged;
    size_t localName = bytes.U16At(localOffset + 26);
    size_t localExtra = bytes.U16At(localOffset + 28);
    // Data starts after the local name and the local extra field, whose length may differ from the
    // central one.
    place.dataOffset = localOffset + kLocalHeaderSize + localName + localExtra;
    // Only the name and the method must match. The local CRC and sizes are never read, so entries
    // whose sizes follow their data are still taken.
    if (localName != nameLength || archive.compare(localOffset + kLocalHeaderSize, localName, stored) != 0 ||
        bytes.U16At(localOffset + 8) != place.method)
      return ZipError::kDamaged;
    if (!bytes.Has(place.dataOffset, place.packedSize) || place.dataOffset + place.packedSize > centralOffset)
      return ZipError::kDamaged;
    // For deflate, a packed size of 10 allows at most 12383 unpacked bytes, because 12383 / 1032 =
    // 11 = 10 + 1.
    if (place.method == 0 ? place.packedSize != place.size : place.size / 1032 > place.packedSize + 1)
      return ZipError::kDamaged;  // deflate expands at most about 1032 times: a larger claim is false
    places.push_back(std::move(place));
    at = next;
  }

  // No two entries share bytes: every byte of the archive is unpacked at
  // most once, so the work and the output stay in proportion to the archive.
  std::vector<std::pair<size_t, size_t>> spans;
  spans.reserve(places.size());
  // Each span runs from a local header to the end of its data. After sorting, an entry that starts
  // before the previous one ends is damaged, and this includes two records naming the same header.
  for (const EntryPlace& place : places) spans.emplace_back(place.localOffset, place.dataOffset + place.packedSize);
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) return ZipError::kDamaged;

  std::vector<ZipEntry> out;
  out.reserve(places.size());
  for (EntryPlace& place : places) {
    if (place.name.empty()) continue;  // the root's own entry
    ZipEntry entry;
    entry.name = std::move(place.name);
    if (place.method == 0) {
      entry.data = archive.substr(place.dataOffset, place.packedSize);
    } else if (!Inflate(archive.data() + place.dataOffset, place.packedSize, place.size, &entry.data)) {
      return ZipError::kDamaged;
    }
    // The checksum is tested after decoding, so a changed data byte in a stored entry gives
    // kBadChecksum rather than kDamaged.
    if (Crc32(entry.data) != place.crc) return ZipError::kBadChecksum;
    out.push_back(std::move(entry));
  }
  *entries = std::move(out);
  return ZipError::kNone;
}

// Takes the top folder from the first separator of the first name, of either kind. The first loop
// changes nothing, so false leaves entries as they were. With the marker "QZSettings.txt", the
// entries "pack/", "pack/QZSettings.txt" and "pack/General/x" become "QZSettings.txt" and
// "General/x".
bool ReadFromSingleTopFolder(std::vector<ZipEntry>* entries, const std::string& marker) {
  if (entries->empty()) return false;
  const std::string& first = entries->front().name;
  const size_t slash = first.find_first_of("/\\");
  // A first name with no separator, or one that starts with a separator, has no top folder.
  if (slash == std::string::npos || slash == 0) return false;
  const std::string top = first.substr(0, slash + 1);
  bool marked = false;
  for (const ZipEntry& entry : *entries) {
    if (entry.name.compare(0, top.size(), top) != 0) return false;
    if (entry.name.compare(top.size(), std::string::npos, marker) == 0) marked = true;
  }
  if (!marked) return false;
  std::vector<ZipEntry> inside;
  inside.reserve(entries->size());
  for (ZipEntry& entry : *entries) {
    if (entry.name.size() == top.size()) continue;  // the top folder's own entry
    inside.push_back({entry.name.substr(top.size()), std::move(entry.data)});
  }
  *entries = std::move(inside);
  return true;
}

// Checks the name, converts it from UTF-8 and turns '/' into '\'. A '\' already in the name stays,
// so "x\y.txt" and "x/y.txt" give the same path. On failure the path is cleared, so no
// half-converted text remains.
bool EntryPath(const std::string& name, std::wstring* path) {
  path->clear();
  if (!IsSafeEntryName(name) || !FromUtf8(name, path)) {
    path->clear();
    return false;
  }
  for (wchar_t& c : *path)
    if (c == L'/') c = L'\\';
  return true;
}

}  // namespace dovetrail
