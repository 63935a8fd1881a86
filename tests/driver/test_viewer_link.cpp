// The link to an outside viewer: the lock file, the monitor script (the
// built-in one run against a stand-in of Chimera, or the user's own), a fake
// chimera first on PATH, and the tidying at the end and after a stop.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../data/density_file_fixture.h"
#include "../oracle_spawn.h"
#include "driver/run_job.h"
#include "driver/services/viewer_link.h"
#include "driver/state/qx_module.h"
#include "driver/state/run_state.h"
#include "driver_test_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

namespace fs = std::filesystem;

// The viewer's files have fixed names in the working directory: each test
// works in its own folder, with PATH as it found it afterwards.
class ViewerLink : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qxtest::scratchdir();
    home = fs::current_path();
    fs::current_path(dir);
    const char* p = std::getenv("PATH");
    path = p != nullptr ? p : "";
    qx::resetrunstate();
  }
  void TearDown() override {
    fs::current_path(home);
    setenv("PATH", path.c_str(), 1);
  }
  // A fake chimera first on PATH: it notes its arguments and whether the
  // lock file and the script were there when it started.
  void fakechimera() {
    fs::create_directory(dir / "bin");
    qxtest::writefile(dir / "bin" / "chimera",
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" > chimera_args.txt\n"
                      "[ -f qxtmplock ] && echo lock >> chimera_args.txt\n"
                      "[ -f watchquenlorixtmp.py ] && echo script >> chimera_args.txt\n");
    fs::permissions(dir / "bin" / "chimera", fs::perms::owner_all);
    setenv("PATH", ((dir / "bin").string() + ":" + path).c_str(), 1);
  }
  // Waits for the viewer the job started; its exit status.
  int waitviewer() {
    int status = -1;
    EXPECT_GT(qx::qx_module.viewerpid, 0);
    if (waitpid(qx::qx_module.viewerpid, &status, 0) != qx::qx_module.viewerpid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path dir, home;
  std::string path;
};

const std::vector<int> grid{12, 15, 18};
const std::vector<float> cell{7.5f, 8.25f, 9.5f, 90.0f, 101.5f, 90.0f};

// The viewer's map read back by gemmi (CCP4) or cctbx (XPLOR) and compared
// with the job's density: "ok", "skip" without the libraries.
std::string checkmap(const std::string& kind, const fs::path& map) {
  std::string words = kind + "\n" + map.string() + "\n";
  for (int n : grid) words += std::to_string(n) + "\n";
  for (float p : cell) words += std::to_string(p) + "\n";
  const fs::path in = map.parent_path() / "oracle_in.txt", out = map.parent_path() / "oracle_out.txt";
  qxtest::writefile(in, words);
  const int status = runoracle("density_maps.py", {in.string(), out.string()});
  if (status == 77) return "skip";
  return qxtest::readfile(out) + (status == 0 ? "" : "status " + std::to_string(status));
}

}  // namespace

TEST_F(ViewerLink, ChimeraRunsOnTheBuiltInScriptWhileTheLockExists) {
  fakechimera();
  densfix::setjob3d(grid, cell);
  auto& m = qx::qx_module;
  m.viewprogress = qx::ProgressViewer::chimera;
  m.viewprogressperiod = 5;
  // the engine's order: the first map, then the link
  qx::writeforviewer();
  CaptureStdout();
  qx::runviewer();
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_TRUE(fs::exists("qxtmplock"));
  EXPECT_TRUE(fs::exists("watchquenlorixtmp.py"));
  ASSERT_EQ(waitviewer(), 0);
  EXPECT_EQ(qxtest::readfile("chimera_args.txt"), "watchquenlorixtmp.py\nlock\nscript\n");

  // the script keeps to the lock-file protocol (run in a folder of its own)
  fs::create_directory(dir / "monitor");
  fs::copy_file("watchquenlorixtmp.py", dir / "monitor" / "watchquenlorixtmp.py");
  EXPECT_EQ(runoracle("chimera_monitor.py", {(dir / "monitor").string(), "watchquenlorixtmp.py"}), 0);

  // a later map replaces the first by a rename
  for (float& v : m.rho) v *= 2.0f;
  const std::string first = qxtest::readfile("tmpqx4viewer.ccp4");
  qx::writeforviewer();
  EXPECT_NE(qxtest::readfile("tmpqx4viewer.ccp4"), first);
  EXPECT_FALSE(fs::exists("tmpqx4viewer2.ccp4"));
  for (float& v : m.rho) v /= 2.0f;
  qx::writeforviewer();

  qx::removeforviewer();
  EXPECT_FALSE(fs::exists("qxtmplock"));
  EXPECT_FALSE(fs::exists("watchquenlorixtmp.py"));
  EXPECT_EQ(m.viewerlinked, 0);
  // the last map stays for the user
  const std::string result = checkmap("check-ccp4", dir / "tmpqx4viewer.ccp4");
  if (result == "skip") GTEST_SKIP() << "gemmi or cctbx not available";
  EXPECT_EQ(result, "ok\n");
}

TEST_F(ViewerLink, TheUsersOwnScriptIsCopiedAndKept) {
  fakechimera();
  const std::string own = "# my own monitor\n";
  qxtest::writefile("watchquenlorix.py", own);
  qxtest::writefile("watchquenlorixtmp.py", "# left by an earlier job, replaced\n");
  qx::qx_module.viewprogress = qx::ProgressViewer::chimera;
  qx::runviewer();
  EXPECT_EQ(qxtest::readfile("watchquenlorixtmp.py"), own);
  ASSERT_EQ(waitviewer(), 0);
  qx::removeforviewer();
  EXPECT_FALSE(fs::exists("watchquenlorixtmp.py"));
  EXPECT_EQ(qxtest::readfile("watchquenlorix.py"), own);
}

TEST_F(ViewerLink, VestaGetsOnlyTheLockFileAndAnXplorMap) {
  fakechimera();
  densfix::setjob3d(grid, cell);
  qx::qx_module.viewprogress = qx::ProgressViewer::vesta;
  qx::writeforviewer();
  qx::runviewer();
  EXPECT_TRUE(fs::exists("qxtmplock"));
  EXPECT_FALSE(fs::exists("tmpqx4viewer2.xplor"));
  EXPECT_FALSE(fs::exists("tmpqx4viewer.ccp4"));
  const std::string result = checkmap("check-xplor", dir / "tmpqx4viewer.xplor");
  if (result != "skip") EXPECT_EQ(result, "ok\n");
  EXPECT_EQ(qx::qx_module.viewerpid, 0);
  qxtest::writefile("watchquenlorixtmp.py", "# not ours to remove in this mode\n");
  qx::removeforviewer();
  EXPECT_FALSE(fs::exists("qxtmplock"));
  EXPECT_TRUE(fs::exists("watchquenlorixtmp.py"));
  EXPECT_FALSE(fs::exists("chimera_args.txt"));
  EXPECT_TRUE(fs::exists("tmpqx4viewer.xplor"));
  // no viewer: nothing at all
  fs::remove("watchquenlorixtmp.py");
  fs::remove("tmpqx4viewer.xplor");
  qx::qx_module.viewprogress = qx::ProgressViewer::none;
  qx::writeforviewer();
  qx::runviewer();
  EXPECT_FALSE(fs::exists("qxtmplock"));
  EXPECT_FALSE(fs::exists("tmpqx4viewer.xplor"));
}

TEST_F(ViewerLink, AMissingChimeraIsReportedAndTheJobGoesOn) {
  fs::create_directory(dir / "empty");
  setenv("PATH", (dir / "empty").string().c_str(), 1);
  qx::qx_module.viewprogress = qx::ProgressViewer::chimera;
  CaptureStdout();
  qx::runviewer();
  EXPECT_EQ(GetCapturedStdout(), "Cannot start chimera: No such file or directory.\n");
  EXPECT_EQ(qx::qx_module.viewerpid, 0);
  EXPECT_TRUE(fs::exists("qxtmplock"));
  EXPECT_TRUE(fs::exists("watchquenlorixtmp.py"));
}

TEST_F(ViewerLink, AStopRemovesTheLockOfALinkMadeByTheJob) {
  bool stopped = false;
  // the lock of an earlier job is not this job's to remove
  qxtest::writefile("qxtmplock", "");
  qxtest::runcaptured(dir / "job.inp", "", stopped, qx::runjob);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(fs::exists("qxtmplock"));

  qx::resetrunstate();
  qx::qx_module.viewprogress = qx::ProgressViewer::vesta;
  qx::runviewer();
  qxtest::runcaptured(dir / "job.inp", "", stopped, qx::runjob);
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(fs::exists("qxtmplock"));
}
