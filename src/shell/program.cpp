#include "shell/program.h"

#include "forms/application.h"
#include "patch/patch.h"
#include "patch/worker.h"
#include "shell/form1.h"

int ProgramMain(const std::vector<std::string>& arguments) {
  const bool worker = arguments.size() == 1 && arguments[0] == worker::kArgument;
  PatchRole = worker ? TPatchRole::Worker : TPatchRole::Player;
  const int exit_code = RunProgram([] {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  });
  // The player's start that waits for the worker reads the outcome from the exit code.
  if (worker && exit_code == 0) return static_cast<int>(PatchExitCode);
  return exit_code;
}
