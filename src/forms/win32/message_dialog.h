// What the message dialog's window carries besides its controls' text: the control IDs of its
// icon and text, and the per-dialog data kept in DWLP_USER. Test scripts read a live dialog
// through these.
#pragma once

#include <windows.h>

#include <string>

#include "forms/dialogs.h"

namespace backend::win32 {

// The buttons' control IDs are their results (IDOK 1, IDYES 6, IDNO 7); the statics take IDs
// that no result uses.
constexpr int kMessageDialogIconId = 1000;
constexpr int kMessageDialogTextId = 1001;

// Passed as the dialog's init parameter and kept in DWLP_USER for its life.
struct MessageDialogData {
  const TMessageDialogForm* form;
  HICON icon;  // the form's system icon at the dialog's size, owned when `owned_icon`
  bool owned_icon;
  int result;  // what ended the dialog; mrNone while it is open
};

// The font a dialog template names: face, size in points, weight, italic, character set.
struct DialogFont {
  std::wstring face;
  WORD points;
  WORD weight;
  BYTE italic;
  BYTE charset;
};

// The system's message font (the non-client metrics' lfMessageFont), in points; where the
// system names none, MS Shell Dlg 8 pt.
DialogFont MessageFont();

}  // namespace backend::win32
