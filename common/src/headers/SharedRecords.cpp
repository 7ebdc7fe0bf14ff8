/*
 * Copy constructors, assignment operators and a default constructor for three record types. Each
 * copies a few members itself and passes the rest of the plain members to a helper in the
 * anonymous namespace. tagSecurityBitsPassword and _CUserDataCarrier share the template for
 * m_value3 to m_value5. JQuarlinContextMenu has its own helper for its fixed text array and
 * m_value2 to m_value16.
 */
#include "SharedRecords.h"

#include <cwchar>

namespace {

// Any record with m_value3, m_value4 and m_value5 fits this template; m_value1 and m_text are
// copied by the caller.
template <typename Record>
void CopyPlainFields(Record& to, const Record& from) {
  to.m_value3 = from.m_value3;
  to.m_value4 = from.m_value4;
  to.m_value5 = from.m_value5;
}

// Copies the fixed array and m_value2 to m_value16; m_text and m_value18 are set by the callers.
void CopyMenuFields(JQuarlinContextMenu& to, const JQuarlinContextMenu& from) {
  // The whole array, whatever follows the terminator.
  wmemcpy(to.m_fixedText, from.m_fixedText, JQuarlinContextMenu::kFixedTextUnits);
  to.m_value2 = from.m_value2;
  to.m_value3 = from.m_value3;
  to.m_value4 = from.m_value4;
  to.m_value5 = from.m_value5;
  to.m_value6 = from.m_value6;
  to.m_value7 = from.m_value7;
  to.m_value8 = from.m_value8;
  to.m_value9 = from.m_value9;
  to.m_value10 = from.m_value10;
  to.m_value11 = from.m_value11;
  to.m_value12 = from.m_value12;
  to.m_value13 = from.m_value13;
  to.m_value14 = from.m_value14;
  to.m_value15 = from.m_value15;
  to.m_value16 = from.m_value16;
}

}  // namespace

// m_value5 starts at 1 and the other listed numbers at 0; m_text is default-constructed.
tagSecurityBitsPassword::tagSecurityBitsPassword() : m_value1(0), m_value3(0), m_value4(0), m_value5(1) {}

tagSecurityBitsPassword::tagSecurityBitsPassword(const tagSecurityBitsPassword& source)
    : m_value1(source.m_value1), m_text(source.m_text) {
  CopyPlainFields(*this, source);
}

tagSecurityBitsPassword::~tagSecurityBitsPassword() {}

tagSecurityBitsPassword& tagSecurityBitsPassword::operator=(const tagSecurityBitsPassword& source) {
  m_value1 = source.m_value1;
  m_text = source.m_text;
  CopyPlainFields(*this, source);
  return *this;
}

_CUserDataCarrier::_CUserDataCarrier(const _CUserDataCarrier& source)
    : m_value1(source.m_value1), m_text(source.m_text) {
  CopyPlainFields(*this, source);
}

_CUserDataCarrier& _CUserDataCarrier::operator=(const _CUserDataCarrier& source) {
  m_value1 = source.m_value1;
  m_text = source.m_text;
  CopyPlainFields(*this, source);
  return *this;
}

JQuarlinContextMenu::JQuarlinContextMenu(const JQuarlinContextMenu& source)
    : m_text(source.m_text), m_value18(source.m_value18) {
  CopyMenuFields(*this, source);
}

// Assignment copies the array and scalars before m_text and m_value18, unlike the constructor, but
// ends with the same member values.
JQuarlinContextMenu& JQuarlinContextMenu::operator=(const JQuarlinContextMenu& source) {
  CopyMenuFields(*this, source);
  m_text = source.m_text;
  m_value18 = source.m_value18;
  return *this;
}
