// Every row of the settings table, built from its Hall symbol, against gemmi
// and cctbx (tests/oracles/sg_table_oracle.py, which runs print_sg_table):
// operations, centering, number, reference settings, group flags, and the
// properties of every operation.
#include <gtest/gtest.h>

#include <cstdlib>

#include "oracle.h"

TEST(SgTableOracle, AllRowsAgreeWithGemmiAndCctbx) {
  setenv("QX_BINARY_DIR", QX_BINARY_DIR, 1);
  const std::string out = qxtest::runoracle("sg_table_oracle.py");
  EXPECT_NE(out.find("509 passed, 0 failed"), std::string::npos) << out;
}
