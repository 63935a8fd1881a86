// Allowed origin shifts between two solutions: along a polar direction the
// origin is free; elsewhere only the shifts between the origins of the
// group's settings (multiples of 1/2, 1/3, 1/4) are allowed.
#include <gtest/gtest.h>

#include <vector>

#include "driver/state/qx_module.h"
#include "driver/state/run_state.h"
#include "engine/cluster_analysis.h"

namespace {

using qx::qx_module;

qx::SymOp diagonal(int a, int b, int c) {
  qx::SymOp op;
  op.t = {0.0f, 0.0f, 0.0f};
  op.r = {a, 0, 0, 0, b, 0, 0, 0, c};
  return op;
}

void group(const std::vector<qx::SymOp>& ops) {
  qx::resetrunstate();
  qx_module.smop = ops;
  qx_module.nsymprim = static_cast<int>(ops.size());
  qx_module.nsym = qx_module.nsymprim;
}

TEST(ClusterAnalysis, AllowedOriginShiftsOfP1PMinus1AndP2) {
  struct Case {
    const char* group;
    qx::RVector shift;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"P1", {0.3f, 0.123f, 0.77f}, true},          {"P-1", {0.3f, 0.0f, 0.0f}, false},
      {"P-1", {0.5f, 0.5f, 0.0f}, true},            {"P-1", {1.0f / 3.0f, 0.25f, 0.75f}, true},
      {"P-1", {0.2f, 0.0f, 0.0f}, false},           {"P-1", {0.0f, 0.0f, 0.50002f}, false},
      {"P2", {0.0f, 0.37f, 0.5f}, true},            {"P2", {0.3f, 0.37f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    const std::string name = c.group;
    if (name == "P1") group({diagonal(1, 1, 1)});
    if (name == "P-1") group({diagonal(1, 1, 1), diagonal(-1, -1, -1)});
    if (name == "P2") group({diagonal(1, 1, 1), diagonal(-1, 1, -1)});
    EXPECT_EQ(qx::sgallowedorigin(c.shift), c.allowed) << name << " " << c.shift[0] << " " << c.shift[1];
  }
}

}  // namespace
