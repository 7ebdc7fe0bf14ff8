// Records of the shared headers. Their copy members (and the default
// construction and destruction of tagSecurityBitsPassword) are exported by
// the programs that include them; the layouts are fixed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "GUserText.h"

struct tagSecurityBitsPassword {
  tagSecurityBitsPassword();
  tagSecurityBitsPassword(const tagSecurityBitsPassword& source);
  ~tagSecurityBitsPassword();
  tagSecurityBitsPassword& operator=(const tagSecurityBitsPassword& source);

  int32_t m_value1;
  GUserText m_text;
  int32_t m_value3;
  int32_t m_value4;
  int32_t m_value5;
};

class _CUserDataCarrier {
 public:
  _CUserDataCarrier(const _CUserDataCarrier& source);
  _CUserDataCarrier& operator=(const _CUserDataCarrier& source);

  int32_t m_value1;
  GUserText m_text;
  int32_t m_value3;
  int32_t m_value4;
  int32_t m_value5;
};

class JQuarlinContextMenu {
 public:
  static const int kFixedTextUnits = 261;

  JQuarlinContextMenu(const JQuarlinContextMenu& source);
  JQuarlinContextMenu& operator=(const JQuarlinContextMenu& source);

  wchar_t m_fixedText[kFixedTextUnits];
  int32_t m_value2;
  int32_t m_value3;
  int32_t m_value4;
  int32_t m_value5;
  int32_t m_value6;
  int64_t m_value7;
  int64_t m_value8;
  int32_t m_value9;
  int32_t m_value10;
  int32_t m_value11;
  int32_t m_value12;
  int32_t m_value13;
  int32_t m_value14;
  int64_t m_value15;
  int32_t m_value16;
  GUserText m_text;
  int64_t m_value18;
};

static_assert(offsetof(tagSecurityBitsPassword, m_text) == 8, "layout");
static_assert(offsetof(tagSecurityBitsPassword, m_value3) == 56, "layout");
static_assert(offsetof(tagSecurityBitsPassword, m_value5) == 64, "layout");
static_assert(sizeof(tagSecurityBitsPassword) == 72, "layout");
static_assert(offsetof(_CUserDataCarrier, m_text) == 8 && sizeof(_CUserDataCarrier) == 72, "layout");
static_assert(offsetof(JQuarlinContextMenu, m_value2) == 524, "layout");
static_assert(offsetof(JQuarlinContextMenu, m_value7) == 544, "layout");
static_assert(offsetof(JQuarlinContextMenu, m_value9) == 560, "layout");
static_assert(offsetof(JQuarlinContextMenu, m_value15) == 584, "layout");
static_assert(offsetof(JQuarlinContextMenu, m_value16) == 592, "layout");
static_assert(offsetof(JQuarlinContextMenu, m_text) == 600, "layout");
static_assert(offsetof(JQuarlinContextMenu, m_value18) == 648, "layout");
static_assert(sizeof(JQuarlinContextMenu) == 656, "layout");
