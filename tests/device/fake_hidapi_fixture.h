#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_hidapi.h"

namespace fgx01 {

// Each test starts with nothing plugged in and no planned failure, and must end with every handle
// closed (the buses it made are gone by then) and no call on a handle that was not open.
class FakeHidapiTest : public ::testing::Test {
 protected:
  FakeHidapiTest() { fake_hidapi::reset(); }
  ~FakeHidapiTest() override {
    EXPECT_EQ(fake_hidapi::openHandles(), 0u);
    EXPECT_EQ(fake_hidapi::misuses(), std::vector<std::string>{});
  }
};

}  // namespace fgx01
