/*
 * Turns a text notation of points and ramps into one period of SourceTable in two passes. Pass 1
 * works line by line and gathers the slot count and the number mode in LibraryParse; the pass 2
 * filler copies the mode and derives its step from the count when it is constructed, so pass 1
 * must have finished the whole file by then. The lines between the passes go through a sink,
 * either into a vector or into an intermediate file that is read back. Malformed counts and
 * numbers set the error flag and the load goes on, while too many slots or bytes leave the table
 * alone and file failures end the load.
 */
#include "waveforms/library_file.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>

#include "core/ascii_digit.h"
#include "core/diagnostics.h"
#include "core/nearest.h"
#include "core/number_text.h"
#include "core/safe_file.h"
#include "core/system_error_text.h"

namespace fgx01 {

namespace {

bool hasDigit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), isAsciiDigit);
}

// wellFormed tells a count of zero from one without digits: "(0)" gives 0 and true, "(x)" gives 0
// and false.
struct Count {
  std::size_t value = 0;
  bool wellFormed = false;
};

// The digits of a parenthesised count, concatenated. Any count above kLibraryMaxSlots + 1 cannot
// fit and behaves like that one, so the value saturates there instead of overflowing.
Count readCount(std::string_view text) {
  Count count;
  for (const char c : text) {
    // Other characters, the parentheses included, are skipped, so "(1 000)" counts as 1000.
    if (!isAsciiDigit(c)) continue;
    count.wellFormed = true;
    count.value =
        std::min(count.value * 10 + static_cast<std::size_t>(c - '0'), kLibraryMaxSlots + 1);
  }
  return count;
}

// Hands `copies` lines of `text` to the sink unless they would take the intermediate lines past
// kLibraryIntermediateByteLimit; then nothing is handed over, the file is marked and nothing more
// is expanded after that.
bool handOver(LibraryParse& state, std::string_view text, std::size_t copies,
              const IntermediateLineSink& sink) {
  const std::size_t lineBytes = text.size() + 1;
  // Dividing the remaining bytes, rather than multiplying copies by lineBytes, cannot overflow.
  // The line end counted in lineBytes keeps the divisor at 1 or more, and intermediateBytes never
  // passes the limit, so the subtraction cannot wrap.
  if (copies > (kLibraryIntermediateByteLimit - state.intermediateBytes) / lineBytes) {
    state.expansionTooLarge = true;
    state.error = true;
    return false;
  }
  state.intermediateBytes += copies * lineBytes;
  sink(text, copies);
  return true;
}

// Writes `wanted` slots of `text`. Past kLibraryMaxSlots only what still fits is written and the
// file is marked as too large; nothing more is expanded after that.
void addSlots(LibraryParse& state, std::string_view text, std::size_t wanted,
              const IntermediateLineSink& sink) {
  // Cannot wrap: expandLibraryLine() returns early once tooManySlots is set, so slotCount is at
  // most kLibraryMaxSlots here.
  const std::size_t room = kLibraryMaxSlots - state.slotCount;
  const std::size_t copies = std::min(wanted, room);
  // A refused hand-over leaves slotCount as it was, so it counts only slots whose lines reached
  // the sink.
  if (copies > 0 && !handOver(state, text, copies, sink)) return;
  state.slotCount += copies;
  if (wanted > room) {
    state.slotCount = kLibraryMaxSlots + 1;
    state.tooManySlots = true;
    state.error = true;
  }
}

std::optional<std::int32_t> decimalValue(const std::string& text) {
  // The mantissa needs a digit of its own: ".e5" is no number here.
  const std::size_t exponent = text.find_first_of("eE");
  // Without an exponent letter the position is npos and substr() takes the whole text.
  if (!hasDigit(std::string_view(text).substr(0, exponent))) return std::nullopt;
  const std::optional<long double> number = readNumberText(text);
  if (!number) return std::nullopt;
  long double x = *number;
  // Values outside -1 to +1 are limited, not rejected. The negated comparison below also sends a
  // NaN to -1, so the conversion to an integer stays in range.
  if (x > 1) {
    x = 1;
  } else if (!(x >= -1)) {
    x = -1;
  }
  return static_cast<std::int32_t>(nearest(x * kSourceFullScale));
}

std::optional<std::int32_t> integerValue(const std::string& text) {
  std::size_t k = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++k;
  // Neither an empty text nor a lone "-" is a number.
  if (k == text.size()) return std::nullopt;
  // Whole numbers of any length are valid; everything from 256 up is limited to 255 alike.
  std::int32_t value = 0;
  for (; k < text.size(); ++k) {
    // A "-" after the first character ends up here, so "5-3" is malformed in integer mode.
    if (!isAsciiDigit(text[k])) return std::nullopt;
    // Stopping at 256 keeps value * 10 small however many digits follow.
    value = std::min(value * 10 + (text[k] - '0'), 256);
  }
  // Any negative number counts as 0, the bottom of the scale.
  value = negative ? 0 : std::min(value, 255);
  // Maps 0..255 onto the full scale: 0 gives -32766, 255 gives 32766, and 128 gives 32894 - 32766
  // = 128 because the division truncates. The product is at most 255 * 65532, which fits 32 bits.
  return value * 65532 / 255 - kSourceFullScale;
}

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The lines of text, each without its LF or CR LF, into `handle`; a last line without a line end
// counts.
template <typename Handle>
void forEachLine(std::string_view text, Handle handle) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    handle(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Reads the file line by line, each without its LF or CR LF, into `handle`, to the end of the
// file or a read that fails.
template <typename Handle>
Result<void> forEachLine(FILE* file, Handle handle) {
  char* buffer = nullptr;
  std::size_t capacity = 0;
  ssize_t length;
  // Cleared so that an error left by an earlier call is not taken for the reason of a failed read.
  errno = 0;
  while ((length = getline(&buffer, &capacity, file)) >= 0) {
    std::string_view line(buffer, static_cast<std::size_t>(length));
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    handle(line);
  }
  // getline() returns -1 both at the end of the file and on an error; ferror() tells them apart.
  // errno is taken before free() can change it.
  const int error = ferror(file) ? (errno != 0 ? errno : EIO) : 0;
  free(buffer);
  if (error != 0) return Failure{systemErrorText(error)};
  return {};
}

}  // namespace

// Sorts a line by its first "(" and first ")". "0.5(3)" is a point repeated over three slots,
// "(4)" lengthens the ramp to the next point to four slot distances, "(0)" asks for a jump, and a
// line without parentheses is one point. Lines without a digit are skipped, which lets plain text
// stand between the points.
void expandLibraryLine(std::string_view line, LibraryParse& state,
                       const IntermediateLineSink& sink) {
  if (state.tooManySlots || state.expansionTooLarge || !hasDigit(line)) return;
  // The mode is never switched back and pass 2 uses its final value, so one separator anywhere
  // also makes the points before it decimal: an earlier "5" is then limited to 1.
  if (!state.decimalMode && line.find_first_of(",.") != std::string_view::npos) {
    state.decimalMode = true;
  }
  const std::size_t open = line.find('(');
  const std::size_t close = line.find(')');
  const bool hasOpen = open != std::string_view::npos;
  const bool hasClose = close != std::string_view::npos;

  // Something must stand between the parentheses. A line with "()", a single parenthesis or a
  // reversed pair meets neither this condition nor the one below and adds nothing.
  if (hasOpen && hasClose && open + 1 < close) {
    const Count count = readCount(line.substr(open, close - open + 1));
    if (!count.wellFormed) state.error = true;
    if (hasDigit(line.substr(0, open))) {
      // The text behind the count stays part of the point, so "0.(2)5" gives two slots of "0.5".
      std::string rest(line.substr(0, open));
      rest += line.substr(close + 1);
      if (count.value > 0) addSlots(state, rest, count.value, sink);
    } else if (count.value == 0) {
      // A jump takes no slot, only a "Z" line, and is ignored until two slots exist. A count
      // without digits also has the value 0 and must not pass for a jump.
      if (count.wellFormed && state.slotCount > 1) handOver(state, "Z", 1, sink);
    } else if (count.value > 1 && state.slotCount > 0) {
      // The next point brings one slot of its own, so "(4)" adds three "N" slots. "(1)" is the
      // ordinary distance and adds none, and a ramp before the first point has nowhere to start.
      addSlots(state, "N", count.value - 1, sink);
    }
  } else if (!hasOpen && !hasClose) {
    addSlots(state, line, 1, sink);
  }
}

std::vector<std::string> expandLibraryLines(const std::vector<std::string>& lines,
                                            LibraryParse& state) {
  std::vector<std::string> intermediate;
  const auto sink = [&intermediate](std::string_view text, std::size_t copies) {
    intermediate.insert(intermediate.end(), copies, std::string(text));
  };
  for (const std::string& line : lines) expandLibraryLine(line, state, sink);
  return intermediate;
}

bool libraryFillsTable(const LibraryParse& state) {
  return state.slotCount > 1 && !state.tooManySlots && !state.expansionTooLarge;
}

// Filters by position, without checking that the result is a number: "-1,5e-3 V" becomes "-1.5e-3"
// and "1.2.3" becomes "1.23".
std::string libraryNumberText(std::string_view line, bool decimalMode) {
  std::string text;
  if (!decimalMode) {
    std::copy_if(line.begin(), line.end(), std::back_inserter(text),
                 [](char c) { return isAsciiDigit(c) || c == '-'; });
    return text;
  }
  bool separator = false;
  bool exponent = false;
  bool signKept = false;
  bool exponentSignKept = false;
  for (const char c : line) {
    if (isAsciiDigit(c)) {
      text += c;
    } else if (c == ',' || c == '.') {
      if (!separator) text += '.';
      separator = true;
    } else if (c == 'e' || c == 'E') {
      if (!exponent) text += c;
      exponent = true;
    } else if (c == '-') {
      // Once an exponent letter has been kept, a "-" can only become the exponent's sign; between
      // the separator and that letter it is dropped.
      if (!separator && !exponent && !signKept) {
        text += c;
        signKept = true;
      } else if (exponent && !exponentSignKept) {
        text += c;
        exponentSignKept = true;
      }
    }
  }
  return text;
}

std::optional<std::int32_t> libraryValue(std::string_view line, bool decimalMode) {
  const std::string text = libraryNumberText(line, decimalMode);
  return decimalMode ? decimalValue(text) : integerValue(text);
}

// The first slot lies at entry 0 and the last at 32000, so n slots leave n - 1 distances: three
// slots give a step of 16000.
SourceTableFiller::SourceTableFiller(const LibraryParse& state, SourceSamples& table)
    : table_(table),
      decimalMode_(state.decimalMode),
      // With fewer than two slots there is nothing to spread; the guard keeps the step finite.
      step_(static_cast<long double>(kPeriodEntries) /
            static_cast<long double>(std::max<std::size_t>(state.slotCount, 2) - 1)) {}

void SourceTableFiller::addLine(std::string_view line, std::size_t copies) {
  // "N" and "Z" cannot be confused with points, because pass 1 hands a point line over only if it
  // held a digit. An "N" moves the next point one slot on and stretches the segment leading to it
  // by the same amount.
  if (line == "N") {
    slot_ += copies;
    divisor_ += copies;
    return;
  }
  if (line == "Z") {
    jump_ = true;
    return;
  }
  if (line.empty()) return;
  const std::optional<std::int32_t> value = libraryValue(line, decimalMode_);
  if (!value) error_ = true;
  // A malformed point repeats the previous point, so it leaves no spike in the curve.
  const std::int32_t v = value.value_or(previous_);
  for (std::size_t copy = 0; copy < copies; ++copy) addPoint(v);
}

// Writes the segment that ends at this point, from the previous point's entry up to but not
// including its own. With three points the second call fills entries 0..15999 and the third
// 16000..31999; the first only stores its value, and the last point's own entry, 32000, is not
// written.
void SourceTableFiller::addPoint(std::int32_t value) {
  if (slot_ > 1) {
    // Making the start equal to the end gives a slope of 0, so the whole segment holds the new
    // value and the step falls on the previous point's entry.
    if (jump_) previous_ = value;
    const long double p = previous_;
    const long double slope =
        (static_cast<long double>(value) - p) / step_ / static_cast<long double>(divisor_);
    // Worked out from the slot number instead of added up, so rounding does not accumulate: four
    // slots end their segments at 10667, 21333 and 32000.
    const long double end = nearest(static_cast<long double>(slot_ - 1) * step_);
    // With 32001 slots the step is 1, and this is the only entry a segment between neighbouring
    // slots writes.
    if (position_ < kPeriodEntries) table_[position_++] = static_cast<std::int16_t>(previous_);
    for (std::size_t m = 1; position_ < kPeriodEntries && static_cast<long double>(position_) < end;
         ++m) {
      table_[position_++] = static_cast<std::int16_t>(nearestClamped(
          static_cast<long double>(m) * slope + p, -kSourceFullScale, kSourceFullScale));
    }
  }
  // Set up for the next segment: "N" and "Z" lines affect only the point that follows them.
  previous_ = value;
  ++slot_;
  divisor_ = 1;
  jump_ = false;
}

bool fillSourceTable(const std::vector<std::string>& intermediate, LibraryParse& state,
                     SourceSamples& table) {
  if (!libraryFillsTable(state)) return false;
  SourceTableFiller filler(state, table);
  for (const std::string& line : intermediate) filler.addLine(line);
  if (filler.error()) state.error = true;
  return true;
}

LibraryLoadResult loadLibraryFileVia(const std::string& libraryFileName, int intermediateFd,
                                     SourceSamples& table) {
  using Step = LibraryLoadFailure::Step;
  const auto fail = [&](Step step, std::string reason) {
    const bool library = step != Step::IntermediateFileFailed;
    reportFailure(DiagnosticArea::Files,
                  (library ? "library file " + libraryFileName : std::string("intermediate file")) +
                      ": " + reason);
    return LibraryLoadFailure{step, std::move(reason)};
  };

  const Result<UniqueFd, FileProblem> in = openRegularFile(libraryFileName, kLibraryFileByteLimit);
  if (!in) {
    // A name that does not open says nothing to the user; a FIFO, device, folder or huge file is
    // refused.
    if (in.failure().kind == FileProblem::Kind::System) {
      return fail(Step::LibraryFileNotOpened, in.reason());
    }
    return fail(Step::LibraryFileReadFailed, in.reason());
  }
  // The whole library file is in memory before anything is written, so a failed read leaves the
  // intermediate file untouched.
  const Result<std::string, FileProblem> content = readToEnd(in->get(), kLibraryFileByteLimit);
  if (!content) return fail(Step::LibraryFileReadFailed, content.reason());

  // fclose() closes the descriptor under its stream, so the stream gets a duplicate and the
  // caller's descriptor stays open. fdopen() does not truncate even with "w+", which is why the
  // caller must pass an empty file.
  const int copy = ::dup(intermediateFd);
  if (copy < 0) return fail(Step::IntermediateFileFailed, systemErrorText(errno));
  File out(::fdopen(copy, "w+"));
  if (!out) {
    // A failed fdopen() leaves the duplicate open; errno is saved before close() can overwrite it.
    const int error = errno;
    ::close(copy);
    return fail(Step::IntermediateFileFailed, systemErrorText(error));
  }

  LibraryParse state;
  LibraryLoad load;
  int writeError = 0;
  const auto sink = [&](std::string_view text, std::size_t copies) {
    // After the first write error nothing more is written, and that error is the one reported once
    // the lines are through.
    for (std::size_t n = 0; n < copies && writeError == 0; ++n) {
      if (fwrite(text.data(), 1, text.size(), out.get()) != text.size() ||
          fputc('\n', out.get()) == EOF) {
        writeError = errno != 0 ? errno : EIO;
      }
    }
  };
  forEachLine(*content, [&](std::string_view line) { expandLibraryLine(line, state, sink); });
  // Buffered output can fail as late as here, so the flush is checked before the lines are read
  // back.
  if (writeError == 0 && fflush(out.get()) != 0) writeError = errno;
  if (writeError != 0) return fail(Step::IntermediateFileFailed, systemErrorText(writeError));

  if (libraryFillsTable(state)) {
    // Rewinds to the first line; a stdio stream also needs a reposition or flush between writing
    // and reading.
    if (fseek(out.get(), 0, SEEK_SET) != 0) {
      return fail(Step::IntermediateFileFailed, systemErrorText(errno));
    }
    // Filled into a copy, so that a failure midway leaves the table as it was.
    auto filled = std::make_unique<SourceSamples>(table);
    SourceTableFiller filler(state, *filled);
    const Result<void> readBack =
        forEachLine(out.get(), [&filler](std::string_view line) { filler.addLine(line); });
    if (!readBack) return fail(Step::IntermediateFileFailed, readBack.reason());
    table = *filled;
    load.tableWritten = true;
    // A malformed number does not undo the load: the table is written and the error flag is
    // returned with it.
    if (filler.error()) state.error = true;
  }
  // A file with too few or too many slots also arrives here, as a completed load with tableWritten
  // false.
  load.error = state.error;
  return load;
}

LibraryLoadResult loadLibraryFile(const std::string& libraryFileName,
                                  const std::string& intermediateFileName, SourceSamples& table) {
  const Result<UniqueFd, FileProblem> intermediate = createOwnFile(intermediateFileName, 0600);
  if (!intermediate) {
    reportFailure(DiagnosticArea::Files,
                  "intermediate file " + intermediateFileName + ": " + intermediate.reason());
    return LibraryLoadFailure{LibraryLoadFailure::Step::IntermediateFileNotCreated,
                              intermediate.reason()};
  }
  LibraryLoadResult result = loadLibraryFileVia(libraryFileName, intermediate->get(), table);
  // Reached after success and failure alike, and while the descriptor is still held.
  removeIfStillThere(intermediateFileName, intermediate->get());
  return result;
}

}  // namespace fgx01
