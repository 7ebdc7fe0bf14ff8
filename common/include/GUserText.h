// GUserText: the product's wide-character text class.
//
// An owned, zero-terminated UTF-16 buffer with its length and capacity, plus
// lazily built narrow (ANSI code page) and BSTR copies that live until the
// text next changes. The 48-byte layout is part of the binary interface:
// objects cross module boundaries (by value and by reference), so every
// module frees only what the object itself owns.
//
// Numbered message texts: the text form of FormatString replaces every "%1"
// in the resource text with its argument ("%%" gives "%"). The variable form
// uses the resource text as a wide printf format ("%ls" for wide text).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <vector>

#if defined(QZ_GUSERTEXT_EXPORT)
#define QZ_TEXT_API __declspec(dllexport)
#elif defined(QZ_GUSERTEXT_IMPORT)
#define QZ_TEXT_API __declspec(dllimport)
#else
#define QZ_TEXT_API
#endif

class QZ_TEXT_API GUserText {
 public:
  GUserText();
  GUserText(const GUserText& source);
  GUserText(GUserText&& source) noexcept;
  GUserText(const char* text, int capacity = 0, unsigned int codePage = 0);
  GUserText(const wchar_t* text, int capacity = 0, int maxLength = -1);
  ~GUserText();

  GUserText& operator=(GUserText&& source) noexcept;
  GUserText& operator=(const GUserText& source);
  GUserText& operator=(const wchar_t* text);
  GUserText& operator=(const char* text);

  operator const wchar_t*() const { return m_text; }
  operator const char*() const;

  GUserText& operator+=(const GUserText& text);
  GUserText& operator+=(const char* text);
  GUserText& operator+=(const wchar_t* text);
  GUserText& Append(const wchar_t* text, int count = -1);

  bool operator<(const GUserText& other) const;

  GUserText& Empty();
  int GetNumChars() const { return m_length; }
  int GetCapacity() const { return m_capacity; }
  int IsEmpty() const { return m_length == 0; }
  int IsNotEmpty() const { return m_length != 0; }

  GUserText Left(int count) const;
  GUserText Mid(int start, int count) const;
  GUserText Right(int count) const;
  int ReverseFind(wchar_t unit) const;
  int MakeLower(int index = -1);
  void TrimLeft();
  GUserText NextToken(const wchar_t* delimiters, int& position) const;
  int Split(const wchar_t* delimiters, std::vector<GUserText>& parts) const;

  int Compare(const wchar_t* other, bool ignoreCase) const;
  int IsEqualNoCase(const GUserText& other) const;
  int Replace(const wchar_t* oldText, const wchar_t* newText);

  int LoadStringResource(HINSTANCE module, unsigned int id);
  int FormatString(HINSTANCE module, unsigned int id, const wchar_t* argument);
  int FormatString(HINSTANCE module, unsigned int id, ...);
  int FormatNumber(int value, const NUMBERFMTW* format);
  BSTR CastToBSTR() const;

  // Lets the object keep its text in a buffer that stays the caller's
  // (size in UTF-16 units, terminator included). The present text is kept.
  void UseCallerBuffer(wchar_t* buffer, int size);

 private:
  typedef wint_t (*CharMap)(wint_t);
  typedef int (*CharTest)(wint_t);

  void Init();
  // Init, then every field of a non-empty source, which is set back by Init.
  void TakeOver(GUserText& source) noexcept;
  void SetEmpty();
  void FreeCaches() const;
  void FreeText();
  void ReleaseBuffer(wchar_t* buffer, int capacity);
  bool Reserve(int wanted);
  // Sets the length and makes room for it; false when the object ends empty.
  bool PrepareBuffer(int length, int capacity);
  void SetWide(const wchar_t* text, int capacity, int maxLength);
  void SetNarrow(const char* text, int capacity, unsigned int codePage);
  int MapChars(int index, CharMap map);
  int TestChars(int index, CharTest test) const;
  int IsSpace(int index) const;
  wchar_t* GetEnd() const { return m_text + m_length; }
  bool PointsIntoText(const wchar_t* p) const;
  void AppendUnits(const wchar_t* text, int count);

  wchar_t* m_text;
  mutable char* m_narrow;
  mutable BSTR m_bstr;
  int m_length;
  int m_capacity;
  wchar_t* m_callerBuffer;
  int m_callerBufferSize;
};

QZ_TEXT_API GUserText operator+(const GUserText& left, const GUserText& right);
QZ_TEXT_API GUserText operator+(const GUserText& left, const char* right);

static_assert(sizeof(void*) != 8 || sizeof(GUserText) == 48, "GUserText layout is fixed");
