#include <gtest/gtest.h>

#include "driver/messages.h"

TEST(Messages, StopProgramThrows) {
  EXPECT_THROW(qx::stopprogram(""), qx::StopProgram);
}

#include "driver/run_state.h"

TEST(RunState, ResetRestoresDefaults) {
  qx::qx_module.from0to1tol = 0.001f;
  qx::resetrunstate();
  EXPECT_FLOAT_EQ(qx::qx_module.from0to1tol, 0.00001f);
}
