// The message dialog in the system's message font and at the display's scale, measured live.
// A Wine process reads the message font (WindowMetrics\MessageFont) and the DPI (LogPixels) from
// the registry once, at its start: each case sets them, starts this program again, which shows
// both forms of the dialog as the program does and writes down what it measured, and puts them
// back. Wine's own message font is "MS Shell Dlg" 8 pt, the font the dialog named before it asked
// the system, so the cases that tell the two apart set another.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/dialogs.h"
#include "forms/win32/message_dialog.h"
#include "support/dialog_script.h"
#include "support/temp_dir.h"

namespace {

constexpr wchar_t kChildVariable[] = L"OPRAVA_DIALOG_METRICS";

// Windows-1250 bytes: "Oprava byla úspěšně aplikována. Přejete si spustit hru?"
const std::string kQuestion =
    "Oprava byla \xFAsp\xEC\x9An\xEC aplikov\xE1na. P\xF8"
    "ejete si spustit hru?";
// "Nepodařilo se aplikovat opravu. Pokud máte hru Duskhollow spuštěnou, ukončete ji, a potom
// spusťte opravu znovu."
const std::string kFailed =
    "Nepoda\xF8ilo se aplikovat opravu. Pokud m\xE1te hru Duskhollow spu\x9At\xECnou, ukon\xE8"
    "ete ji, a potom spus\x9Dte opravu znovu.";

std::string Narrow(const std::wstring& wide) {
  std::string narrow;
  for (wchar_t c : wide) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

RECT ClientRectOf(HWND control, HWND dialog) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// What a control's text needs, drawn in the control's font as the control draws it: a static
// word-wrapped at its width, a button's label on one line.
SIZE Needed(HWND control, UINT format) {
  HDC dc = GetDC(control);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  const HGDIOBJ old = SelectObject(dc, font);
  RECT client;
  GetClientRect(control, &client);
  RECT bounds{0, 0, client.right, 0};
  const std::wstring text = TextOf(control);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds, DT_CALCRECT | format);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// One dialog, measured once it is set up, as "name=value" lines.
std::string Measure(HWND dialog) {
  std::ostringstream out;
  const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  LOGFONTW logfont{};
  GetObjectW(font, sizeof logfont, &logfont);
  HDC dc = GetDC(dialog);
  const HGDIOBJ old = SelectObject(dc, font);
  wchar_t drawn_face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, drawn_face);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // The dialog manager's base units: the average width of the letters, the font's height.
  SIZE letters{};
  GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  out << "dpi=" << GetDeviceCaps(dc, LOGPIXELSY) << "\n";
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  out << "face=" << Narrow(logfont.lfFaceName) << "\n";
  out << "drawn_face=" << Narrow(drawn_face) << "\n";
  out << "height=" << logfont.lfHeight << "\n";
  NONCLIENTMETRICSW system{};
  system.cbSize = offsetof(NONCLIENTMETRICSW, lfMessageFont) + sizeof(LOGFONTW);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, system.cbSize, &system, 0);
  out << "system_height=" << system.lfMessageFont.lfHeight << "\n";
  out << "weight=" << logfont.lfWeight << "\n";
  RECT units{0, 0, 4, 8};
  MapDialogRect(dialog, &units);
  out << "base_units=" << units.right << "x" << units.bottom << "\n";
  out << "font_units=" << (letters.cx / 26 + 1) / 2 << "x" << metrics.tmHeight << "\n";

  RECT client;
  GetClientRect(dialog, &client);
  HWND icon = GetDlgItem(dialog, backend::win32::kMessageDialogIconId);
  const RECT icon_rect = ClientRectOf(icon, dialog);
  out << "icon=" << icon_rect.right - icon_rect.left << "x" << icon_rect.bottom - icon_rect.top
      << "\n";
  ICONINFO info{};
  BITMAP image{};
  const auto shown = reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0));
  if (shown != nullptr && GetIconInfo(shown, &info)) {
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof image, &image);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  }
  out << "icon_image=" << image.bmWidth << "\n";

  // Every text fits its control, and every control the dialog.
  int clipped = 0;
  int outside = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const RECT rect = ClientRectOf(child, dialog);
    if (rect.left < 0 || rect.top < 0 || rect.right > client.right || rect.bottom > client.bottom)
      ++outside;
    if (child == icon) continue;
    wchar_t name[16];
    GetClassNameW(child, name, 16);
    const bool button = lstrcmpiW(name, L"Button") == 0;
    const SIZE needed =
        Needed(child, button ? DT_SINGLELINE : DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    RECT inside;
    GetClientRect(child, &inside);
    if (needed.cx > inside.right || needed.cy > inside.bottom) {
      ++clipped;
      out << "clipped=" << Narrow(TextOf(child)) << " needs " << needed.cx << "x" << needed.cy
          << " in " << inside.right << "x" << inside.bottom << "\n";
    }
  }
  out << "clipped_texts=" << clipped << "\n";
  out << "controls_outside=" << outside << "\n";
  return out.str();
}

// The child's part: both forms shown as the program shows them, from a start like the program's
// (RunProgram declares the DPI awareness first), each closed once measured.
std::vector<std::string> g_measured;

LRESULT CALLBACK AfterCall(int code, WPARAM wparam, LPARAM lparam) {
  const auto& call = *reinterpret_cast<const CWPRETSTRUCT*>(lparam);
  if (code == HC_ACTION && call.message == WM_INITDIALOG &&
      GetDlgItem(call.hwnd, backend::win32::kMessageDialogTextId) != nullptr) {
    g_measured.push_back(Measure(call.hwnd));
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

[[maybe_unused]] const bool kMeasuring = [] {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(kChildVariable, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, AfterCall, nullptr, GetCurrentThreadId());
  const int exit_code = RunProgram([] {
    DialogScript script({});
    MessageDlg(kQuestion, mtInformation, mbYes | mbNo);
    MessageDlg(kFailed, mtError, mbOK);
  });
  UnhookWindowsHookEx(hook);
  std::ofstream out(path);
  for (const std::string& dialog : g_measured) out << dialog << "--\n";
  out.close();
  ExitProcess(exit_code == 0 && out ? 0 : 1);
}();

// A registry value of the current user, set for the object's life and put back after it.
class RegistryValue {
 public:
  RegistryValue(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size)
      : name_(name) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
      ADD_FAILURE() << "cannot open the key of " << Narrow(name);
      key_ = nullptr;
      return;
    }
    DWORD old_size = 0;
    had_ = RegQueryValueExW(key_, name, nullptr, &old_type_, nullptr, &old_size) == ERROR_SUCCESS;
    if (had_) {
      old_.resize(old_size);
      RegQueryValueExW(key_, name, nullptr, &old_type_, old_.data(), &old_size);
    }
    EXPECT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
  }
  ~RegistryValue() {
    if (key_ == nullptr) return;
    if (had_) {
      RegSetValueExW(key_, name_, 0, old_type_, old_.data(), static_cast<DWORD>(old_.size()));
    } else {
      RegDeleteValueW(key_, name_);
    }
    RegCloseKey(key_);
  }
  RegistryValue(const RegistryValue&) = delete;
  RegistryValue& operator=(const RegistryValue&) = delete;

 private:
  HKEY key_ = nullptr;
  const wchar_t* name_;
  bool had_ = false;
  DWORD old_type_ = 0;
  std::vector<BYTE> old_;
};

// This program started again with the settings of the moment; what it measured of each dialog.
std::vector<std::map<std::string, std::string>> MeasureInChild() {
  const TempDir temp;
  const std::string result = temp.Path("measured.txt");
  std::wstring wide_result(result.begin(), result.end());
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  SetEnvironmentVariableW(kChildVariable, wide_result.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring command_line = L"\"" + std::wstring(self) + L"\"";
  const bool started = CreateProcessW(self, command_line.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &process) != 0;
  SetEnvironmentVariableW(kChildVariable, nullptr);
  if (!started) {
    ADD_FAILURE() << "the measuring program did not start";
    return {};
  }
  WaitForSingleObject(process.hProcess, 60000);
  DWORD exit_code = 1;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exit_code, 0u);

  std::vector<std::map<std::string, std::string>> dialogs(1);
  std::ifstream in(result);
  for (std::string line; std::getline(in, line);) {
    if (line == "--") {
      dialogs.emplace_back();
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string& value = dialogs.back()[line.substr(0, equals)];
    value += (value.empty() ? "" : "; ") + line.substr(equals + 1);
  }
  dialogs.pop_back();
  return dialogs;
}

// LOGFONTW as the registry holds the message font: its height in pixels at 96 DPI.
LOGFONTW Font(const wchar_t* face, LONG height, LONG weight) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
  return font;
}

TEST(DialogMetrics, DrawnInTheSystemsMessageFontAndLaidOutForItAtEveryScale) {
  // DejaVu Serif is a scalable face unlike Wine's Tahoma, which "MS Shell Dlg" maps to; 20 pixels
  // at 96 DPI is 15 pt, which a dialog template holds exactly.
  const LOGFONTW distinct = Font(L"DejaVu Serif", -20, FW_BOLD);
  const struct {
    const char* name;
    const LOGFONTW* font;  // null: the prefix's own
    DWORD dpi;
    const char* face;
    int points;  // 0: not a whole number of points at every scale
    int weight;
  } cases[] = {
      {"Wine's own message font, 100 %", nullptr, 96, "MS Shell Dlg", 0, FW_NORMAL},
      {"Wine's own message font, 150 %", nullptr, 144, "MS Shell Dlg", 0, FW_NORMAL},
      {"a bold serif of 15 pt, 100 %", &distinct, 96, "DejaVu Serif", 15, FW_BOLD},
      {"a bold serif of 15 pt, 150 %", &distinct, 144, "DejaVu Serif", 15, FW_BOLD},
      {"a bold serif of 15 pt, 300 %", &distinct, 288, "DejaVu Serif", 15, FW_BOLD},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    std::optional<RegistryValue> font;
    if (each.font != nullptr) {
      font.emplace(L"Control Panel\\Desktop\\WindowMetrics", L"MessageFont", REG_BINARY, each.font,
                   static_cast<DWORD>(sizeof *each.font));
    }
    const RegistryValue dpi(L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &each.dpi,
                            sizeof each.dpi);
    const auto dialogs = MeasureInChild();
    ASSERT_EQ(dialogs.size(), 2u) << "the question and the error";
    for (const auto& measured : dialogs) {
      SCOPED_TRACE(measured.at("face") + " at " + measured.at("dpi") + " DPI");
      ASSERT_EQ(measured.at("dpi"), std::to_string(each.dpi)) << "the scale was not set";
      EXPECT_EQ(measured.at("face"), each.face);
      if (each.font != nullptr) {
        EXPECT_EQ(measured.at("drawn_face"), each.face);
      }
      // A template holds whole points: the system's size, to the nearest pixel where it is
      // none (Wine's 11 pixels at 96 DPI are 8.25 pt), exactly where it is.
      EXPECT_LE(
          std::abs(std::stoi(measured.at("height")) - std::stoi(measured.at("system_height"))), 1);
      if (each.points != 0) {
        EXPECT_EQ(measured.at("height"), std::to_string(-MulDiv(each.points, each.dpi, 72)));
      }
      EXPECT_EQ(measured.at("weight"), std::to_string(each.weight));
      // Dialog units are the font's: the layout is made for it.
      EXPECT_EQ(measured.at("base_units"), measured.at("font_units"));
      // The system's icon at the scale's size, drawn from an image of that size.
      const std::string icon = std::to_string(MulDiv(32, each.dpi, 96));
      EXPECT_EQ(measured.at("icon"), icon + "x" + icon);
      EXPECT_EQ(measured.at("icon_image"), icon);
      EXPECT_EQ(measured.at("clipped_texts"), "0")
          << (measured.count("clipped") != 0 ? measured.at("clipped") : "");
      EXPECT_EQ(measured.at("controls_outside"), "0");
    }
  }
}

}  // namespace
