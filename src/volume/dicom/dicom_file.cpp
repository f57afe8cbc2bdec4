/*
 * Reads DICOM files into a header and the places of their pixel bytes, and leaves the pixels where
 * they lie. parseDicomFile stacks a descriptor, a stream buffer and a Parser, which reads group 2
 * first because it names the encoding of the rest, then walks the elements up to the pixel data. A
 * deflated body is unpacked to memory and walked by a second parser, so its ranges count from the
 * start of that body, and DicomFile::read then copies from there instead of the file. Malformed
 * input travels as an exception inside and comes out as no file or as one marked damaged.
 */
#include "volume/dicom/dicom_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <streambuf>

#include "kernel/base/parallel.h"
#include "volume/inflate.h"

namespace {

using namespace dicom;

constexpr DicomTag kItem = 0xfffe'e000;
constexpr DicomTag kItemEnd = 0xfffe'e00d;
constexpr DicomTag kSequenceEnd = 0xfffe'e0dd;
constexpr std::uint32_t kUndefinedLength = 0xffff'ffff;
// In bytes. A longer value is stepped over and gets no entry in the header.
constexpr std::uint32_t kLongestKeptValue = 10'240;
// readValue and readItems call each other once per level, so this bounds the stack that a file can
// make them use.
constexpr int kDeepestNesting = 32;
constexpr int kMostFrames = 65'535;
constexpr std::size_t kLargestInflatedFile = std::size_t{2} << 30;

constexpr std::string_view kExplicitBigEndian = "1.2.840.10008.1.2.2";
constexpr std::string_view kDeflated = "1.2.840.10008.1.2.1.99";

// Thrown where the bytes cannot be walked any further. It is caught within this code and does not
// reach the callers of readDicomFile or readDicomFiles.
struct Malformed {};

// The sequences whose items are stored. The inside of any other is passed over without a target,
// so a nested sequence is kept only if those around it are listed too.
bool isKeptSequence(DicomTag tag) {
  constexpr DicomTag kKept[] = {kSharedGroups,     kPerFrameGroups, kPlanePosition,
                                kPlaneOrientation, kPixelMeasures,  kPixelValueTransformation};
  return std::ranges::count(kKept, tag) > 0;
}

// Finds whole entries although it searches for a substring: two capital letters cannot match
// across the spaces of the list. The empty representation of an implicit element would be found at
// once, hence the first test.
bool isOneOf(std::string_view representation, std::string_view list) {
  return !representation.empty() && list.find(representation) != std::string_view::npos;
}

bool isRepresentation(std::string_view letters) {
  return std::ranges::all_of(letters, [](char c) { return c >= 'A' && c <= 'Z'; });
}

/// A file read through its descriptor. An std::ifstream opens a C stream, which takes the C
/// library's lock on the list of all open streams when it opens and closes and allocates a buffer:
/// the threads that read a series' files at once waited for each other there.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path)
      : m_descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (m_descriptor >= 0) ::close(m_descriptor);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool isOpen() const { return m_descriptor >= 0; }

  /// The file's length in bytes, or -1.
  std::int64_t size() const {
    struct stat status {};
    return isOpen() && ::fstat(m_descriptor, &status) == 0 ? status.st_size : -1;
  }

  /// Reads up to `count` bytes at `offset`; fewer only at the end of the file. -1 on an error.
  std::int64_t readAt(std::uint64_t offset, char* to, std::size_t count) const {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got =
          ::pread(m_descriptor, to + done, count - done, static_cast<off_t>(offset + done));
      // pread may stop early or be interrupted by a signal, so the loop goes on until the count is
      // reached or the file ends. An error after some bytes still makes the whole call fail.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
  }

 private:
  int m_descriptor;
};

/// An `OpenFile` as a stream's buffer, for the parser's small reads and seeks. An std::filebuf
/// empties its buffer on every seek and reads it again, a dozen times for a slice's header.
class FileBuffer : public std::streambuf {
 public:
  // The file must outlive the buffer, which keeps a reference. The empty get area makes the first
  // read call underflow.
  explicit FileBuffer(const OpenFile& file) : m_file(file), m_size(file.size()) {
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
  }

 protected:
  int_type underflow() override {
    // The buffer is used up here, so the next block begins where this one ended. After a failed
    // read the area is empty and the place stays right.
    m_start += egptr() - eback();
    const std::int64_t got =
        m_size < 0 ? -1 : m_file.readAt(m_start, m_buffer.data(), m_buffer.size());
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + std::max<std::int64_t>(got, 0));
    return got > 0 ? traits_type::to_int_type(m_buffer[0]) : traits_type::eof();
  }

  std::streamsize xsgetn(char* to, std::streamsize count) override {
    const std::streamsize buffered = std::min<std::streamsize>(count, egptr() - gptr());
    std::memcpy(to, gptr(), static_cast<std::size_t>(buffered));
    gbump(static_cast<int>(buffered));
    if (buffered == count) return count;
    // With 100 bytes buffered, a read of 16,400 leaves 16,300, which go through the buffer; a read
    // of 20,000 leaves 19,900, more than the buffer holds, and takes the direct way below.
    if (count - buffered < static_cast<std::streamsize>(m_buffer.size())) {
      return buffered + std::streambuf::xsgetn(to + buffered, count - buffered);
    }
    // Large values go straight to their place.
    const std::uint64_t at = position();
    const std::int64_t got =
        m_file.readAt(at, to + buffered, static_cast<std::size_t>(count - buffered));
    const std::streamsize read = std::max<std::int64_t>(got, 0);
    // The direct read went past the buffer, so its start must move along and its area be emptied,
    // or position() would be wrong.
    m_start = at + read;
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
    return buffered + read;
  }

  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode) override {
    const std::int64_t base = direction == std::ios_base::beg ? 0
                              : direction == std::ios_base::cur
                                  ? static_cast<std::int64_t>(position())
                                  : m_size;
    return seekpos(pos_type(off_type(base + offset)), std::ios_base::in);
  }

  // The parser peeks by reading ahead and seeking back: a place within the buffer keeps it.
  pos_type seekpos(pos_type place, std::ios_base::openmode) override {
    const auto at = static_cast<std::int64_t>(off_type(place));
    if (m_size < 0 || at < 0) return pos_type(off_type(-1));
    const auto start = static_cast<std::int64_t>(m_start);
    // The end itself counts as within: nothing is left to read there, and underflow goes on with
    // the block that follows.
    if (at >= start && at <= start + (egptr() - eback())) {
      setg(eback(), eback() + (at - start), egptr());
    } else {
      // Nothing is read yet; the next underflow fills the buffer from here.
      m_start = static_cast<std::uint64_t>(at);
      setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
    }
    return place;
  }

 private:
  std::uint64_t position() const { return m_start + static_cast<std::uint64_t>(gptr() - eback()); }

  const OpenFile& m_file;
  std::int64_t m_size;
  /// Where in the file the buffer begins.
  std::uint64_t m_start = 0;
  std::array<char, 16384> m_buffer;
};

/// Walks data elements. Every length is checked against the bytes that are left.
class Parser {
 public:
  explicit Parser(std::istream& in) : m_in(in) {
    // A stream that cannot seek reports -1, which becomes a size of 0, so the first take throws
    // Malformed.
    m_size = static_cast<std::uint64_t>(std::max<std::streamoff>(in.seekg(0, in.end).tellg(), 0));
    in.seekg(0);
  }

  /// The preamble and group 2, both of which old files lack.
  void readMetaHeader(DicomDataSet& header) {
    if (left() >= 132 && peek(132).ends_with("DICM")) {
      skip(132);
    } else if (const std::string group = peek(2); group[0] + group[1] != 8 && group[0] != 2) {
      throw Malformed();
    }
    detectEncoding(false);
    while (peek(2) == std::string_view("\2\0", 2)) readValue(readElementHeader(), &header, 0);
  }

  void readBody(DicomFile& file) {
    const auto syntax = file.header.text(kTransferSyntax);
    // Without a transfer syntax the first byte decides: group numbers at the start are small, so
    // group 0008 begins with 00 in big endian and with 08 in little endian.
    file.bigEndian = syntax ? syntax == kExplicitBigEndian : peek(1)[0] == 0;
    detectEncoding(file.bigEndian);
    while (left() > 0) {
      const ElementHeader element = readElementHeader();
      if (element.tag == kPixelData) return locatePixels(element.length, file);
      readValue(element, &file.header, 0);
    }
  }

  std::string rest() { return take(left()); }

 private:
  struct ElementHeader {
    DicomTag tag = 0;
    std::string representation;
    std::uint32_t length = 0;
  };

  // Cannot wrap around: take and skip check the count before the position moves.
  std::uint64_t left() const { return m_size - m_position; }

  std::string take(std::uint64_t count) {
    // Checked before the string is allocated, so a false length of 4 GB costs no memory.
    if (count > left()) throw Malformed();
    std::string bytes(count, '\0');
    if (!m_in.read(bytes.data(), std::ssize(bytes))) throw Malformed();
    m_position += count;
    return bytes;
  }

  void moveTo(std::uint64_t position) {
    m_position = position;
    m_in.seekg(static_cast<std::streamoff>(position));
  }

  std::string peek(std::uint64_t count) {
    std::string bytes = take(count);
    moveTo(m_position - count);
    return bytes;
  }

  void skip(std::uint64_t count) {
    if (count > left()) throw Malformed();
    moveTo(m_position + count);
  }

  template <class Number>
  Number takeNumber() {
    const std::string bytes = take(sizeof(Number));
    return m_bigEndian ? qFromBigEndian<Number>(bytes.data())
                       : qFromLittleEndian<Number>(bytes.data());
  }

  /// Files are often wrong about whether they name their value representations.
  void detectEncoding(bool bigEndian) {
    m_bigEndian = bigEndian;
    // Behind the four bytes of the tag stand either two letters, such as CS, or the low bytes of a
    // length. A length of 10 gives 0A 00, which are no letters. The position is unchanged
    // afterwards.
    m_explicit = isRepresentation(peek(6).substr(4));
  }

  ElementHeader readElementHeader() {
    ElementHeader element;
    element.tag = DicomTag{takeNumber<std::uint16_t>()} << 16;
    element.tag |= takeNumber<std::uint16_t>();
    // Items and their delimiters, group FFFE, have no representation even in an explicit file.
    if (!m_explicit || element.tag >> 16 == kItem >> 16) {
      element.length = takeNumber<std::uint32_t>();
      return element;
    }
    element.representation = take(2);
    if (!isRepresentation(element.representation)) throw Malformed();
    element.length = takeNumber<std::uint16_t>();
    // For these the 16 bits just read were reserved, and the real length follows in 32 bits. The
    // header of an OB element thus takes 12 bytes, that of a US element 8.
    if (isOneOf(element.representation, "OB OD OF OL OV OW SQ SV UC UN UR UT UV")) {
      element.length = takeNumber<std::uint32_t>();
    }
    return element;
  }

  /// With a null `target` the value is passed over.
  void readValue(const ElementHeader& element, DicomDataSet* target, int depth) {
    const bool isPrivate = (element.tag >> 16) % 2 == 1;
    if (target && isKeptSequence(element.tag)) {
      readItems(element, &target->elements[element.tag].items, depth + 1);
    } else if (element.length == kUndefinedLength) {
      // Without a length the end can only be found by walking the items, even when nothing of them
      // is kept.
      readItems(element, nullptr, depth + 1);
    } else if (!target || isPrivate || element.length > kLongestKeptValue) {
      skip(element.length);
    } else {
      // The right side runs first, so a value cut off by the end of the file throws before an
      // entry is made. A repeated tag overwrites the earlier bytes.
      std::string& bytes = target->elements[element.tag].bytes = take(element.length);
      // Kept numbers of these two kinds are little endian whatever the file's order.
      if (m_bigEndian && isOneOf(element.representation, "SS US")) {
        qbswap<2>(bytes.data(), std::ssize(bytes) / 2, bytes.data());
      }
    }
  }

  /// Calls `visit` for the elements within `length` bytes, or up to `delimiter`.
  template <class Visit>
  void forEachElement(std::uint32_t length, DicomTag delimiter, const Visit& visit) {
    // Has no meaning for an undefined length, where only the delimiter ends the loop; if that is
    // absent, reading a header at the end of the file throws. `visit` must move past the element's
    // value, or the next header is read from inside it.
    const std::uint64_t end = m_position + length;
    while (length == kUndefinedLength || m_position < end) {
      const ElementHeader element = readElementHeader();
      if (element.tag == delimiter) return;
      visit(element);
    }
  }

  void readItems(const ElementHeader& sequence, std::vector<DicomDataSet>* items, int depth) {
    if (depth > kDeepestNesting) throw Malformed();
    const std::pair outerEncoding(m_explicit, m_bigEndian);
    // The content of a sequence of unknown representation is implicit little endian, whatever
    // surrounds it. The outer encoding must return afterwards for the elements that follow.
    if (sequence.representation == "UN") m_explicit = m_bigEndian = false;
    forEachElement(sequence.length, kSequenceEnd, [&](const ElementHeader& item) {
      if (item.tag != kItem) throw Malformed();
      // An item that is not kept is skipped in one step if its length is known; otherwise its
      // elements are walked to find its end.
      if (!items && item.length != kUndefinedLength) return skip(item.length);
      DicomDataSet* target = items ? &items->emplace_back() : nullptr;
      forEachElement(item.length, kItemEnd,
                     [&](const ElementHeader& element) { readValue(element, target, depth); });
    });
    std::tie(m_explicit, m_bigEndian) = outerEncoding;
  }

  void locatePixels(std::uint32_t length, DicomFile& file) {
    // Must be set before frames() is called below, which gives 0 for a file without pixel data.
    file.hasPixelData = true;
    file.encapsulated = length == kUndefinedLength;
    if (!file.encapsulated) {
      // The pixels are cut off: the file says that it has some, but has no range for them.
      if (length > left()) return;
      // One stream of a single range, however many frames it holds.
      file.pixelRanges = {{{m_position, length}}};
      file.damagedAfterPixels = !areElementsToTheEnd(length);
      return;
    }
    try {
      file.pixelRanges = locateStreams(file.frames());
    } catch (const Malformed&) {
      // The header still tells which slice is damaged.
    }
  }

  /// Whether what follows the next `skipped` bytes are whole data elements, such as padding.
  bool areElementsToTheEnd(std::uint64_t skipped) {
    // Only headers are read and values stepped over, so this notices a length that leads astray,
    // not wrong content. Nothing after the pixels is kept.
    try {
      skip(skipped);
      while (left() > 0) skip(readElementHeader().length);
      return true;
    } catch (const Malformed&) {
      return false;
    }
  }

  std::vector<std::vector<DicomFile::ByteRange>> locateStreams(int frames) {
    skip(readElementHeader().length);  // The table of offsets, which may be empty.
    std::vector<DicomFile::ByteRange> fragments;
    forEachElement(kUndefinedLength, kSequenceEnd, [&](const ElementHeader& item) {
      if (item.tag != kItem) throw Malformed();
      fragments.push_back({m_position, item.length});
      skip(item.length);
    });

    std::vector<std::vector<DicomFile::ByteRange>> streams;
    for (const auto& fragment : fragments) {
      // One fragment per frame needs no look at the bytes, and a single frame takes all fragments
      // as one stream. Otherwise a stream begins at a JPEG start: with 3 frames and 5 fragments,
      // of which the 1st, 3rd and 4th have one, the streams are 1-2, 3 and 4-5.
      if (streams.empty() || std::ssize(fragments) == frames ||
          (frames > 1 && beginsJpegStream(fragment))) {
        streams.emplace_back();
      }
      streams.back().push_back(fragment);
    }
    return streams;
  }

  // Knows the start markers of JPEG, FF D8, and of a JPEG 2000 codestream, FF 4F FF 51. It moves
  // the parser's position, which is harmless only because nothing is parsed after the fragments.
  bool beginsJpegStream(const DicomFile::ByteRange& fragment) {
    moveTo(fragment.offset);
    const std::string start = take(std::min<std::uint64_t>(fragment.length, 4));
    return start.starts_with("\xff\xd8") || start == "\xff\x4f\xff\x51";
  }

  std::istream& m_in;
  std::uint64_t m_size = 0;
  std::uint64_t m_position = 0;
  bool m_explicit = true;
  bool m_bigEndian = false;
};

}  // namespace

int DicomFile::frames() const {
  if (!hasPixelData || columns() == 0 || rows() == 0) return 0;
  // Clamped as a double, before the cast, so that an absurd number cannot overflow the int: 0
  // becomes 1, and a million becomes 65,535.
  return static_cast<int>(std::clamp<double>(header.number(kNumberOfFrames, 1), 1, kMostFrames));
}

void DicomFile::read(std::uint64_t offset, std::span<char> bytes) const {
  // Offsets refer to the unpacked body here, so the file on disk must not be read with them.
  if (inflated) {
    inflated->copy(bytes.data(), bytes.size(), offset);
    return;
  }
  // Opened anew for each call, so no descriptor is held between reads or shared by threads.
  const OpenFile file(path);
  if (!file.isOpen() ||
      file.readAt(offset, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size())) {
    throw DicomError(DicomData::tr("The file cannot be read."));
  }
}

namespace {

std::optional<DicomFile> parseDicomFile(const std::string& path, bool keepDamaged) {
  DicomFile file;
  file.path = path;
  try {
    const OpenFile opened(path);
    if (!opened.isOpen()) throw Malformed();
    FileBuffer buffer(opened);
    std::istream in(&buffer);
    Parser parser(in);
    parser.readMetaHeader(file.header);
    if (file.header.text(kTransferSyntax) != kDeflated) {
      parser.readBody(file);
      return file;
    }
    auto body = inflateBytes(parser.rest(), DeflateFraming::None, kLargestInflatedFile);
    if (!body) return std::nullopt;
    std::istringstream inflated(std::move(*body));
    Parser(inflated).readBody(file);
    // Only after the parse, since this moves the text out of the stream that the parser reads.
    file.inflated = std::make_shared<const std::string>(std::move(inflated).str());
    return file;
  } catch (const Malformed&) {
    // A damaged file is worth keeping only if the walk got as far as its series, to which the
    // damage can then be reported. A file that cannot be opened or is no DICOM has none and drops
    // out here too.
    if (!keepDamaged || file.header.text(kSeriesUid).value_or("").empty()) return std::nullopt;
    file.damagedHeader = true;
    // Damage in the header leaves no trustworthy place for pixels, so the file must not seem to
    // have any.
    file.hasPixelData = false;
    file.pixelRanges.clear();
    return file;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<DicomFile> readDicomFile(const std::string& path) {
  return parseDicomFile(path, false);
}

std::vector<DicomFile> readDicomFiles(std::span<const std::string> paths) {
  std::vector<std::optional<DicomFile>> results(paths.size());
  // On two threads: each file's header is a few small reads, bound by the kernel, whose CPU time
  // grows with the threads that share them more than their wall time shrinks.
  const int count = static_cast<int>(paths.size());
  // Rounded up, so that 5 files make blocks of 3 and 2. Each index writes only its own slot, which
  // needs no lock and keeps the order of the paths.
  parallelForBlocks(count, (count + 1) / 2, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) results[i] = parseDicomFile(paths[i], true);
  });
  std::vector<DicomFile> files;
  for (auto& result : results) {
    // Files that gave nothing are left out, so an index here need not match one in `paths`; the
    // file's own path tells which it is.
    if (result) files.push_back(std::move(*result));
  }
  return files;
}
