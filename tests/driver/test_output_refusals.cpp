// A file that the job cannot write is found once the input is read, not
// after the whole run: the example job, its outputs named where they cannot
// be written, is refused with exit 1 before its first cycle, with a message
// that names the file and the reason. Permissions do not stop root: run as
// root, the rows that need them are run as the user nobody.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver_test_util.h"

namespace fs = std::filesystem;

namespace {

const std::string quenlorix = std::string(QX_BINARY_DIR) + "/solver/quenlorix";

// Runs quenlorix on the input in the folder dir, as the user of the ids
// when they are given (the test runs as root), with the screen into the
// file screen; the exit status, -1 when the program did not end by itself.
int runin(const fs::path& dir, const fs::path& input, const fs::path& screen, const passwd* user) {
  std::string program = quenlorix, arg = input.string();
  char* argv[] = {program.data(), arg.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    if (user != nullptr &&
        (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0))
      _exit(126);
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct Row {
  std::string name;
  std::vector<std::pair<std::string, std::string>> edits;
  std::function<void(const fs::path&)> prepare;
  std::string message;  // with DIR for the job's folder
  bool permissions = false;
  bool otheruser = false;  // the file is another user's: root stages it, nobody runs the job
};

}  // namespace

TEST(OutputRefusals, AnOutputTheJobCannotWriteRefusesItBeforeTheFirstCycle) {
  const auto folder = [](const char* name) {
    return [name](const fs::path& dir) { fs::create_directory(dir / name); };
  };
  const auto nothing = [](const fs::path&) {};
  const std::string output = "outputfile example.xplor";
  const Row rows[] = {
      {"missing folder", {{output, "outputfile DIR/nodir/res.xplor"}}, nothing,
       "Error, the output file DIR/nodir/res.xplor cannot be written: no such folder."},
      {"a folder's name", {{output, "outputfile DIR/adir.xplor"}}, folder("adir.xplor"),
       "Error, the output file DIR/adir.xplor cannot be written: it is a folder."},
      // the second of two outputs, in another format
      {"second output", {{output, "outputfile DIR/example.xplor DIR/nodir/res.ccp4"}}, nothing,
       "Error, the output file DIR/nodir/res.ccp4 cannot be written: no such folder."},
      // the kept densities of three runs: best1_, best2_, best3_
      {"kept density", {{"randomseed 3", "randomseed 3\nrepeatmode 3\nbestdensities 3"}}, folder("best2_example.xplor"),
       "Error, the kept density best2_example.xplor cannot be written: it is a folder."},
      {"full reflection list", {{"randomseed 3", "randomseed 3\nfullreflections DIR/nodir/full.hkl"}}, nothing,
       "Error, the full reflection list DIR/nodir/full.hkl cannot be written: no such folder."},
      // written into the working folder
      {"maximum-entropy density", {{"randomseed 3", "randomseed 3\nmem yes"}}, folder("memmed.xplor"),
       "Error, the maximum-entropy density memmed.xplor cannot be written: it is a folder."},
      {"viewer's map", {{"randomseed 3", "randomseed 3\nviewprogress vesta"}}, folder("tmpqx4viewer.xplor"),
       "Error, the viewer's map tmpqx4viewer.xplor cannot be written: it is a folder."},
      // every fallback name taken: the map of the run would have nowhere to go
      {"fallback names", {{"randomseed 3", "randomseed 3\nrewriteoutput no"}},
       [](const fs::path& dir) {
         for (int n = 0; n <= 99; ++n)
           qxtest::writefile(dir / ((n < 10 ? "qxrho0" : "qxrho") + std::to_string(n) + ".xplor"), "taken\n");
         qxtest::writefile(dir / "example.xplor", "the earlier map\n");
       },
       "Error, the output file example.xplor exists and rewriteoutput is no, but no fallback file qxrho00.xplor to "
       "qxrho99.xplor is free for it."},
      {"read-only folder", {{output, "outputfile DIR/ro/res.xplor"}},
       [](const fs::path& dir) {
         fs::create_directory(dir / "ro");
         qxtest::writefile(dir / "ro/res.xplor", "a map the user may write\n");
         fs::permissions(dir / "ro/res.xplor", fs::perms(0666));
         fs::permissions(dir / "ro", fs::perms(0555));
       },
       "Error, the output file DIR/ro/res.xplor cannot be written: the folder is not writable.", true},
      {"write-protected file", {{output, "outputfile DIR/kept.xplor"}},
       [](const fs::path& dir) {
         qxtest::writefile(dir / "kept.xplor", "the user's map\n");
         fs::permissions(dir / "kept.xplor", fs::perms(0444));
       },
       "Error, the output file DIR/kept.xplor cannot be written: the file is write-protected.", true},
      {"write-protected viewer's map", {{"randomseed 3", "randomseed 3\nviewprogress chimera"}},
       [](const fs::path& dir) {
         qxtest::writefile(dir / "tmpqx4viewer.ccp4", "the map the user keeps\n");
         fs::permissions(dir / "tmpqx4viewer.ccp4", fs::perms(0444));
       },
       "Error, the viewer's map tmpqx4viewer.ccp4 cannot be written: the file is write-protected.", true},
      // a shared folder like /tmp: open to all, but a file in it is replaced
      // by its owner or the folder's only
      {"another user's file in a sticky folder", {{output, "outputfile DIR/shared/res.xplor"}},
       [](const fs::path& dir) {
         fs::create_directory(dir / "shared");
         fs::permissions(dir / "shared", fs::perms(01777));
         qxtest::writefile(dir / "shared/res.xplor", "another user's map\n");
         fs::permissions(dir / "shared/res.xplor", fs::perms(0666));
       },
       "Error, the output file DIR/shared/res.xplor cannot be written: the file belongs to another user in a sticky "
       "folder.",
       true, true},
  };
  // root passes every permission: those rows run as nobody
  const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path dir = qxtest::scratchdir() / "job";
    fs::create_directories(dir);
    if (row.otheruser && geteuid() != 0) continue;  // no other user's file can be made
    if (row.permissions && geteuid() == 0) {
      if (nobody == nullptr) continue;  // no such user here
      ASSERT_EQ(chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    row.prepare(dir);
    const auto indir = [&dir](std::string text) {
      for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir.string());
      return text;
    };
    std::string job = qxtest::exampletext();
    for (const auto& [from, to] : row.edits) {
      ASSERT_NE(job.find(from), std::string::npos) << from;
      job.replace(job.find(from), from.size(), indir(to));
    }
    qxtest::writefile(dir / "example.inp", job);
    const std::string message = indir(row.message);

    const fs::path screen = dir.parent_path() / "screen.txt";
    EXPECT_EQ(runin(dir, dir / "example.inp", screen, row.permissions ? nobody : nullptr), 1);
    const std::string log = qxtest::readfile(dir / "example.qxlog");
    EXPECT_NE(qxtest::readfile(screen).find(message), std::string::npos) << qxtest::readfile(screen);
    EXPECT_NE(log.find(message), std::string::npos);
    EXPECT_EQ(log.find("# Iteration #"), std::string::npos) << "the job ran before it was refused";
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    if (fs::exists(dir / "ro")) fs::permissions(dir / "ro", fs::perms::owner_all, fs::perm_options::add);
  }
}

// What the check leaves alone: with rewriteoutput no an output name that
// exists, even as a folder, is no fault, since the density then goes to a
// fallback name; and a job whose files can all be written runs as before.
TEST(OutputRefusals, AJobThatCanWriteItsFilesRuns) {
  const fs::path dir = qxtest::scratchdir();
  fs::create_directory(dir / "example.xplor");
  qxtest::writefile(dir / "example.inp", qxtest::examplejob(dir, {{"randomseed 3", "randomseed 3\nrewriteoutput no"}}));
  EXPECT_EQ(runin(dir, dir / "example.inp", dir / "screen.txt", nullptr), 0) << qxtest::readfile(dir / "screen.txt");
  EXPECT_GT(fs::file_size(dir / "qxrho00.xplor"), 70000u);
  EXPECT_TRUE(fs::is_directory(dir / "example.xplor"));
}
