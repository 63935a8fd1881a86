#include <gtest/gtest.h>

#include "driver/messages.h"

TEST(Messages, StopProgramThrows) {
  EXPECT_THROW(qx::stopprogram(""), qx::StopProgram);
}
