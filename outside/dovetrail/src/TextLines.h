// The lines of a text as editors and tools on any system save it. No Windows
// calls.
//
// A UTF-8 byte-order mark at the start is skipped; LF, CR LF and CR each end
// a line; the last line may lack its end; blanks (spaces and tabs) at the end
// of a line, and lines left empty at the end of the text, are dropped.
#pragma once
#include <string>

namespace dovetrail {

class TextLines {
 public:
  explicit TextLines(const std::string& text);
  // The next line; false when none is left.
  bool Next(std::string* line);

 private:
  const std::string& text_;
  size_t at_;
  size_t end_;  // just after the last character that is not a blank or a line end
};

}  // namespace dovetrail
