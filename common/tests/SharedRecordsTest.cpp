#include <gtest/gtest.h>

#include <cwchar>

#include "SharedRecords.h"

namespace {

JQuarlinContextMenu* NewMenu(void* storage) {
  // The record has no default constructor: start from zeroed storage.
  memset(storage, 0, sizeof(JQuarlinContextMenu));
  JQuarlinContextMenu* menu = static_cast<JQuarlinContextMenu*>(storage);
  new (&menu->m_text) GUserText();
  return menu;
}

void FillMenu(JQuarlinContextMenu& m) {
  for (int i = 0; i < JQuarlinContextMenu::kFixedTextUnits; ++i) m.m_fixedText[i] = static_cast<wchar_t>(L'a' + i % 26);
  wcscpy(m.m_fixedText, L"Open");  // short text: units after the terminator remain
  int32_t* small[] = {&m.m_value2,  &m.m_value3,  &m.m_value4,  &m.m_value5,  &m.m_value6,  &m.m_value9,
                      &m.m_value10, &m.m_value11, &m.m_value12, &m.m_value13, &m.m_value14, &m.m_value16};
  for (int i = 0; i < 12; ++i) *small[i] = 100 + i;
  m.m_value7 = 0x700000007ll;
  m.m_value8 = -8;
  m.m_value15 = 0x1500000015ll;
  m.m_value18 = 0x1800000018ll;
  m.m_text = L"menu text";
}

void ExpectSameMenu(const JQuarlinContextMenu& a, const JQuarlinContextMenu& b) {
  EXPECT_EQ(0, wmemcmp(a.m_fixedText, b.m_fixedText, JQuarlinContextMenu::kFixedTextUnits));
  // Every plain field lies between the array's end and the text, plus the last.
  const size_t plainStart = offsetof(JQuarlinContextMenu, m_value2);
  const size_t plainEnd = offsetof(JQuarlinContextMenu, m_value16) + sizeof(int32_t);
  EXPECT_EQ(0, memcmp(reinterpret_cast<const char*>(&a) + plainStart, reinterpret_cast<const char*>(&b) + plainStart,
                      plainEnd - plainStart));
  EXPECT_EQ(a.m_value18, b.m_value18);
  EXPECT_STREQ(static_cast<const wchar_t*>(a.m_text), static_cast<const wchar_t*>(b.m_text));
  EXPECT_NE(static_cast<const wchar_t*>(a.m_text), static_cast<const wchar_t*>(b.m_text));  // own buffer
}

TEST(SharedRecords, DefaultSecurityBitsHoldZeroEmptyZeroZeroOne) {
  tagSecurityBitsPassword bits;
  EXPECT_EQ(0, bits.m_value1);
  EXPECT_TRUE(bits.m_text.IsEmpty());
  EXPECT_EQ(0, bits.m_value3);
  EXPECT_EQ(0, bits.m_value4);
  EXPECT_EQ(1, bits.m_value5);
}

template <typename Record>
void FillCarrierLike(Record& r) {
  r.m_value1 = 11;
  r.m_text = L"secret";
  r.m_value3 = 33;
  r.m_value4 = -44;
  r.m_value5 = 55;
}

template <typename Record>
void ExpectSameCarrierLike(const Record& a, const Record& b) {
  EXPECT_EQ(a.m_value1, b.m_value1);
  EXPECT_STREQ(static_cast<const wchar_t*>(a.m_text), static_cast<const wchar_t*>(b.m_text));
  EXPECT_NE(static_cast<const wchar_t*>(a.m_text), static_cast<const wchar_t*>(b.m_text));
  EXPECT_EQ(a.m_value3, b.m_value3);
  EXPECT_EQ(a.m_value4, b.m_value4);
  EXPECT_EQ(a.m_value5, b.m_value5);
}

TEST(SharedRecords, SecurityBitsCopyAndAssignEveryField) {
  tagSecurityBitsPassword source;
  FillCarrierLike(source);
  tagSecurityBitsPassword copy(source);
  ExpectSameCarrierLike(source, copy);
  tagSecurityBitsPassword assigned;
  EXPECT_EQ(&assigned, &(assigned = source));
  ExpectSameCarrierLike(source, assigned);
}

TEST(SharedRecords, UserDataCarrierCopiesAndSurvivesSelfAssignment) {
  alignas(_CUserDataCarrier) unsigned char storage[sizeof(_CUserDataCarrier)] = {};
  _CUserDataCarrier* seed = reinterpret_cast<_CUserDataCarrier*>(storage);
  new (&seed->m_text) GUserText();
  FillCarrierLike(*seed);
  _CUserDataCarrier copy(*seed);
  ExpectSameCarrierLike(*seed, copy);
  _CUserDataCarrier& self = copy;
  EXPECT_EQ(&copy, &(copy = self));
  EXPECT_STREQ(L"secret", static_cast<const wchar_t*>(copy.m_text));
  EXPECT_EQ(11, copy.m_value1);
  EXPECT_EQ(55, copy.m_value5);
  copy.m_text = L"other";
  copy.m_value4 = 1;
  *seed = copy;
  ExpectSameCarrierLike(copy, *seed);
  seed->m_text.~GUserText();
}

TEST(SharedRecords, ContextMenuCopiesTheWholeFixedText) {
  alignas(JQuarlinContextMenu) unsigned char a[sizeof(JQuarlinContextMenu)], b[sizeof(JQuarlinContextMenu)];
  JQuarlinContextMenu* source = NewMenu(a);
  FillMenu(*source);
  JQuarlinContextMenu copy(*source);
  EXPECT_EQ(L'f', copy.m_fixedText[5]);  // past "Open" and its terminator
  EXPECT_EQ(source->m_fixedText[260], copy.m_fixedText[260]);
  ExpectSameMenu(*source, copy);
  JQuarlinContextMenu* target = NewMenu(b);
  EXPECT_EQ(target, &(*target = *source));
  ExpectSameMenu(*source, *target);
  *target = *target;
  EXPECT_STREQ(L"menu text", static_cast<const wchar_t*>(target->m_text));
  source->m_text.~GUserText();
  target->m_text.~GUserText();
}

}  // namespace
