#include "TextLines.h"

namespace dovetrail {

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
const size_t kByteOrderMarkLength = sizeof kByteOrderMark - 1;

}  // namespace

TextLines::TextLines(const std::string& text) : text_(text), at_(0) {
  if (text.compare(0, kByteOrderMarkLength, kByteOrderMark) == 0) at_ = kByteOrderMarkLength;
  const size_t last = text.find_last_not_of(" \t\r\n");
  end_ = last == std::string::npos || last < at_ ? at_ : last + 1;
}

bool TextLines::Next(std::string* line) {
  if (at_ >= end_) return false;
  size_t stop = text_.find_first_of("\r\n", at_);
  if (stop == std::string::npos || stop > end_) stop = end_;
  size_t kept = stop;
  while (kept > at_ && (text_[kept - 1] == ' ' || text_[kept - 1] == '\t')) --kept;
  line->assign(text_, at_, kept - at_);
  at_ = stop;
  if (at_ < text_.size() && text_[at_] == '\r') ++at_;
  if (at_ < text_.size() && text_[at_] == '\n' && (at_ == stop || text_[at_ - 1] == '\r')) ++at_;
  return true;
}

}  // namespace dovetrail
