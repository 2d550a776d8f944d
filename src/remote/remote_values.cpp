#include "remote/remote_values.h"

#include <algorithm>

#include "remote/remote_slots.h"
#include "remote/shared_block.h"

int remoteFunction(std::int32_t slot) {
  if (slot > 4) return 5;
  if (slot < 0) return 1;
  return slot;
}

double limitRemoteFrequency(double hertz) {
  if (hertz > 1000000) hertz = 1000000;
  if (hertz >= 5000) hertz = hertz / 1000;
  if (hertz < 0.1) hertz = hertz * 1000;
  if (hertz < 0.005) hertz = 0.005;
  return hertz;
}

double limitRemoteOffset(double volts) {
  return std::clamp(volts, -2.5, 2.5);
}

double limitRemoteAmplitude(double volts) {
  if (volts > 8) return 8;
  if (volts < 0.2) return 0.2;
  return volts;
}

int remoteRangeCode(double hertz) {
  if (hertz >= 50000) return 8;
  if (hertz >= 5000) return 7;
  if (hertz >= 500) return 6;
  if (hertz >= 50) return 5;
  if (hertz >= 5) return 4;
  if (hertz >= 0.5) return 3;
  if (hertz >= 0.05) return 2;
  return 1;
}

std::string remoteLibraryFileName(const SharedBlock& block) {
  const std::int32_t length =
      std::min(block.get(remote_slots::kNameLength), remote_slots::kLongestName);
  std::string name;
  for (std::int32_t i = 0; i < length; ++i) {
    name.push_back(static_cast<char>(
        block.get(remote_slots::kNameStart + static_cast<std::size_t>(i)) & 0xFF));
  }
  return name;
}
