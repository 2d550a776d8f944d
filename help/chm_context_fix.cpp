// Repairs the context-id table of a help file written by chmcmd 3.2.
//
// chmcmd 3.2 stores the topic of each context id as the project folder's absolute path followed by
// the topic's name, so a viewer asked for a context id looks for a topic that the file does not
// hold. This tool points every such entry at the part of the name that is a topic of the file: it
// appends a corrected copy of the table "/#IVB" to the file's uncompressed section and redirects
// the table's directory entry to it. The names themselves stay in "/#STRINGS"; a corrected entry
// points into the middle of its name, where the topic's own name begins.
//
// Usage: chm_context_fix INPUT.chm IVB STRINGS OUTPUT.chm
//   IVB, STRINGS: the tables "/#IVB" and "/#STRINGS" of INPUT.chm, as extracted by chmls.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::uint64_t readLe(const Bytes& bytes, std::size_t at, int size) {
  if (at + static_cast<std::size_t>(size) > bytes.size())
    throw std::runtime_error("file too short");
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

void writeLe(Bytes& bytes, std::size_t at, int size, std::uint64_t value) {
  for (int i = 0; i < size; ++i)
    bytes[at + static_cast<std::size_t>(i)] = (value >> (8 * i)) & 0xff;
}

// Directory entries count with the variable-length integers of the format: seven bits a byte,
// most significant first, the high bit set on every byte but the last.
std::uint64_t readEncint(const Bytes& bytes, std::size_t& at, std::size_t end) {
  std::uint64_t value = 0;
  while (true) {
    if (at >= end) throw std::runtime_error("directory entry runs past its chunk");
    const std::uint8_t byte = bytes[at++];
    value = (value << 7) | (byte & 0x7f);
    if ((byte & 0x80) == 0) return value;
  }
}

void appendEncint(Bytes& out, std::uint64_t value) {
  Bytes reversed{static_cast<std::uint8_t>(value & 0x7f)};
  for (value >>= 7; value != 0; value >>= 7) {
    reversed.push_back(static_cast<std::uint8_t>(0x80 | (value & 0x7f)));
  }
  out.insert(out.end(), reversed.rbegin(), reversed.rend());
}

struct Entry {
  std::string name;
  std::uint64_t section;
  std::uint64_t offset;
  std::uint64_t length;
  std::size_t position;  // from the first entry of the chunk
};

constexpr std::size_t kChunkHeader = 0x14;

struct Chunk {
  std::size_t start;
  std::vector<Entry> entries;
};

struct Archive {
  std::size_t contentStart;   // where the uncompressed section begins
  std::size_t fileSizeField;  // the file size recorded in the first header section
  std::size_t chunkSize;
  std::uint64_t quickrefDensity;
  std::vector<Chunk> chunks;  // the listing chunks
};

Archive readArchive(const Bytes& file) {
  if (file.size() < 0x60 || std::string(file.begin(), file.begin() + 4) != "ITSF") {
    throw std::runtime_error("not a CHM file");
  }
  Archive archive;
  const auto version = readLe(file, 4, 4);
  const auto headerSection0 = readLe(file, 0x38, 8);
  const auto directory = readLe(file, 0x48, 8);
  const auto directoryLength = readLe(file, 0x50, 8);
  archive.contentStart = version >= 3 ? readLe(file, 0x58, 8) : directory + directoryLength;
  archive.fileSizeField = headerSection0 + 8;
  if (std::string(file.begin() + static_cast<long>(directory),
                  file.begin() + static_cast<long>(directory) + 4) != "ITSP") {
    throw std::runtime_error("no directory");
  }
  const auto directoryHeader = readLe(file, directory + 8, 4);
  archive.chunkSize = readLe(file, directory + 0x10, 4);
  archive.quickrefDensity = readLe(file, directory + 0x14, 4);
  const auto chunkCount = readLe(file, directory + 0x2c, 4);
  for (std::uint64_t i = 0; i < chunkCount; ++i) {
    const std::size_t start = directory + directoryHeader + i * archive.chunkSize;
    if (start + archive.chunkSize > file.size()) throw std::runtime_error("directory truncated");
    if (std::string(file.begin() + static_cast<long>(start),
                    file.begin() + static_cast<long>(start) + 4) != "PMGL") {
      continue;
    }
    Chunk chunk{start, {}};
    const std::size_t end = start + archive.chunkSize - readLe(file, start + 4, 4);
    std::size_t at = start + kChunkHeader;
    while (at < end) {
      Entry entry{};
      entry.position = at - start - kChunkHeader;
      const auto nameLength = readEncint(file, at, end);
      if (at + nameLength > end) throw std::runtime_error("entry name runs past its chunk");
      entry.name.assign(file.begin() + static_cast<long>(at),
                        file.begin() + static_cast<long>(at + nameLength));
      at += nameLength;
      entry.section = readEncint(file, at, end);
      entry.offset = readEncint(file, at, end);
      entry.length = readEncint(file, at, end);
      chunk.entries.push_back(entry);
    }
    archive.chunks.push_back(chunk);
  }
  return archive;
}

// The longest tail of an absolute name, after one of its slashes, that is a topic of the file.
std::optional<std::size_t> topicStart(const std::string& name,
                                      const std::set<std::string>& topics) {
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    if (topics.count(name.substr(slash)) != 0) return slash + 1;
  }
  return std::nullopt;
}

// Rewrites one listing chunk with the given entries, keeping its quick-reference table pointing
// at the same entries.
void rewriteChunk(Bytes& file, const Archive& archive, const Chunk& chunk,
                  const std::vector<Entry>& entries) {
  Bytes body;
  std::vector<std::size_t> positions;
  for (const Entry& entry : entries) {
    positions.push_back(body.size());
    appendEncint(body, entry.name.size());
    body.insert(body.end(), entry.name.begin(), entry.name.end());
    appendEncint(body, entry.section);
    appendEncint(body, entry.offset);
    appendEncint(body, entry.length);
  }
  const std::size_t end = chunk.start + archive.chunkSize;
  const std::size_t perSlot = 1 + (std::size_t{1} << archive.quickrefDensity);
  const std::size_t slots = entries.size() / perSlot;
  const std::size_t quickref = 2 + 2 * slots;
  if (kChunkHeader + body.size() + quickref > archive.chunkSize) {
    throw std::runtime_error("the corrected directory entry does not fit its chunk");
  }
  std::vector<std::uint64_t> slotValues;
  for (std::size_t k = 0; k < slots; ++k) slotValues.push_back(readLe(file, end - 4 - 2 * k, 2));
  std::fill(file.begin() + static_cast<long>(chunk.start + kChunkHeader),
            file.begin() + static_cast<long>(end), 0);
  std::copy(body.begin(), body.end(), file.begin() + static_cast<long>(chunk.start + kChunkHeader));
  writeLe(file, chunk.start + 4, 4, archive.chunkSize - kChunkHeader - body.size());
  writeLe(file, end - 2, 2, entries.size());
  for (std::size_t k = 0; k < slots; ++k) {
    std::uint64_t value = slotValues[k];
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (chunk.entries[i].position == slotValues[k]) value = positions[i];
    }
    writeLe(file, end - 4 - 2 * k, 2, value);
  }
}

void fix(const std::string& input, const std::string& ivbPath, const std::string& stringsPath,
         const std::string& output) {
  Bytes file = readFile(input);
  Bytes ivb = readFile(ivbPath);
  const Bytes strings = readFile(stringsPath);
  const Archive archive = readArchive(file);

  std::set<std::string> topics;
  for (const Chunk& chunk : archive.chunks) {
    for (const Entry& entry : chunk.entries) topics.insert(entry.name);
  }

  bool changed = false;
  for (std::size_t at = 4; at + 8 <= ivb.size(); at += 8) {
    const auto context = readLe(ivb, at, 4);
    const auto offset = readLe(ivb, at + 4, 4);
    if (offset >= strings.size()) throw std::runtime_error("context name outside the strings");
    const auto nameEnd = std::find(strings.begin() + static_cast<long>(offset), strings.end(), 0);
    if (nameEnd == strings.end()) throw std::runtime_error("context name without an end");
    const std::string name(strings.begin() + static_cast<long>(offset), nameEnd);
    if (topics.count("/" + name) != 0) continue;
    const auto start = topicStart(name, topics);
    if (!start) {
      throw std::runtime_error("context " + std::to_string(context) + " names " + name +
                               ", which is not in the file");
    }
    writeLe(ivb, at + 4, 4, offset + *start);
    changed = true;
  }

  if (changed) {
    for (const Chunk& chunk : archive.chunks) {
      std::vector<Entry> entries = chunk.entries;
      bool holdsTable = false;
      for (Entry& entry : entries) {
        if (entry.name != "/#IVB") continue;
        entry.section = 0;
        entry.offset = file.size() - archive.contentStart;
        entry.length = ivb.size();
        holdsTable = true;
      }
      if (holdsTable) rewriteChunk(file, archive, chunk, entries);
    }
    file.insert(file.end(), ivb.begin(), ivb.end());
    writeLe(file, archive.fileSizeField, 8, file.size());
  }
  writeFile(output, file);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 5) {
    std::cerr << "usage: chm_context_fix INPUT.chm IVB STRINGS OUTPUT.chm\n";
    return 2;
  }
  try {
    fix(argv[1], argv[2], argv[3], argv[4]);
  } catch (const std::exception& error) {
    std::cerr << "chm_context_fix: " << argv[1] << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
