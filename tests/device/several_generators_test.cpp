/*
 * Runs a HidLink against a simulated hidapi with several devices plugged in and checks which
 * generator it takes, keeps and writes to. Each test plugs devices, hands the link a chooser and
 * starts the search with test0; hot-plug is then played by changing the simulated device list
 * first and notifying the link second. The list and the record of writes belong to the double, so
 * they are shared by everything in a test. The last test needs no link: it checks namesGenerator
 * against real files in a scratch folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device/generator_choice.h"
#include "device/hid_link.h"
#include "fake_hidapi_fixture.h"
#include "hidapi/hidapi_bus.h"
#include "support/fake_hidapi.h"
#include "support/scratch_files.h"

namespace fgx01 {

// Two generators on the hidapi double, a link with a chooser that stands for --device and for
// the generators other programs hold.

namespace {

// Passed to the link through std::ref, so that the link calls this very object: the test can read
// asked afterwards and change heldElsewhere between two calls.
struct BenchChooser {
  std::string wanted;                   // --device; empty: any
  std::set<std::string> heldElsewhere;  // serial numbers other programs hold
  std::vector<std::string> asked;

  bool operator()(const HidInterfaceInfo& info) {
    asked.push_back(info.serialNumber);
    // An empty wanted has to skip this check, because namesGenerator answers false for an empty
    // name and every generator would be refused.
    if (!wanted.empty() && !namesGenerator(info, wanted)) return false;
    return heldElsewhere.count(info.serialNumber) == 0;
  }
};

// Two generators with the same vendor and product numbers, told apart by serial and path, and
// between them a device with other numbers that must never reach the chooser.
void plugBench() {
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01, L"A1");
  fake_hidapi::plug("/dev/hidraw3", 0x046d, 0xc52b, L"MOUSE");
  fake_hidapi::plug("/dev/hidraw5", 0xfedc, 0x0e01, L"B2");
}

// One entry per write, repeats included, so comparing with a one-element list also proves that
// there was a single write.
std::vector<std::string> pathsWritten() {
  std::vector<std::string> paths;
  for (const auto& call : fake_hidapi::writes()) paths.push_back(call.path);
  return paths;
}

}  // namespace

using SeveralGenerators = FakeHidapiTest;

TEST_F(SeveralGenerators, TheChooserDecidesWhichGeneratorIsTakenAndNothingElseIsWritten) {
  struct Case {
    const char* name;
    std::string wanted;
    std::set<std::string> heldElsewhere;
    // Makes /dev/hidraw5 refuse to open. The generator is still the chosen one, so the link
    // follows it and reports its path, but stays in NoAccess and writes nothing.
    bool denyB = false;
    std::string taken;  // empty: none, demonstration mode
    LinkState state;
  };
  const Case cases[] = {
      {"neither held: the last listed", "", {}, false, "/dev/hidraw5", LinkState::Connected},
      {"the last one held: the other", "", {"B2"}, false, "/dev/hidraw2", LinkState::Connected},
      {"both held: none", "", {"A1", "B2"}, false, "", LinkState::NoGenerator},
      {"--device by serial", "A1", {}, false, "/dev/hidraw2", LinkState::Connected},
      {"--device by path", "/dev/hidraw5", {}, false, "/dev/hidraw5", LinkState::Connected},
      {"--device names a held one", "A1", {"A1"}, false, "", LinkState::NoGenerator},
      {"--device names one not plugged in", "C3", {}, false, "", LinkState::NoGenerator},
      {"--device names a mouse's serial", "MOUSE", {}, false, "", LinkState::NoGenerator},
      {"--device names one without access", "B2", {}, true, "/dev/hidraw5", LinkState::NoAccess},
  };
  for (const auto& c : cases) {
    // The double's state outlives a loop pass; without the reset, devices, refusals and writes of
    // the previous case would count in this one.
    fake_hidapi::reset();
    plugBench();
    if (c.denyB) fake_hidapi::denyAccess("/dev/hidraw5");
    HidapiBus bus;
    {
      HidLink link(bus);
      BenchChooser chooser{c.wanted, c.heldElsewhere, {}};
      link.setChooser(std::ref(chooser));
      link.test0();
      EXPECT_EQ(link.state(), c.state) << c.name;
      EXPECT_EQ(link.followsOne(), !c.taken.empty()) << c.name;
      EXPECT_EQ(chooser.asked.size() <= 2, true) << c.name << ": only generators are offered";
      for (const std::string& serial : chooser.asked) EXPECT_NE(serial, "MOUSE") << c.name;
      // Sent in every state: unless the link is connected, the write must leave no trace in the
      // double.
      link.USBWrite(std::vector<std::uint8_t>{0x01});
      const std::vector<std::string> expected = c.state == LinkState::Connected
                                                    ? std::vector<std::string>{c.taken}
                                                    : std::vector<std::string>{};
      EXPECT_EQ(pathsWritten(), expected) << c.name;
      // With no generator taken there is no path to compare.
      if (!c.taken.empty()) {
        EXPECT_EQ(link.devicePath(), c.taken) << c.name;
      }
    }
  }
}

TEST_F(SeveralGenerators, HotPlugFollowsTheTakenGeneratorOnlyEvenUnderANewNode) {
  plugBench();
  HidapiBus bus;
  HidLink link(bus);
  BenchChooser chooser;
  link.setChooser(std::ref(chooser));
  link.test0();
  ASSERT_EQ(link.devicePath(), "/dev/hidraw5");
  ASSERT_EQ(link.deviceSerial(), "B2");

  // The other one going and coming changes nothing.
  fake_hidapi::unplug("/dev/hidraw2");
  // The link is told separately of a change in the device list, by path for a removal.
  // interfaceAdded gets no path and has to find the newcomer in the list, so plugging must come
  // before it.
  link.interfaceRemoved("/dev/hidraw2");
  EXPECT_EQ(link.state(), LinkState::Connected);
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01, L"A1");
  EXPECT_FALSE(link.interfaceAdded());

  // Its own pulled out: the other one, free as it is, is not taken in its place.
  fake_hidapi::unplug("/dev/hidraw5");
  link.interfaceRemoved("/dev/hidraw5");
  EXPECT_EQ(link.state(), LinkState::Disconnected);
  // A1 is plugged in again and held by nobody at this point, so the refusal comes from the link
  // keeping to B2.
  EXPECT_FALSE(link.interfaceAdded());
  EXPECT_EQ(link.state(), LinkState::Disconnected);

  // Back under another node, known by its serial number.
  fake_hidapi::plug("/dev/hidraw9", 0xfedc, 0x0e01, L"B2");
  EXPECT_TRUE(link.interfaceAdded());
  EXPECT_EQ(link.state(), LinkState::Connected);
  EXPECT_EQ(link.devicePath(), "/dev/hidraw9");
  link.USBWrite(std::vector<std::uint8_t>{0x01});
  EXPECT_EQ(pathsWritten(), std::vector<std::string>{"/dev/hidraw9"});
  // The single entry shows two things: the search began with the last listed generator and stopped
  // once it was accepted, and the later returns were settled without the chooser.
  EXPECT_EQ(chooser.asked, std::vector<std::string>{"B2"}) << "asked once, at the first search";
}

TEST_F(SeveralGenerators, WithoutASerialNumberTheTakenGeneratorIsKnownByItsPath) {
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
  HidapiBus bus;
  HidLink link(bus);
  BenchChooser chooser;
  link.setChooser(std::ref(chooser));
  link.test0();
  ASSERT_EQ(link.state(), LinkState::Connected);
  fake_hidapi::unplug("/dev/hidraw2");
  link.interfaceRemoved("/dev/hidraw2");
  fake_hidapi::plug("/dev/hidraw4", 0xfedc, 0x0e01);
  // With no serial to compare, only the old path counts as the same generator; /dev/hidraw4 stays
  // plugged in below and is still passed over.
  EXPECT_FALSE(link.interfaceAdded()) << "another node without a serial is another generator";
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
  EXPECT_TRUE(link.interfaceAdded());
  EXPECT_EQ(link.devicePath(), "/dev/hidraw2");
}

TEST_F(SeveralGenerators, InDemonstrationModeTheFirstFreeGeneratorPluggedInIsTaken) {
  HidapiBus bus;
  HidLink link(bus);
  BenchChooser chooser{"", {"A1"}, {}};
  link.setChooser(std::ref(chooser));
  link.test0();
  ASSERT_EQ(link.state(), LinkState::NoGenerator);
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01, L"A1");
  EXPECT_FALSE(link.interfaceAdded()) << "held by another program";
  fake_hidapi::plug("/dev/hidraw5", 0xfedc, 0x0e01, L"B2");
  // No generator has been taken yet, so the chooser still decides. A1 remains in the list and
  // remains refused, while B2 passes.
  EXPECT_TRUE(link.interfaceAdded());
  EXPECT_EQ(link.deviceSerial(), "B2");
}

TEST_F(SeveralGenerators, ChoosingBeforeStartUpOpensNothingAndTheSearchTakesTheSameOne) {
  plugBench();
  HidapiBus bus;
  HidLink link(bus);
  BenchChooser chooser{"", {"B2"}, {}};
  link.setChooser(std::ref(chooser));
  const std::optional<HidInterfaceInfo> chosen = link.chooseNow();
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->serialNumber, "A1");
  EXPECT_EQ(fake_hidapi::openHandles(), 0u);
  // A fresh search would now take B2, the last listed, so ending on /dev/hidraw2 shows that test0
  // uses the earlier choice.
  chooser.heldElsewhere.clear();  // B2's holder ends: the choice made stands
  link.test0();
  EXPECT_EQ(link.devicePath(), "/dev/hidraw2");
}

TEST(GeneratorChoice, WhatDeviceNames) {
  const ScratchFolder folder("generator-choice");
  const std::string base = folder.path().string();
  const std::string node = base + "/hidraw7";
  const std::string link = base + "/by-serial-A1";
  { std::ofstream(node.c_str()) << ""; }
  // The link gives the node a second path, so a match through it requires following the link to
  // its target rather than comparing text.
  ASSERT_EQ(::symlink(node.c_str(), link.c_str()), 0);
  const HidInterfaceInfo withSerial{node, 0xfedc, 0x0e01, "A1"};
  const HidInterfaceInfo without{node, 0xfedc, 0x0e01, ""};
  struct Case {
    const HidInterfaceInfo* info;
    std::string wanted;
    bool names;
  };
  // Serials match with case. An empty name matches nothing, not even a generator whose serial is
  // empty too, and a bare file name does not stand for the full path.
  const Case cases[] = {
      {&withSerial, "A1", true},       {&withSerial, node, true},
      {&withSerial, link, true},       {&withSerial, "a1", false},
      {&withSerial, "", false},        {&without, "", false},
      {&without, node, true},          {&withSerial, base + "/hidraw8", false},
      {&withSerial, "hidraw7", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(namesGenerator(*c.info, c.wanted), c.names) << c.wanted;
  }
}

}  // namespace fgx01
