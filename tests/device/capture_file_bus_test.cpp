/*
 * Runs CaptureFileBus against real files in a scratch folder, either directly through open, write
 * and close or through a HidLink on top of it, and compares what ends up on disk. A base fixture
 * owns the folder, and fixtures derived from it add a second capture file, a choice of which of
 * two is unplugged, or a special file at the capture path. Creating an empty file named like the
 * capture file plus ".unplugged" plays pulling the generator out, and removing it plays plugging
 * it in again. The order of open, marker and write matters there, because a handle counts as
 * pulled out once a write on it has failed.
 */
#include "device/capture_file_bus.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "device/hid_link.h"
#include "support/deadline.h"
#include "support/expected_frame.h"
#include "support/scratch_files.h"

namespace fgx01 {

namespace {

namespace fs = std::filesystem;

class CaptureFileBusTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running. With an empty folder path, dir_ /
  // "capture.bin" would be a relative name and the test would write into the current folder.
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  // Reads the file byte for byte up to the end iterator that {} stands for. A file that cannot be
  // opened gives an empty vector, just as an empty file does, so tests that expect no file ask
  // fs::exists instead.
  static std::vector<std::uint8_t> contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Has to stay declared before dir_, which is initialised from it.
  ScratchFolder scratch_{"fgx01-capture"};
  const fs::path dir_ = scratch_.path();
};

// The capture file is not created by the test beforehand, so listing must not depend on finding
// one there.
TEST_F(CaptureFileBusTest, ListsOneGeneratorAtTheFilePath) {
  const std::string file = (dir_ / "capture.bin").string();
  CaptureFileBus bus(file);
  const std::vector<HidInterfaceInfo> found = bus.enumerate();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, file);
  EXPECT_EQ(found[0].vendorId, 0xfedc);
  EXPECT_EQ(found[0].productId, 0x0e01);
}

TEST_F(CaptureFileBusTest, ReportsArriveInTheFileInOrder) {
  const fs::path file = dir_ / "capture.bin";
  CaptureFileBus bus(file.string());
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);
  // OpenDeviceW also returns 0 when the generator was matched but could not be opened, so the flag
  // has to be checked separately.
  EXPECT_FALSE(link.lastOpenResult().unavailable);

  // Packets of different lengths show that a report has the same size whatever it carries: the
  // file grows to 65, 130 and then 195 bytes.
  const std::vector<std::uint8_t> packets[] = {
      numberedPacket(9, 0x10), numberedPacket(22, 0x60), {0x20}};
  std::vector<std::uint8_t> expected;
  for (const auto& packet : packets) {
    // 65 is the report number byte plus 64 bytes of payload, not the length of the packet.
    EXPECT_EQ(link.USBWriteG(packet), 65u);
    const std::vector<std::uint8_t> frame = expectedFrame(packet);
    expected.insert(expected.end(), frame.begin(), frame.end());
    // Each report is in the file as soon as the write returns.
    EXPECT_EQ(fs::file_size(file), expected.size());
  }

  EXPECT_EQ(fs::file_size(file), 3u * 65u);
  EXPECT_EQ(contents(file), expected);
}

// Opening must neither truncate the file nor write at its start: the 7 bytes of "earlier" stay in
// front of the 65-byte report.
TEST_F(CaptureFileBusTest, AppendsToAnExistingFile) {
  const fs::path file = dir_ / "capture.bin";
  {
    // The inner block closes the stream, so its bytes are in the file before the bus opens it.
    std::ofstream out(file, std::ios::binary);
    out << "earlier";
  }
  CaptureFileBus bus(file.string());
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);
  const std::vector<std::uint8_t> packet{0x14, 0x02};
  EXPECT_EQ(link.USBWriteG(packet), 65u);

  std::vector<std::uint8_t> expected{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  const std::vector<std::uint8_t> frame = expectedFrame(packet);
  expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(contents(file), expected);
}

TEST_F(CaptureFileBusTest, FileInMissingFolderIsUnavailable) {
  const std::string file = (dir_ / "missing" / "capture.bin").string();
  CaptureFileBus bus(file);
  HidLink link(bus);

  // The bus lists the path even though its folder is missing, so the link finds a match and
  // returns 0. The failed open shows in unavailable and error, and in the write that sends 0
  // bytes.
  EXPECT_EQ(link.OpenDeviceW(), 0);
  const UsbOpenResult& result = link.lastOpenResult();
  EXPECT_TRUE(result.matched);
  EXPECT_TRUE(result.unavailable);
  EXPECT_EQ(result.path, file);
  EXPECT_NE(result.error.find(file), std::string::npos) << result.error;
  // Comparing with strerror rather than a fixed text keeps the test independent of the C library's
  // wording.
  EXPECT_NE(result.error.find(std::strerror(ENOENT)), std::string::npos) << result.error;
  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x01}), 0u);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(CaptureFileBusTest, BothOpensFailForAMissingFolder) {
  const std::string file = (dir_ / "missing" / "capture.bin").string();
  CaptureFileBus bus(file);
  // The bus is asked directly here, so a failure of the read open cannot hide behind an earlier
  // failure of the write open.
  for (const HidAccess access : {HidAccess::Write, HidAccess::Read}) {
    const Result<HidBus::Handle> opened = bus.open(file, access);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.reason().find(file), std::string::npos) << opened.reason();
    EXPECT_NE(opened.reason().find(std::strerror(ENOENT)), std::string::npos) << opened.reason();
  }
}

TEST_F(CaptureFileBusTest, ReadHandleDoesNotWrite) {
  const fs::path file = dir_ / "capture.bin";
  CaptureFileBus bus(file.string());
  const Result<HidBus::Handle> opened = bus.open(file.string(), HidAccess::Read);
  ASSERT_TRUE(opened) << opened.reason();
  const std::array<std::uint8_t, 3> bytes{1, 2, 3};
  EXPECT_FALSE(bus.write(*opened, bytes.data(), bytes.size()));
  // file_size throws for a missing file, so this line also requires that the file exists by now,
  // with nothing written to it.
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(CaptureFileBusTest, ClosedHandleNoLongerWrites) {
  const fs::path file = dir_ / "capture.bin";
  CaptureFileBus bus(file.string());
  const Result<HidBus::Handle> opened = bus.open(file.string(), HidAccess::Write);
  ASSERT_TRUE(opened) << opened.reason();
  const std::array<std::uint8_t, 3> bytes{1, 2, 3};
  const Result<std::size_t> written = bus.write(*opened, bytes.data(), bytes.size());
  ASSERT_TRUE(written) << written.reason();
  EXPECT_EQ(*written, 3u);
  bus.close(*opened);
  // The number of a closed handle must be refused. The size staying at 3 instead of 6 shows that
  // the bytes were not appended anyway.
  EXPECT_FALSE(bus.write(*opened, bytes.data(), bytes.size()));
  EXPECT_EQ(fs::file_size(file), 3u);
}

TEST_F(CaptureFileBusTest, WhileUnpluggedNothingIsListedOrOpenedAndAFailedWriteMarksItsHandle) {
  const fs::path file = dir_ / "capture.bin";
  const fs::path marker = dir_ / "capture.bin.unplugged";
  CaptureFileBus bus(file.string());
  // Both handles are opened before the marker appears, since no open succeeds while it is there.
  // One gets a failing write and the other none, which shows that the pulled-out state belongs to
  // a handle and not to the file.
  const Result<HidBus::Handle> used = bus.open(file.string(), HidAccess::Write);
  const Result<HidBus::Handle> idle = bus.open(file.string(), HidAccess::Write);
  ASSERT_TRUE(used && idle);
  const std::array<std::uint8_t, 3> bytes{1, 2, 3};

  // The temporary stream creates an empty file; its existence is the signal, not its content.
  std::ofstream{marker}.close();
  EXPECT_TRUE(bus.enumerate().empty());
  EXPECT_EQ(bus.open(file.string(), HidAccess::Write).reason(),
            "cannot open " + file.string() + ": " + std::strerror(ENODEV));
  // The marker alone does not change the answer for an open handle; the write below does.
  EXPECT_FALSE(bus.pulledOut(*used)) << "nothing has failed on it yet";
  EXPECT_EQ(bus.write(*used, bytes.data(), bytes.size()).reason(), std::strerror(ENODEV));
  EXPECT_TRUE(bus.pulledOut(*used));

  fs::remove(marker);
  EXPECT_EQ(bus.enumerate().size(), 1u);
  EXPECT_TRUE(bus.pulledOut(*used)) << "plugged in again, the handle is still one that was pulled";
  EXPECT_FALSE(bus.pulledOut(*idle)) << "no write failed on this one";
  // The refused write left nothing in the file, not even after the marker was removed.
  EXPECT_EQ(fs::file_size(file), 0u);
  bus.close(*used);
  // Closing drops the mark along with the handle, so pulledOut answers false for a handle that is
  // no longer open.
  EXPECT_FALSE(bus.pulledOut(*used)) << "closed";
}

// A reconnect opens the file again by its name: a relative name still means the file in the
// folder that was current at the start, wherever the current folder is by then.
TEST_F(CaptureFileBusTest, ARelativeNameKeepsMeaningTheFileInTheFolderOfTheStart) {
  // The current folder belongs to the whole process. Results are gathered first and asserted after
  // the folder is restored, because an ASSERT that fails in between would return early and leave
  // later tests running in the scratch folder.
  const fs::path started = fs::current_path();
  const fs::path later = dir_ / "later";
  fs::create_directory(later);
  fs::current_path(dir_);
  CaptureFileBus bus("capture.bin");
  fs::current_path(later);
  const std::vector<HidInterfaceInfo> found = bus.enumerate();
  // found[0] is read only when exactly one generator was listed; otherwise a failed Result takes
  // its place, so the code still reaches the line that restores the folder.
  const Result<HidBus::Handle> handle = found.size() == 1
                                            ? bus.open(found[0].path, HidAccess::Write)
                                            : Result<HidBus::Handle>(Failure{"not listed"});
  const std::array<std::uint8_t, 3> bytes{1, 2, 3};
  const bool written = handle && static_cast<bool>(bus.write(*handle, bytes.data(), bytes.size()));
  if (handle) bus.close(*handle);
  fs::current_path(started);

  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(fs::path(found[0].path), dir_ / "capture.bin");
  ASSERT_TRUE(written);
  EXPECT_EQ(contents(dir_ / "capture.bin"), (std::vector<std::uint8_t>{1, 2, 3}));
  // A bus that looked up the relative name at open time would have made its file here.
  EXPECT_FALSE(fs::exists(later / "capture.bin"));
}

// ---- Several files, each a generator of its own ----

// The generators' serial numbers come from the names of their files.
struct SerialCase {
  const char* fileName;
  const char* serialNumber;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter;
// without it, a failure would print the raw bytes of the struct.
void PrintTo(const SerialCase& c, std::ostream* out) {
  *out << c.fileName;
}

class CaptureFileSerial : public CaptureFileBusTest,
                          public ::testing::WithParamInterface<SerialCase> {};

TEST_P(CaptureFileSerial, IsTheFileNameWithoutFolderAndLastExtension) {
  // The "bench" folder is never created, so the serial number has to come from the text of the
  // path alone.
  const fs::path file = dir_ / "bench" / GetParam().fileName;
  // Another file goes first, so the generator under test is found[1] and its serial number must
  // come from its own name. For example, "x.tar.gz" loses only ".gz" and gives "x.tar", while "A1"
  // has no extension and stays whole.
  CaptureFileBus bus(std::vector<std::string>{(dir_ / "other.bin").string(), file.string()});
  const std::vector<HidInterfaceInfo> found = bus.enumerate();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].path, file.string());
  EXPECT_EQ(found[1].serialNumber, GetParam().serialNumber);
}

INSTANTIATE_TEST_SUITE_P(Names, CaptureFileSerial,
                         ::testing::Values(SerialCase{"A1.bin", "A1"}, SerialCase{"A1", "A1"},
                                           SerialCase{"x.tar.gz", "x.tar"},
                                           SerialCase{"bench 2.capture", "bench 2"},
                                           SerialCase{"SN-0042.", "SN-0042"}));

// Two generators, in different folders, as a bench with two of them would be set up.
class TwoCaptureFiles : public CaptureFileBusTest {
 protected:
  void SetUp() override {
    CaptureFileBusTest::SetUp();
    // bus_ is a member and so already exists when this runs: making the bus must not need the
    // folder, but the first open of second_ does.
    fs::create_directory(dir_ / "second");
  }

  // The two paths have to stay declared before bus_, which is built from them.
  const fs::path first_ = dir_ / "A1.bin";
  const fs::path second_ = dir_ / "second" / "B2.bin";
  CaptureFileBus bus_{std::vector<std::string>{first_.string(), second_.string()}};
};

// Keeps the order in which the bus lists its generators, so callers can check order and content in
// one comparison.
std::vector<std::string> listedPaths(CaptureFileBus& bus) {
  std::vector<std::string> paths;
  for (const HidInterfaceInfo& info : bus.enumerate()) paths.push_back(info.path);
  return paths;
}

TEST_F(TwoCaptureFiles, ListsBothInTheOrderGivenWithTheirSerialNumbers) {
  const std::vector<HidInterfaceInfo> found = bus_.enumerate();
  ASSERT_EQ(found.size(), 2u);
  const fs::path files[] = {first_, second_};
  const char* const serials[] = {"A1", "B2"};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(found[i].path, files[i].string());
    EXPECT_EQ(found[i].vendorId, 0xfedc);
    EXPECT_EQ(found[i].productId, 0x0e01);
    EXPECT_EQ(found[i].serialNumber, serials[i]);
  }
}

TEST_F(TwoCaptureFiles, WritesLandOnlyInTheirOwnFile) {
  const Result<HidBus::Handle> toFirst = bus_.open(first_.string(), HidAccess::Write);
  const Result<HidBus::Handle> toSecond = bus_.open(second_.string(), HidAccess::Write);
  ASSERT_TRUE(toFirst && toSecond);
  const std::array<std::uint8_t, 2> one{0x11, 0x12};
  const std::array<std::uint8_t, 3> two{0x21, 0x22, 0x23};
  // The writes alternate between the handles and start with the second one, so a bus that sent
  // everything to the file opened first or last would be caught. The second file ends with 3 + 2 =
  // 5 bytes.
  ASSERT_TRUE(bus_.write(*toSecond, two.data(), two.size()));
  ASSERT_TRUE(bus_.write(*toFirst, one.data(), one.size()));
  ASSERT_TRUE(bus_.write(*toSecond, one.data(), one.size()));
  EXPECT_EQ(contents(first_), (std::vector<std::uint8_t>{0x11, 0x12}));
  EXPECT_EQ(contents(second_), (std::vector<std::uint8_t>{0x21, 0x22, 0x23, 0x11, 0x12}));
}

// A link over the bus takes one of the two and sends to that file only.
TEST_F(TwoCaptureFiles, ALinkSendsToTheGeneratorItTookOnly) {
  HidLink link(bus_);
  ASSERT_EQ(link.OpenDeviceW(), 0);
  ASSERT_FALSE(link.lastOpenResult().unavailable);
  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x05}), 65u);
  // The test leaves open which generator the link takes. A sum of 65 means one report in total, so
  // the next line can tell the taken file by its size and compare it with the path the link
  // reports.
  EXPECT_EQ(fs::file_size(first_) + fs::file_size(second_), 65u);
  const fs::path taken = fs::file_size(first_) == 65u ? first_ : second_;
  EXPECT_EQ(link.lastOpenResult().path, taken.string());
}

struct UnplugCase {
  const char* situation;
  bool firstPulled;  // which of the two gets FILE.unplugged
};

void PrintTo(const UnplugCase& c, std::ostream* out) {
  *out << c.situation;
}

class OneOfTwoUnplugged : public TwoCaptureFiles, public ::testing::WithParamInterface<UnplugCase> {
 protected:
  // Returns a reference to a fixture member, so it is valid as long as the fixture lives.
  const fs::path& pulled() const { return GetParam().firstPulled ? first_ : second_; }
  const fs::path& staying() const { return GetParam().firstPulled ? second_ : first_; }
};

TEST_P(OneOfTwoUnplugged, TheOtherStaysListedAndWritable) {
  // Both handles must be open before the marker is made: the write through the first one then
  // fails as on a device that went away, while the second must go on working.
  const Result<HidBus::Handle> onPulled = bus_.open(pulled().string(), HidAccess::Write);
  const Result<HidBus::Handle> onStaying = bus_.open(staying().string(), HidAccess::Write);
  ASSERT_TRUE(onPulled && onStaying);
  const std::array<std::uint8_t, 3> bytes{1, 2, 3};
  const fs::path marker = pulled().string() + ".unplugged";

  std::ofstream{marker}.close();
  EXPECT_EQ(listedPaths(bus_), std::vector<std::string>{staying().string()});
  EXPECT_EQ(bus_.open(pulled().string(), HidAccess::Write).reason(),
            "cannot open " + pulled().string() + ": " + std::strerror(ENODEV));
  EXPECT_EQ(bus_.write(*onPulled, bytes.data(), bytes.size()).reason(), std::strerror(ENODEV));
  EXPECT_TRUE(bus_.pulledOut(*onPulled));
  const Result<std::size_t> written = bus_.write(*onStaying, bytes.data(), bytes.size());
  ASSERT_TRUE(written) << written.reason();
  EXPECT_FALSE(bus_.pulledOut(*onStaying));
  // New opens of the other generator must work too, not just the handle it already had.
  const Result<HidBus::Handle> reopened = bus_.open(staying().string(), HidAccess::Read);
  EXPECT_TRUE(reopened) << reopened.reason();

  fs::remove(marker);
  EXPECT_EQ(listedPaths(bus_), (std::vector<std::string>{first_.string(), second_.string()}));
  // The old handle is not used again after the marker is gone; writing goes on through a newly
  // opened one.
  const Result<HidBus::Handle> replugged = bus_.open(pulled().string(), HidAccess::Write);
  ASSERT_TRUE(replugged) << replugged.reason();
  // Writes two bytes where the refused write had three, so the content {1, 2} can come only from
  // this write.
  ASSERT_TRUE(bus_.write(*replugged, bytes.data(), 2));
  EXPECT_EQ(contents(pulled()), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(contents(staying()), (std::vector<std::uint8_t>{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Which, OneOfTwoUnplugged,
                         ::testing::Values(UnplugCase{"first pulled out", true},
                                           UnplugCase{"second pulled out", false}));

// Only the files given are generators: any other path is a device that is not there, and no file
// is made for it.
TEST_F(TwoCaptureFiles, APathThatIsNoneOfTheFilesIsRefused) {
  // These are near misses: a sibling in the same folder, a bare file name without its folder, the
  // first file's name in the second file's folder, and the marker name of a real capture file.
  const std::string others[] = {(dir_ / "C3.bin").string(), "A1.bin",
                                (dir_ / "second" / "A1.bin").string(),
                                first_.string() + ".unplugged"};
  for (const std::string& other : others) {
    for (const HidAccess access : {HidAccess::Write, HidAccess::Read}) {
      // The reason is ENODEV even where the folder exists and a file could be created, so the path
      // is refused as an unknown device and not as a missing file.
      EXPECT_EQ(bus_.open(other, access).reason(),
                "cannot open " + other + ": " + std::strerror(ENODEV));
    }
    EXPECT_FALSE(fs::exists(other)) << other;
  }
}

// The same file named twice, once relative to the folder of the start, is one generator.
TEST_F(CaptureFileBusTest, AFileNamedTwiceIsOneGenerator) {
  // The folder is restored before listing, so the relative names must be resolved while the bus is
  // being made. Four names become two generators, in the order of their first mention: A1.bin,
  // then B2.bin.
  const fs::path started = fs::current_path();
  fs::current_path(dir_);
  CaptureFileBus bus(std::vector<std::string>{"A1.bin", (dir_ / "B2.bin").string(),
                                              (dir_ / "A1.bin").string(), "A1.bin"});
  fs::current_path(started);
  EXPECT_EQ(listedPaths(bus),
            (std::vector<std::string>{(dir_ / "A1.bin").string(), (dir_ / "B2.bin").string()}));
}

// ---- Capture paths that are no regular files ----

struct SpecialCaptureCase {
  const char* situation;
  // Puts the special file at `path`; may leave a descriptor in `held` for the test to close.
  void (*make)(const fs::path& path, int& held);
};

void PrintTo(const SpecialCaptureCase& c, std::ostream* out) {
  *out << c.situation;
}

// A failed ASSERT returns from this helper only, so the test has to ask HasFatalFailure after
// calling it.
void makeFifo(const fs::path& path, int&) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
}

// GTEST_SKIP likewise leaves only this function; the caller sees it through IsSkipped. A system
// without the target device skips the case instead of failing it.
void linkTo(const char* target, const fs::path& path) {
  if (!fs::exists(target)) GTEST_SKIP() << "no " << target;
  fs::create_symlink(target, path);
}

class CaptureFileSpecial : public CaptureFileBusTest,
                           public ::testing::WithParamInterface<SpecialCaptureCase> {
 protected:
  // Runs even if the test body returned early, so the descriptor is closed in every case; -1 means
  // the case left none.
  void TearDown() override {
    if (held_ >= 0) ::close(held_);
    CaptureFileBusTest::TearDown();
  }
  int held_ = -1;
};

TEST_P(CaptureFileSpecial, IsRefusedAtOnceAndLeftAsItIs) {
  const fs::path file = dir_ / "capture.bin";
  GetParam().make(file, held_);
  if (IsSkipped() || HasFatalFailure()) return;
  // symlink_status does not follow links, so for the two link cases the type compared at the end
  // is that of the link itself, not of the device behind it.
  const fs::file_type type = fs::symlink_status(file).type();
  CaptureFileBus bus(file.string());
  HidLink link(bus);
  {
    // Opening a FIFO for writing blocks until there is a reader unless the open is non-blocking,
    // so each call that may open the path runs while the Deadline is in scope.
    const Deadline deadline(std::string("opening a capture file that is a ") +
                            GetParam().situation);
    EXPECT_EQ(CaptureFileBus::check(file.string()).reason(),
              "cannot open " + file.string() + ": Not a regular file");
    for (const HidAccess access : {HidAccess::Write, HidAccess::Read}) {
      const Result<HidBus::Handle> opened = bus.open(file.string(), access);
      EXPECT_FALSE(opened);
      EXPECT_EQ(opened.reason(), "cannot open " + file.string() + ": Not a regular file");
    }
    // As with a missing folder, the generator is listed and matched, so the result is 0 although
    // neither handle could be opened.
    EXPECT_EQ(link.OpenDeviceW(), 0);
    EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x01}), 0u);
  }
  EXPECT_TRUE(link.lastOpenResult().unavailable);
  EXPECT_NE(link.lastOpenResult().error.find("Not a regular file"), std::string::npos);
  EXPECT_EQ(fs::symlink_status(file).type(), type);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CaptureFileSpecial,
    ::testing::Values(
        SpecialCaptureCase{"FIFO without a reader", makeFifo},
        // A reader that is there would let a blocking open through; the file is still refused.
        SpecialCaptureCase{"FIFO with a reader",
                           [](const fs::path& path, int& held) {
                             makeFifo(path, held);
                             // O_NONBLOCK lets this open return at once although no writer exists.
                             // The descriptor stays open until TearDown, so the reader is there
                             // during the whole test.
                             held = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                             ASSERT_GE(held, 0) << std::strerror(errno);
                           }},
        SpecialCaptureCase{"link to /dev/null",
                           [](const fs::path& path, int&) { linkTo("/dev/null", path); }},
        SpecialCaptureCase{"link to /dev/zero",
                           [](const fs::path& path, int&) { linkTo("/dev/zero", path); }},
        SpecialCaptureCase{"folder",
                           [](const fs::path& path, int&) { fs::create_directory(path); }}));

TEST_F(CaptureFileBusTest, LinkToARegularFileAppendsToItsTarget) {
  const fs::path target = dir_ / "target.bin";
  {
    std::ofstream out(target, std::ios::binary);
    out << "xy";
  }
  const fs::path file = dir_ / "capture.bin";
  fs::create_symlink(target, file);
  CaptureFileBus bus(file.string());
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);
  EXPECT_FALSE(link.lastOpenResult().unavailable);
  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x05}), 65u);
  // The link must still be a link, not have been replaced by a regular file; the 2 bytes of "xy"
  // and the 65 of the report are in its target.
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(fs::file_size(target), 2u + 65u);
}

TEST_F(CaptureFileBusTest, CheckCreatesAMissingFileAndKeepsAnExistingOne) {
  const fs::path file = dir_ / "capture.bin";
  EXPECT_TRUE(CaptureFileBus::check(file.string()));
  // Asserted because file_size on the next line throws if the file is missing.
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  {
    std::ofstream out(file, std::ios::binary);
    out << "earlier";
  }
  EXPECT_TRUE(CaptureFileBus::check(file.string()));
  // The 7 bytes of "earlier" survive, so checking a path before use does not cost an existing
  // capture its content.
  EXPECT_EQ(fs::file_size(file), 7u);
}

TEST_F(CaptureFileBusTest, CheckNamesTheReasonForAMissingFolder) {
  const std::string file = (dir_ / "missing" / "capture.bin").string();
  const Result<void> usable = CaptureFileBus::check(file);
  EXPECT_FALSE(usable);
  // The whole text is compared: check words its reason in the same form as a refused open does.
  EXPECT_EQ(usable.reason(), "cannot open " + file + ": " + std::strerror(ENOENT));
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace

}  // namespace fgx01
