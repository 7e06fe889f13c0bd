// The display scale a window is drawn at, as the system tells it to a DPI-aware process.
#pragma once

#include <windows.h>

namespace backend::win32 {

// The system's DPI: the one a process below per-monitor awareness is drawn at everywhere, and
// the one the system's metrics and fonts are given in.
UINT SystemDpi();

// The DPI `window` is drawn at: its monitor's under per-monitor awareness (Windows 10 1607 and
// later can tell), else the system's.
UINT WindowDpi(HWND window);

// The system metric `index` (SM_CXICON, ...) for `dpi` where the system can tell (Windows 10
// 1607 and later), else at the system's DPI, the only one a process below per-monitor awareness
// is drawn at.
int SystemMetricForDpi(int index, UINT dpi);

}  // namespace backend::win32
