#include <gtest/gtest.h>

#include <string>

#include "OptionLookup.h"
#include "testkit.h"

namespace {

const OptionValue kOnOff[] = {{L"On", 1, 1}, {L"Off", 1, 0}, {L"", 0, 0}};
const OptionValue kUnits[] = {
    {L"Meters", 1, 0}, {L"Millimeters", 1, 1}, {L"Centimeters", 1, 2}, {L"Inches", 1, 3}, {L"", 0, 0}};
// Row 1 is switched off; row 2 carries the same text with another value.
const OptionValue kWithDisabled[] = {
    {L"First", 1, 10}, {L"Second", 0, 20}, {L"second", 1, 21}, {L"Third", 0, 30}, {L"", 0, 0}};
const OptionValue kDisabledFirst[] = {{L"Zero", 0, 7}, {L"One", 1, 1}, {L"", 0, 0}};
const OptionValue kEmpty[] = {{L"", 0, 42}};

}  // namespace

TEST(LookupOptionValue, GivenTextThenDefaultTextThenRowZero) {
  struct Case {
    const wchar_t* text;
    const OptionValue* table;
    const wchar_t* defaultText;
    int expected;
  } cases[] = {
      {L"on", kOnOff, nullptr, 1},
      {L"ON", kOnOff, nullptr, 1},
      {L"On", kOnOff, nullptr, 1},
      {L"off", kOnOff, nullptr, 0},
      {L"yes", kOnOff, L"Off", 0},    // the default text matches
      {L"yes", kOnOff, L"maybe", 1},  // neither: row 0
      {L"yes", kOnOff, nullptr, 1},
      {L" On", kOnOff, L"Off", 0},    // no trimming
      {L"On ", kOnOff, nullptr, 1},
      {L"", kOnOff, L"Off", 0},       // the empty text ends the table, never matches
      {L"inches", kUnits, L"Millimeters", 3},
      {L"Feet", kUnits, L"Millimeters", 1},
      {L"Feet", kUnits, L"Yards", 0},
      {L"Second", kWithDisabled, nullptr, 21},  // the disabled row is passed over
      {L"third", kWithDisabled, nullptr, 10},   // a disabled row never matches
      {L"x", kWithDisabled, L"Third", 10},
      {L"Zero", kDisabledFirst, nullptr, 7},    // disabled row 0 is still the fallback
      {L"one", kDisabledFirst, L"Zero", 1},
      {L"anything", kEmpty, L"else", 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qztest::ToUtf8(c.text) + " / " + (c.defaultText ? qztest::ToUtf8(c.defaultText) : "null"));
    EXPECT_EQ(c.expected, LookupOptionValue(c.text, c.table, L"Some Key", c.defaultText));
  }
}

TEST(LookupOptionValue, MissDiagnosticsStayWithinTheirLine) {
  qztest::DebugOutputCapture capture;
  std::wstring longValue(259, L'v');
  EXPECT_EQ(1, LookupOptionValue(longValue.c_str(), kUnits, L"Export Units", L"Millimeters"));
  std::string text = capture.text();
  EXPECT_NE(std::string::npos, text.find("An invalid value of \"vvvv")) << text;
  EXPECT_NE(std::string::npos, text.find("   Valid values for this option are: [Meters | Millimeters | "
                                         "Centimeters | Inches]"))
      << text;
  for (const std::string& line : capture.lines()) EXPECT_LE(line.size(), 259u) << line;

  capture.clear();
  EXPECT_EQ(10, LookupOptionValue(L"nothing", kWithDisabled, nullptr, L"none"));
  text = capture.text();
  EXPECT_NE(std::string::npos, text.find("[First | second]")) << text;
  EXPECT_NE(std::string::npos, text.find("The default value of \"none\" will be used..")) << text;
}
