#include "PropseedGrammar.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace tallowen {
namespace {

const wchar_t kBegin[] = L"Begin Define Custom";
const wchar_t kEnd[] = L"End Define Custom";
const wchar_t kDefine[] = L"define";
constexpr size_t kPieceChars = 201;

bool Contains(const std::wstring& text, const wchar_t* word) { return text.find(word) != std::wstring::npos; }

}  // namespace

bool ReadWholeLine(std::FILE* file, std::wstring* line) {
  line->clear();
  if (!file) return false;
  wchar_t piece[kPieceChars];
  bool any = false;
  while (std::fgetws(piece, kPieceChars, file)) {
    any = true;
    size_t n = std::wcslen(piece);
    bool ended = n > 0 && piece[n - 1] == L'\n';
    if (ended) --n;
    if (line->size() < kMaxSeedLineChars) line->append(piece, std::min(n, kMaxSeedLineChars - line->size()));
    if (ended) break;
  }
  return any;
}

bool MakeUsableLine(std::wstring* line) {
  size_t end = line->size();
  while (end > 0 && std::iswspace((*line)[end - 1])) --end;
  line->resize(end);
  if (line->empty()) return false;
  size_t start = 0;
  while (start < line->size() && std::iswspace((*line)[start])) ++start;
  return !(line->size() - start >= 2 && (*line)[start] == L'\\' && (*line)[start + 1] == L'\\');
}

bool ParseDefinitionLine(const std::wstring& line, SeedDefinition* definition) {
  size_t at = std::min<size_t>(6, line.size());
  while (at < line.size() && std::iswspace(line[at])) ++at;
  size_t first = line.find(L';', at);
  if (first == std::wstring::npos) return false;
  size_t second = line.find(L';', first + 1);
  if (second == std::wstring::npos) return false;
  definition->name = line.substr(at, first - at);
  definition->typeText = line.substr(first + 1, second - first - 1);
  return true;
}

bool PropseedBlocks::Take(const std::wstring& line, SeedDefinition* definition) {
  if (!inBlock_) {
    inBlock_ = Contains(line, kBegin);
    return false;
  }
  if (Contains(line, kEnd) || !Contains(line, kDefine)) {
    inBlock_ = false;
    return false;
  }
  return ParseDefinitionLine(line, definition);
}

}  // namespace tallowen
