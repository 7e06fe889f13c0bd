// DPI awareness and the display scale. Every function here that Windows XP lacks is looked up in
// user32 at run time, so that the import list stays XP's.
#include "forms/win32/dpi.h"

#include "forms/backend.h"
#include "forms/win32/win32_common.h"

namespace backend {
namespace {

using SetProcessDpiAwarenessContextFunction = BOOL(WINAPI*)(HANDLE);
using SetProcessDPIAwareFunction = BOOL(WINAPI*)();
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));

template <typename Function>
Function User32Function(const char* name) {
  return win32::LoadedFunction<Function>("user32.dll", name);
}

}  // namespace

TDpiAwarenessFunctions DpiAwarenessFunctions() {
  TDpiAwarenessFunctions functions;
  // Nonzero is success for both.
  if (const auto set =
          User32Function<SetProcessDpiAwarenessContextFunction>("SetProcessDpiAwarenessContext")) {
    functions.PerMonitorV2 = [set] { return set(kPerMonitorAwareV2) != 0; };
  }
  if (const auto set = User32Function<SetProcessDPIAwareFunction>("SetProcessDPIAware"))
    functions.SystemAware = [set] { return set() != 0; };
  return functions;
}

namespace win32 {

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return USER_DEFAULT_SCREEN_DPI;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

UINT WindowDpi(HWND window) {
  static const auto for_window = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  // 0 for a window handle that is not valid.
  if (for_window != nullptr) {
    if (const UINT dpi = for_window(window); dpi != 0) return dpi;
  }
  return SystemDpi();
}

int SystemMetricForDpi(int index, UINT dpi) {
  static const auto for_dpi =
      User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
  if (for_dpi != nullptr) {
    if (const int value = for_dpi(index, dpi); value > 0) return value;
  }
  return GetSystemMetrics(index);
}

}  // namespace win32
}  // namespace backend
