// A write cut short while patching, on the host: a file size limit stops the write of Data/25
// part-way without an error, as a full disk does on Windows. Only the count shows it, and the
// run must stop there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "patch/patch.h"
#include "patch/patch_messages.h"
#include "support/dialog_script.h"
#include "support/installation.h"
#include "support/test_form.h"

namespace {

TEST(RunPatchShortWrite, AWriteCutShortStopsTheRunThere) {
  constexpr rlim_t kLimit = 1000;
  const std::array<formwriter::Bytes, 4> entries = {
      AsBytes("#!/bin/sh\n"), AsBytes(std::string(200, 't')), AsBytes(std::string(3000, '5')),
      AsBytes("[Game]\r\nnew=1\r\n")};
  const TestForm form(entries);
  TestInstallation install;
  install.InstallGame();
  install.PointToGame();
  DialogScript script({Click("OK")});
  {
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = kLimit;
    const auto saved_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    RunPatch();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, saved_handler);
  }
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].Text, PatchMessages::MsgApplyFailed);
  EXPECT_EQ(install.Read("Duskhollow.exe"), AsString(entries[0]));
  EXPECT_EQ(install.Read("Data/tutorial"), AsString(entries[1]));
  EXPECT_EQ(install.Read("Data/25"), std::string(kLimit, '5'));
  EXPECT_EQ(install.Read("Game.ini"), "old Game.ini");
}

}  // namespace
