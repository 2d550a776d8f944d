/*
 * Checks how a chooser answers yes or no to one offered generator, from the name the user asked
 * for and from the claims kept in a folder. Two GeneratorClaims on the same scratch folder play
 * two programs, so everything runs in one process and a holder's pid is the test's own.
 */
#include "remote/generator_chooser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "remote/generator_claims.h"
#include "support/scratch_files.h"

namespace fgx01 {

// The chooser joins --device and the claims of the programs of one user, which share a folder.

namespace {

// The two numbers are the same in all three, so only the path and the serial number tell these
// generators apart.
const HidInterfaceInfo kA{"/dev/hidraw2", 0xfedc, 0x0e01, "A1"};
const HidInterfaceInfo kB{"/dev/hidraw5", 0xfedc, 0x0e01, "B2"};
const HidInterfaceInfo kNoSerial{"/dev/hidraw7", 0xfedc, 0x0e01, ""};

}  // namespace

TEST(GeneratorChooser, TakesWhatDeviceNamesAndNoOtherProgramHolds) {
  const ScratchFolder folder("chooser");
  const std::string base = folder.path().string();
  // Holds kA until the test ends, so each row that offers kA meets a holder and each other row
  // does not.
  GeneratorClaims other(base, 1, "");
  ASSERT_TRUE(other.take(kA));

  struct Case {
    const char* name;
    std::string wanted;
    const HidInterfaceInfo* offered;
    bool taken;
    bool refusalNamesHolder;
  };
  // A name that does not match is a plain no: "A1" wanted and kB offered gives false with no
  // refusal, since nobody stands in the way.
  const Case cases[] = {
      {"free, any", "", &kB, true, false},
      {"held, any", "", &kA, false, true},
      {"free, named by serial", "B2", &kB, true, false},
      {"free, named by path", "/dev/hidraw5", &kB, true, false},
      {"free, another one named", "A1", &kB, false, false},
      {"held, named", "A1", &kA, false, true},
      {"without serial, named by path", "/dev/hidraw7", &kNoSerial, true, false},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so that kB, taken in the first row, is free again for the rows after
    // it.
    GeneratorClaims mine(base, 2, "-2");
    GeneratorChooser chooser(c.wanted, &mine);
    EXPECT_EQ(chooser(*c.offered), c.taken) << c.name;
    EXPECT_EQ(chooser.lastRefusal().has_value(), c.refusalNamesHolder) << c.name;
    if (c.refusalNamesHolder) {
      const GeneratorChooser::Refusal& refusal = *chooser.lastRefusal();
      EXPECT_EQ(refusal.holder.pid, ::getpid()) << c.name;
      EXPECT_EQ(refusalText(refusal), "the FGX01 A1 is in use by another fgx01 (process " +
                                          std::to_string(::getpid()) +
                                          "); end that one first, or choose another with --device")
          << c.name;
    }
  }
}

TEST(GeneratorChooser, WhatItTookIsHeldUntilItsClaimsEnd) {
  const ScratchFolder folder("chooser-held");
  const std::string base = folder.path().string();
  std::optional<GeneratorClaims> first(std::in_place, base, 1, "");
  GeneratorChooser firstChooser("", &*first);
  ASSERT_TRUE(firstChooser(kNoSerial));

  GeneratorClaims second(base, 2, "-2");
  GeneratorChooser secondChooser("", &second);
  EXPECT_FALSE(secondChooser(kNoSerial));
  ASSERT_TRUE(secondChooser.lastRefusal().has_value());
  // With position 0, rfind() only tries the start of the text, which makes this a prefix check.
  EXPECT_EQ(refusalText(*secondChooser.lastRefusal()).rfind("the FGX01 /dev/hidraw7 is in use", 0),
            0u)
      << "a generator without a serial number is named by its path";

  // firstChooser was given a pointer to the claims destroyed here, so it is not called after this
  // line.
  first.reset();  // the first program ends
  EXPECT_TRUE(secondChooser(kNoSerial));
}

TEST(GeneratorChooser, AClaimFileThatCannotBeMadeDoesNotKeepTheGeneratorFromItsUser) {
  const ScratchFolder folder("chooser-unclaimable");
  const std::string base = folder.path().string();
  const std::string claim = GeneratorClaims::claimPath(base, kB);
  // A link where the claim file belongs makes the claim fail without any holder.
  ASSERT_EQ(::symlink((base + "/elsewhere").c_str(), claim.c_str()), 0);
  GeneratorClaims mine(base, 1, "");
  GeneratorChooser chooser("", &mine);
  EXPECT_TRUE(chooser(kB));
  EXPECT_FALSE(chooser.lastRefusal().has_value());
}

// A null claims pointer leaves out the question of holders, so no answer here comes with a
// refusal.
TEST(GeneratorChooser, WithoutClaimsOnlyDeviceDecides) {
  GeneratorChooser any("", nullptr);
  EXPECT_TRUE(any(kA));
  EXPECT_TRUE(any(kB));
  GeneratorChooser named("B2", nullptr);
  EXPECT_FALSE(named(kA));
  EXPECT_TRUE(named(kB));
  EXPECT_FALSE(named.lastRefusal().has_value());
}

}  // namespace fgx01
