// Exports of the product's text library (wexley2.dll): the text class
// GUserText (built here from the shared source; importers define
// QZ_GUSERTEXT_IMPORT, which linking the wexley2 target does for them) and
// the file-name text class.
#pragma once
#include "GUserText.h"

#if defined(QZ_WEXLEY2_EXPORT)
#define WEXLEY2_API __declspec(dllexport)
#else
#define WEXLEY2_API __declspec(dllimport)
#endif

// A file or folder name with the layout of GUserText.
class WEXLEY2_API GUserFileName : public GUserText {
 public:
  GUserFileName();
  GUserFileName(const GUserText& text);
  GUserFileName(const wchar_t* text);
  ~GUserFileName();

  // The extension of the last name of the path: from its last "." on (with
  // the dot when withDot is nonzero); empty when that name has none.
  GUserText Extension(int withDot) const;
};

static_assert(sizeof(GUserFileName) == sizeof(GUserText), "GUserFileName has the layout of GUserText");
