// This program's own calls to a kernel32 function, sent elsewhere for a while: through the
// program's import table, so that the services it links see the replacement. Windows only.
#pragma once

// The entry of `function` in this program's import table of kernel32.dll; null when the program
// does not import it.
void** KernelImportSlot(const char* function);
// Writes `value` into an import slot; gives what was there.
void* SwapImport(void** slot, void* value);

// `function` goes to `replacement` for the object's life; Original() is the real one.
class KernelImportHook {
 public:
  KernelImportHook(const char* function, void* replacement);
  ~KernelImportHook();
  KernelImportHook(const KernelImportHook&) = delete;
  KernelImportHook& operator=(const KernelImportHook&) = delete;
  // Whether the program imports the function at all: without that, nothing is replaced.
  bool Hooked() const { return slot_ != nullptr; }
  void* Original() const { return original_; }

 private:
  void** slot_;
  void* original_;
};
