#include <gtest/gtest.h>

#include "platform/text.h"

int main(int argc, char** argv) {
  gorvane::platform::InstallSystemTexts();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
