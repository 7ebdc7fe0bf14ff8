#include "UserPropertySet.h"

#include <algorithm>
#include <map>

namespace tallowen {
namespace {

// {D5CDD505-2E9C-101B-9397-08002B2CF9AE} in its stored byte order.
const uint8_t kUserDefinedFormatId[16] = {0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                          0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

constexpr size_t kHeaderSize = 28;
constexpr size_t kFormatEntrySize = 20;
constexpr uint32_t kDictionaryId = 0;
constexpr uint32_t kCodePageId = 1;
constexpr uint16_t kVtI2 = 2;
constexpr uint16_t kVtLpstr = 30;
constexpr uint16_t kVtLpwstr = 31;
constexpr uint16_t kCodePageUnicode = 1200;

// Bytes of a fixed-size value after its 4-byte type header; 0 for types
// whose size is read from the value, SIZE_MAX for types not checked.
size_t FixedValueSize(uint16_t type) {
  switch (type) {
    case 16: case 17: return 1;               // I1, UI1
    case 2: case 18: case 11: return 2;       // I2, UI2, BOOL
    case 3: case 19: case 4: case 22: case 23: case 10: return 4;  // I4, UI4, R4, INT, UINT, ERROR
    case 5: case 6: case 7: case 20: case 21: case 64: return 8;   // R8, CY, DATE, I8, UI8, FILETIME
    case 8: case 30: case 31: return 0;       // BSTR, LPSTR, LPWSTR
    default: return SIZE_MAX;
  }
}

bool ValueFits(const ByteSpan& section, size_t offset, uint16_t type) {
  size_t fixed = FixedValueSize(type);
  if (fixed == SIZE_MAX) return section.Has(offset, 4);
  if (fixed > 0) return section.Has(offset + 4, fixed);
  uint32_t count = 0;
  if (!section.U32(offset + 4, &count)) return false;
  uint64_t bytes = type == kVtLpwstr ? uint64_t(count) * 2 : count;
  return section.Has(offset + 8, static_cast<size_t>(std::min<uint64_t>(bytes, SIZE_MAX)));
}

// Text in the section's code page, up to its first terminator.
bool DecodeText(const ByteSpan& text, uint16_t codePage, CodePageDecoder& decoder, std::u16string* out) {
  out->clear();
  if (codePage == kCodePageUnicode) {
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
      uint16_t unit = text.U16At(i);
      if (unit == 0) break;
      out->push_back(static_cast<char16_t>(unit));
    }
    return true;
  }
  const uint8_t* end = std::find(text.data(), text.data() + text.size(), uint8_t(0));
  return decoder.Decode(codePage, text.data(), static_cast<size_t>(end - text.data()), out);
}

// A text value in the code page (checked to fit) that converts.
bool TextValueConverts(const ByteSpan& section, size_t offset, uint16_t codePage, CodePageDecoder& decoder) {
  ByteSpan text(nullptr, 0);
  if (!section.Sub(offset + 8, section.U32At(offset + 4), &text)) return false;
  std::u16string ignored;
  return DecodeText(text, codePage, decoder, &ignored);
}

// Entries are a property id, a length that counts the terminator, and the
// name. In code page 1200 each name is padded to 4 bytes; the platform's own
// writer here always adds 1 to 4 bytes (alwaysPad). A name whose terminator is
// not its last character marks a misread dictionary: kCorrupt. A name that
// does not convert: kUnsupportedCodePage.
Status ReadDictionary(const ByteSpan& section, size_t offset, uint16_t codePage, bool alwaysPad,
                      CodePageDecoder& decoder, std::vector<std::pair<uint32_t, std::u16string>>* names) {
  names->clear();
  uint32_t entries = 0;
  if (!section.U32(offset, &entries)) return kCorrupt;
  size_t at = offset + 4;
  if (entries > (section.size() - at) / 8) return kCorrupt;
  bool unconverted = false;
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t id = 0, length = 0;
    if (!section.U32(at, &id) || !section.U32(at + 4, &length)) return kCorrupt;
    at += 8;
    uint64_t bytes = codePage == kCodePageUnicode ? uint64_t(length) * 2 : length;
    if (!section.Has(at, static_cast<size_t>(std::min<uint64_t>(bytes, SIZE_MAX)))) return kCorrupt;
    ByteSpan text(nullptr, 0);
    section.Sub(at, static_cast<size_t>(bytes), &text);
    if (length > 0) {
      uint16_t last = codePage == kCodePageUnicode ? text.U16At(text.size() - 2) : text.data()[text.size() - 1];
      if (last != 0) return kCorrupt;
    }
    std::u16string name;
    if (!DecodeText(text, codePage, decoder, &name)) unconverted = true;
    names->emplace_back(id, std::move(name));
    at += static_cast<size_t>(bytes);
    if (codePage == kCodePageUnicode) at += alwaysPad ? 4 - bytes % 4 : (4 - at % 4) % 4;
  }
  return unconverted ? kUnsupportedCodePage : kOk;
}

}  // namespace

Status ParseUserDefinedProperties(const uint8_t* data, size_t size, CodePageDecoder& decoder,
                                  std::vector<StoredProperty>* out) {
  out->clear();
  if (!data) return kInvalidArgument;
  ByteSpan stream(data, size);
  uint16_t byteOrder = 0;
  uint32_t sets = 0;
  if (!stream.U16(0, &byteOrder) || byteOrder != 0xFFFE || !stream.U32(24, &sets)) return kCorrupt;
  if (sets == 0 || sets > (size - kHeaderSize) / kFormatEntrySize) return kCorrupt;

  // The section of the user-defined format id, wherever it is listed.
  size_t sectionOffset = SIZE_MAX;
  for (uint32_t i = 0; i < sets; ++i) {
    size_t entry = kHeaderSize + i * kFormatEntrySize;
    if (std::equal(kUserDefinedFormatId, kUserDefinedFormatId + 16, data + entry)) {
      sectionOffset = stream.U32At(entry + 16);
      break;
    }
  }
  if (sectionOffset == SIZE_MAX) return kNoUserDefinedSection;
  uint32_t sectionSize = 0;
  if (!stream.U32(sectionOffset, &sectionSize) || sectionSize < 8) return kCorrupt;
  ByteSpan section(nullptr, 0);
  if (!stream.Sub(sectionOffset, sectionSize, &section)) return kCorrupt;
  uint32_t count = section.U32At(4);
  if (count > (section.size() - 8) / 8) return kCorrupt;

  std::vector<std::pair<uint32_t, uint32_t>> index;  // id, offset
  for (uint32_t i = 0; i < count; ++i) {
    index.emplace_back(section.U32At(8 + size_t(i) * 8), section.U32At(12 + size_t(i) * 8));
  }

  uint16_t codePage = 0;
  bool haveCodePage = false;
  for (const auto& e : index) {
    uint16_t type = 0, value = 0;
    if (e.first == kCodePageId && section.U16(e.second, &type) && type == kVtI2 &&
        section.U16(size_t(e.second) + 4, &value)) {
      codePage = value;
      haveCodePage = true;
      break;
    }
  }
  if (!haveCodePage) return kCorrupt;
  std::u16string probe;
  if (codePage != kCodePageUnicode && !decoder.Decode(codePage, nullptr, 0, &probe)) return kUnsupportedCodePage;

  std::vector<std::pair<uint32_t, std::u16string>> names;
  for (const auto& e : index) {
    if (e.first != kDictionaryId) continue;
    Status s = ReadDictionary(section, e.second, codePage, false, decoder, &names);
    if (s == kCorrupt && codePage == kCodePageUnicode) {
      s = ReadDictionary(section, e.second, codePage, true, decoder, &names);
    }
    if (IsFailure(s)) return s;
    break;
  }

  std::map<uint32_t, std::u16string> nameOf;  // the first name of each id
  for (auto& n : names) nameOf.emplace(n.first, std::move(n.second));

  for (const auto& e : index) {
    if (e.first == kDictionaryId || e.first == kCodePageId) continue;
    uint16_t type = 0;
    if (!section.U16(e.second, &type) || !ValueFits(section, e.second, type)) continue;
    if (type == kVtLpstr && !TextValueConverts(section, e.second, codePage, decoder)) continue;
    StoredProperty p;
    p.id = e.first;
    p.type = type;
    auto name = nameOf.find(e.first);
    if (name != nameOf.end()) {
      p.named = true;
      p.name = name->second;
    }
    out->push_back(std::move(p));
  }
  // One entry per id, the first listed.
  std::stable_sort(out->begin(), out->end(),
                   [](const StoredProperty& a, const StoredProperty& b) { return a.id < b.id; });
  out->erase(std::unique(out->begin(), out->end(),
                         [](const StoredProperty& a, const StoredProperty& b) { return a.id == b.id; }),
             out->end());
  return kOk;
}

}  // namespace tallowen
