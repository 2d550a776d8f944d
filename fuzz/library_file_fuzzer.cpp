// Both passes of the library waveform file over arbitrary bytes split into lines. Checks that
// nothing beyond entry 31999 is ever written, that a table is written only when pass 1 allows
// it, that pass 1 never hands over more intermediate bytes than its bound, and that handing
// repeated points over as runs fills the same table as one line per copy.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "waveforms/library_file.h"

using namespace fgx01;

namespace {

constexpr std::int16_t kSentinel = -12345;
// Beyond this many intermediate lines the one-line-per-copy comparison is skipped: it would
// only repeat the run-based fill at a large memory cost.
constexpr std::size_t kCompareLimit = 4096;

void require(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> splitLines(std::string_view data) {
  std::vector<std::string> lines;
  while (!data.empty()) {
    const std::size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    data.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines =
      splitLines(std::string_view(reinterpret_cast<const char*>(data), size));

  LibraryParse state;
  std::vector<std::pair<std::string, std::size_t>> runs;
  std::size_t intermediateLines = 0;
  std::size_t intermediateBytes = 0;
  for (const std::string& line : lines) {
    expandLibraryLine(line, state, [&](std::string_view text, std::size_t copies) {
      require(copies > 0);
      runs.emplace_back(std::string(text), copies);
      intermediateLines += copies;
      intermediateBytes += copies * (text.size() + 1);
      require(intermediateBytes <= kLibraryIntermediateByteLimit);
    });
  }
  require(state.slotCount <= kLibraryMaxSlots + 1);
  require(state.tooManySlots == (state.slotCount > kLibraryMaxSlots));
  require(!state.tooManySlots || state.error);
  require(state.intermediateBytes == intermediateBytes);
  require(!state.expansionTooLarge || state.error);
  require(!(state.expansionTooLarge && state.tooManySlots));

  auto table = std::make_unique<SourceSamples>();
  table->fill(kSentinel);
  if (libraryFillsTable(state)) {
    SourceTableFiller filler(state, *table);
    for (const auto& [text, copies] : runs) filler.addLine(text, copies);
    for (std::size_t i = 0; i < kPeriodEntries; ++i) {
      require((*table)[i] == kSentinel ||
              ((*table)[i] >= -kSourceFullScale && (*table)[i] <= kSourceFullScale));
    }
  }
  for (std::size_t i = kPeriodEntries; i < kTableEntries; ++i) require((*table)[i] == kSentinel);

  if (intermediateLines <= kCompareLimit) {
    LibraryParse lineState;
    const std::vector<std::string> intermediate = expandLibraryLines(lines, lineState);
    require(intermediate.size() == intermediateLines);
    require(lineState.slotCount == state.slotCount && lineState.decimalMode == state.decimalMode);
    auto lineTable = std::make_unique<SourceSamples>();
    lineTable->fill(kSentinel);
    require(fillSourceTable(intermediate, lineState, *lineTable) == libraryFillsTable(state));
    require(*lineTable == *table);
  }
  return 0;
}
