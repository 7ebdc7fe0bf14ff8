#include "Wexley.h"

QZDPIHelper::QZDPIHelper() : m_dpi(96) {
  HDC screen = GetDC(nullptr);
  if (screen) {
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    if (dpi > 0) m_dpi = dpi;
    ReleaseDC(nullptr, screen);
  }
}

int QZDPIHelper::ScalePixels(int pixels) const { return MulDiv(pixels, m_dpi, 96); }

extern "C" QZDPIHelper* QZGetDPIHelper() {
  static QZDPIHelper helper;
  return &helper;
}
