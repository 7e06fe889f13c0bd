#include "forms/dpi_awareness.h"

TDpiAwareness DeclareDpiAwareness(const TDpiAwarenessFunctions& system) {
  if (system.PerMonitorV2 && system.PerMonitorV2()) return TDpiAwareness::PerMonitorV2;
  if (system.SystemAware && system.SystemAware()) return TDpiAwareness::SystemAware;
  return TDpiAwareness::Unaware;
}
