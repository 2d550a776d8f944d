/*
 * Checks how the window names the generator it drives when generators are present at the start,
 * plugged in or pulled out. Each test changes the interface list of the bus, lets the window
 * notice, and passes the expected texts to expectShown, which compares the title, the connection
 * label and its accessible texts. The name appears while at least two generators are present and
 * goes away again when fewer are left. A parameter table covers the start, and one longer test
 * follows a series of changes.
 */
#include <QAccessible>
#include <QLabel>

#include "front_panel_fixture.h"

namespace fgx01 {

// On a bench with several generators the window says which one it drives: its title and the
// connection state name it, and the state's hover always gives its serial number.
namespace {

const HidInterfaceInfo kA1{"/dev/hidraw2", 0xfedc, 0x0e01, "A1"};
const HidInterfaceInfo kB2{"/dev/hidraw3", 0xfedc, 0x0e01, "B2"};
const HidInterfaceInfo kC3{"/dev/hidraw4", 0xfedc, 0x0e01, "C3"};
// The serial number keeps its default here, so the window has to fall back on the path to name
// this generator.
const HidInterfaceInfo kWithoutSerial{"/dev/hidraw5", 0xfedc, 0x0e01};
// The vendor and product numbers differ from the generators' own, so this device must neither be
// opened nor counted as a second generator.
const HidInterfaceInfo kMouse{"/dev/hidraw0", 0x046d, 0xc077, "M0"};

// The texts are kept together so that one braced list can describe a whole expected situation. For
// detail, an expected value is just the beginning of the hover text.
struct Shown {
  QString title;
  QString state;
  QString detail;
};

class GeneratorNamingTest : public FrontPanelTest {
 protected:
  Shown shown() const {
    const QLabel* state = window->connectionStatus();
    return {window->windowTitle(), state->text(), state->toolTip()};
  }

  // The title, the state and its hover as expected; the state's words are also what a screen
  // reader hears, and its hover the description.
  void expectShown(const Shown& expected, const char* when) {
    const Shown now = shown();
    EXPECT_EQ(now.title, expected.title) << when;
    EXPECT_EQ(now.state, expected.state) << when;
    // Comparing the beginning leaves room for further text after it, while the whole hover goes
    // into the message on failure.
    EXPECT_TRUE(now.detail.startsWith(expected.detail)) << when << ": " << now.detail.toStdString();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(window->connectionStatus());
    // A fatal check returns from this helper alone; the calling test goes on with its next step.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), expected.state) << when;
    // The description is compared with the complete hover, not with the expected beginning, so
    // nothing shown to the eye is kept from a screen reader.
    EXPECT_EQ(read->text(QAccessible::Description), now.detail) << when;
  }

  // The list changes before the window is told, so that a search made in answer to the notice
  // already finds the new device.
  void plug(const HidInterfaceInfo& info) {
    bus.interfaces.push_back(info);
    window->generatorInterfaceAdded();
  }

  void unplug(const HidInterfaceInfo& info) {
    // Entries are matched by path, which differs for each device in these tests, whereas a serial
    // number can be absent.
    std::erase_if(bus.interfaces, [&](const HidInterfaceInfo& i) { return i.path == info.path; });
    window->generatorInterfaceRemoved(QByteArray::fromStdString(info.path));
  }
};

struct NamingCase {
  const char* name;
  std::vector<HidInterfaceInfo> plugged;  // at start; the link takes the last generator
  bool withoutAccess;                     // to the last one
  Shown expected;
};

// GoogleTest finds this function through the type's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const NamingCase& c, std::ostream* out) {
  *out << c.name;
}

// Adds the table's parameter to the shared fixture; the plain fixture stays usable for tests
// without one.
class GeneratorNaming : public GeneratorNamingTest,
                        public ::testing::WithParamInterface<NamingCase> {};

TEST_P(GeneratorNaming, AtTheStart) {
  const NamingCase& c = GetParam();
  bus.interfaces = c.plugged;
  if (c.withoutAccess) {
    // Both ways of opening are refused, since a device that could still be opened for reading
    // would not be entirely without access. The last entry is the one the link chooses.
    bus.failOpen(c.plugged.back().path, HidAccess::Write, "Permission denied");
    bus.failOpen(c.plugged.back().path, HidAccess::Read, "Permission denied");
  }
  start();
  // This text must be the same for all cases, because nothing is known about the bus before the
  // probe.
  expectShown({"FGX01", "Looking for the FGX01", "The USB bus is searched"}, "before the probe");
  EXPECT_EQ(bus.enumerateCalls, 0) << "the bus is not listed before the probe";
  runStartupTicks();
  expectShown(c.expected, c.name);
}

// The pairs show the rule: A1 alone gives the bare title, and A1 with B2 gives "FGX01 - B2", as
// the last one is taken. The mouse beside A1 changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, GeneratorNaming,
    ::testing::Values(
        NamingCase{
            "no generator", {}, false, {"FGX01", "No generator (demonstration)", "No FGX01"}},
        NamingCase{"one generator",
                   {kA1},
                   false,
                   {"FGX01", "FGX01 connected", "Connected at /dev/hidraw2 (serial number A1)."}},
        NamingCase{"one generator beside another device",
                   {kMouse, kA1},
                   false,
                   {"FGX01", "FGX01 connected", "Connected at /dev/hidraw2 (serial number A1)."}},
        NamingCase{"one generator without a serial number",
                   {kWithoutSerial},
                   false,
                   {"FGX01", "FGX01 connected", "Connected at /dev/hidraw5."}},
        NamingCase{
            "two generators",
            {kA1, kB2},
            false,
            {"FGX01 - B2", "FGX01 B2 connected", "Connected at /dev/hidraw3 (serial number B2)."}},
        NamingCase{
            "two, the one driven without a serial number",
            {kA1, kWithoutSerial},
            false,
            {"FGX01 - /dev/hidraw5", "FGX01 /dev/hidraw5 connected", "Connected at /dev/hidraw5."}},
        NamingCase{"two, the one taken without access",
                   {kA1, kB2},
                   true,
                   {"FGX01 - B2", "FGX01 B2 found, no access",
                    "/dev/hidraw3 (serial number B2) cannot be opened: Permission denied."}}));

TEST_F(GeneratorNamingTest, FollowsGeneratorsPluggedInAndPulledOut) {
  bus.interfaces = {kA1};
  start();
  runStartupTicks();
  expectShown({"FGX01", "FGX01 connected", "Connected at /dev/hidraw2 (serial number A1)."},
              "alone");

  plug(kB2);
  expectShown({"FGX01 - A1", "FGX01 A1 connected", "Connected at /dev/hidraw2 (serial number A1)."},
              "a second one plugged in");
  EXPECT_EQ(link.devicePath(), kA1.path) << "the program keeps driving its own";

  unplug(kB2);
  expectShown({"FGX01", "FGX01 connected", "Connected at /dev/hidraw2 (serial number A1)."},
              "the second one pulled out");

  // With B2 and C3 present, two generators remain after A1 is gone, so the label still says which
  // one was lost.
  plug(kB2);
  plug(kC3);
  unplug(kA1);
  expectShown({"FGX01 - A1", "FGX01 A1 disconnected",
               "The generator at /dev/hidraw2 (serial number A1) was pulled out."},
              "its own pulled out, two others there");

  // Just B2 is left, and the lost A1 does not count, so the name disappears from title and label.
  // B2 is not taken over in its place.
  unplug(kC3);
  expectShown({"FGX01", "FGX01 disconnected",
               "The generator at /dev/hidraw2 (serial number A1) was pulled out."},
              "its own pulled out, one other there");
}

}  // namespace

}  // namespace fgx01
