// The process's DPI awareness, declared once at start, before its first window: per-monitor (v2)
// where the system has it, else system-wide, else none (Windows XP, which draws every program at
// its own DPI). Declared at run time, since the executable carries no manifest.
#pragma once

#include <functional>

enum class TDpiAwareness { Unaware, SystemAware, PerMonitorV2 };

// The system's functions that declare an awareness, each empty where the system lacks it. Each
// returns whether the system took the declaration: one already made (by the user's compatibility
// settings, or Wine's own) is refused.
struct TDpiAwarenessFunctions {
  std::function<bool()> PerMonitorV2;  // Windows 10 1703 and later
  std::function<bool()> SystemAware;   // Vista and later
};

// Declares the best awareness `system` offers and returns what it took.
TDpiAwareness DeclareDpiAwareness(const TDpiAwarenessFunctions& system);
