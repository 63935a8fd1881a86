// A density holding NaN or an infinity is no map: each writer refuses it at
// its entry, names the file and the problem, and writes nothing, neither
// under the name asked for nor under a fallback name. The job stops where
// the map is one it needs, and goes on where the caller can do without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "data/density_files.h"
#include "density_file_fixture.h"

namespace {

namespace fs = std::filesystem;
using qx::qx_module;

TEST(NonFiniteMaps, NoWriterWritesThem) {
  densfix::setjob3d({6, 4, 5});
  const auto dir = densfix::scratch();
  densfix::InScratch here(dir);
  auto& q = qx_module;
  const struct {
    const char* format;
    const char* routine;
    const char* fileline;
  } formats[] = {
      {"xplor", "Routine WriteXPlor:", "Output file: "},
      {"ccp4", "Routine WriteCCP4:", "File name: "},
      {"zelk", "Routine WriteZelk:", "Output file: "},
  };
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    q.rho[37] = bad;
    for (const auto& f : formats) {
      for (const int rewrite : {1, 0}) {
        const std::string file = std::string("bad") + qx::densityextension(f.format);
        SCOPED_TRACE(file + " " + std::to_string(bad) + " rewriteoutput " + std::to_string(rewrite));
        q.rewriteoutput = rewrite;
        const std::string block = std::string("\n") + f.routine +
                                  "\nError! The density holds values that are not finite numbers.\n" + f.fileline +
                                  file + "\n";
        std::string name = file;
        const size_t before = densfix::logtext().size();
        EXPECT_FALSE(qx::trywriterho(q.rho, name, f.format));
        EXPECT_EQ(densfix::logtext().substr(before), block + "\n");
        name = file;
        const std::string log = densfix::stoplog([&] { qx::writerho(q.rho, name, f.format); },
                                                 "Error during writing of the density. Check the log file.");
        EXPECT_NE(log.find(block + "Stopping.\n\n"), std::string::npos) << log;
        for (const auto& left : fs::directory_iterator(dir))
          EXPECT_EQ(left.path().filename(), "job.qxlog") << "a file was left";
      }
    }
  }
}

}  // namespace
