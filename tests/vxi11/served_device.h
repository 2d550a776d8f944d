#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "recording_device.h"
#include "vxi11/vxi11_server.h"

// A server on a free loopback port, the recording device behind it.
class ServedDevice : public testing::Test {
 protected:
  void SetUp() override {
    const auto started = server.start("127.0.0.1", 0);
    ASSERT_TRUE(started) << started.reason();
    port = *started;
  }

  RecordingDevice device;
  fgx01::Vxi11Server server{device};
  std::uint16_t port = 0;
};
