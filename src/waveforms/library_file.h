#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "waveforms/waveform_tables.h"

namespace fgx01 {

// Library waveform files: a point-and-ramp notation expanded in two passes into one period of
// SourceTable. Pass 1 turns the file's lines into intermediate lines (points, "N" for an extra
// ramp slot, "Z" for a jump); pass 2 spreads those slots over entries 0..31999 and interpolates.
// Everything but loadLibraryFile() works on lines in memory.

// At most this many slots fit into entries 0..32000.
inline constexpr std::size_t kLibraryMaxSlots = kPeriodEntries + 1;
// The intermediate file that pass 1 writes and pass 2 reads back, in the "lib" folder.
inline constexpr const char* kLibraryIntermediateFile = "~~000.tmp";
// A library file larger than this is refused unread. A full table of points with comments is
// well below 1 MiB.
inline constexpr std::uint64_t kLibraryFileByteLimit = 16 * 1024 * 1024;
// Pass 1 writes at most this many bytes of intermediate lines (line ends included). A repeated
// point writes its whole line once per copy, so without a bound one long line with a large count
// would fill the disk; 32001 slots of ordinary lines take well below 1 MiB.
inline constexpr std::size_t kLibraryIntermediateByteLimit = 64 * 1024 * 1024;

// What pass 1 finds out about a whole file.
struct LibraryParse {
  // Point slots: points, repeated points and the extra slots of ramp lengths. Never counts past
  // kLibraryMaxSlots + 1.
  std::size_t slotCount = 0;
  // A line with a digit also held "," or ".": every value is a decimal number from -1 to +1.
  bool decimalMode = false;
  // The error indication: a malformed count or number, too many slots or too many bytes. Warned
  // about once.
  bool error = false;
  // More than kLibraryMaxSlots slots: pass 1 stopped there and the table is left alone.
  bool tooManySlots = false;
  // Bytes of intermediate lines handed over so far, each line with its line end.
  std::size_t intermediateBytes = 0;
  // The next intermediate lines would have gone past kLibraryIntermediateByteLimit: they were not
  // handed over, pass 1 stopped there and the table is left alone.
  bool expansionTooLarge = false;
};

// Receives intermediate lines: `text` written `copies` times in a row. A repeated point arrives
// as one call, so that a large count needs no memory before it is written out. A call never takes
// the lines handed over past kLibraryIntermediateByteLimit bytes.
using IntermediateLineSink = std::function<void(std::string_view text, std::size_t copies)>;

// Pass 1 for one line of the library file, given without its line end.
void expandLibraryLine(std::string_view line, LibraryParse& state,
                       const IntermediateLineSink& sink);

// Pass 1 over a whole file held in memory: the intermediate lines, one entry per line.
std::vector<std::string> expandLibraryLines(const std::vector<std::string>& lines,
                                            LibraryParse& state);

// Whether pass 2 runs: at least two slots, no more than fit, and all of them handed over.
bool libraryFillsTable(const LibraryParse& state);

// The number text of a point line. Decimal mode keeps the digits, the first "," or "." (written
// "."), the first "-" before any separator and exponent letter, the first "e" or "E" and the
// first "-" after it; integer mode keeps the digits and every "-". Everything else is dropped.
std::string libraryNumberText(std::string_view line, bool decimalMode);

// A point line's value in table units (-32766..32766); nullopt when its number text is not a
// number.
std::optional<std::int32_t> libraryValue(std::string_view line, bool decimalMode);

// Pass 2, one intermediate line at a time: writes SourceTable entries from 0 up to 31999 at most.
// Entries from 32000 on are never written, even when the lines do not match the slot count of
// pass 1 (the intermediate file is read back from disk between the passes). Meant for a state
// for which libraryFillsTable() holds.
class SourceTableFiller {
 public:
  SourceTableFiller(const LibraryParse& state, SourceSamples& table);

  // One intermediate line, `copies` times in a row.
  void addLine(std::string_view line, std::size_t copies = 1);
  // A point's number text was not a number.
  bool error() const { return error_; }

 private:
  void addPoint(std::int32_t value);

  SourceSamples& table_;
  bool decimalMode_;
  long double step_;
  std::size_t position_ = 0;  // the next entry to write
  std::size_t slot_ = 1;      // the slot of the next point, from 1
  std::size_t divisor_ = 1;   // slot distances that the segment to the next point spans
  bool jump_ = false;
  std::int32_t previous_ = 0;  // the previous point's value, table units
  bool error_ = false;
};

// Pass 2 over all intermediate lines when libraryFillsTable(state); a malformed number sets
// state.error. Returns whether the table was written.
bool fillSourceTable(const std::vector<std::string>& intermediate, LibraryParse& state,
                     SourceSamples& table);

// A load that completed: the library file opened and was read to its end.
struct LibraryLoad {
  bool tableWritten = false;
  bool error = false;  // the error indication
};

// Why a load did not complete: the step that failed, since the user is told each differently, and
// the system's reason or why the file was refused. The table is left as it was.
struct LibraryLoadFailure {
  enum class Step {
    LibraryFileNotOpened,        // the library file does not open; nothing else happened
    IntermediateFileNotCreated,  // the library file was not even opened
    IntermediateFileFailed,      // writing or reading back the intermediate file failed
    LibraryFileReadFailed,       // the library file opened but is no regular file, is larger
                                 // than kLibraryFileByteLimit, or could not be read to its end
  };
  Step step;
  std::string reason;
};

// Every failure is also reported with the file and the reason (area Files).
using LibraryLoadResult = Result<LibraryLoad, LibraryLoadFailure>;

// Both passes with the files: reads `libraryFileName`, writes the intermediate lines to
// `intermediateFileName` (LF line ends), reads that file back and fills `table`. The library
// file's lines may end in LF or CR LF. Relative names are taken from the current folder. The
// table is written only when the whole load succeeds.
//
// The intermediate file is always a new file of the user's own: whatever the user had at that
// name (a file, a link, a FIFO) is removed first, never opened, so a symbolic link planted there
// leads nowhere; a name held by another user's file fails the load (IntermediateFileNotCreated).
// It is removed again on every way out, so that no other user of a shared folder finds it in the
// way. The library file is opened only when it is a regular file of at most
// kLibraryFileByteLimit bytes, so a FIFO or device cannot hang or flood the load.
LibraryLoadResult loadLibraryFile(const std::string& libraryFileName,
                                  const std::string& intermediateFileName, SourceSamples& table);

// The same with an intermediate file the caller has created, empty and open for reading and
// writing as `intermediateFd`; it is written from its start and left open and in place.
LibraryLoadResult loadLibraryFileVia(const std::string& libraryFileName, int intermediateFd,
                                     SourceSamples& table);

}  // namespace fgx01
