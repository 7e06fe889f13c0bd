// The font of the message dialog: the system's message font, the one its own message boxes use
// (Segoe UI 9 pt from Vista on, Tahoma 8 pt on XP), so that the dialog looks like the system's.
#include <windows.h>

#include <cstddef>

#include "forms/win32/dpi.h"
#include "forms/win32/message_dialog.h"

namespace backend::win32 {
namespace {

// What the dialog used before the system was asked: the dialog font of every Windows.
DialogFont DefaultFont() {
  return {L"MS Shell Dlg", 8, FW_NORMAL, FALSE, DEFAULT_CHARSET};
}

}  // namespace

DialogFont MessageFont() {
  NONCLIENTMETRICSW metrics{};
  // The size Windows XP knows. Vista added a field after the message font, and a larger size
  // fails on XP; later systems take either.
  metrics.cbSize = offsetof(NONCLIENTMETRICSW, lfMessageFont) + sizeof(LOGFONTW);
  // Nonzero is success.
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0) == 0)
    return DefaultFont();
  const LOGFONTW& font = metrics.lfMessageFont;
  if (font.lfFaceName[0] == L'\0' || font.lfHeight == 0) return DefaultFont();
  // The height is in pixels at the system's DPI: negative for the characters' height, which is
  // what points measure; positive for the cell's, taken as it is. A dialog template holds
  // points, which the dialog manager turns back into pixels at the dialog's DPI.
  const int pixels = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  const int points = MulDiv(pixels, 72, static_cast<int>(SystemDpi()));
  if (points <= 0 || points > 0x7FFF) return DefaultFont();
  DialogFont found;
  found.face.assign(font.lfFaceName, wcsnlen(font.lfFaceName, LF_FACESIZE));
  found.points = static_cast<WORD>(points);
  found.weight = static_cast<WORD>(font.lfWeight);
  found.italic = font.lfItalic != 0 ? TRUE : FALSE;
  found.charset = font.lfCharSet;
  return found;
}

}  // namespace backend::win32
