#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <functional>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

#include "kernel/base/large_pages.h"
#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/files/file_access.h"
#include "kernel/mesh/files/parsing.h"
#include "kernel/mesh/files/stl_report.h"
#include "kernel/mesh/geometry/triangle.h"
#include "kernel/mesh/repair/point_table.h"

namespace Mesh {
namespace {

using files::fail;
using namespace parsing;

// The text is wrong, as all numbers are little-endian, but it is what these files are known by.
constexpr std::string_view kHeaderText = "Binary Big-Endian STL-File generated  by iTorv GmbH";
constexpr int kCountOffset = 80;
constexpr int kHeaderSize = 84;
constexpr int kRecordSize = 50;
constexpr std::int64_t kMostFacets = std::numeric_limits<int>::max() / 4;
constexpr std::string_view kCutShort = "the STL file is cut short";

// Three a facet. A file repeats each point about six times; they are shared once all are read.
// A binary file's corners are constructed in place by the cores, in large pages: a vector would
// first zero all of its memory on one thread, page by page.
class Corners {
 public:
  Corners() = default;
  Corners(const Corners&) = delete;
  Corners& operator=(const Corners&) = delete;
  ~Corners() { release(); }

  Point3f* place(std::size_t count) {
    release();
    m_placed = std::allocator<Point3f>().allocate(count);
    m_count = count;
    adviseLargePages(m_placed, count * sizeof(Point3f));
    return m_placed;
  }
  std::vector<Point3f>& listed() { return m_listed; }
  std::span<const Point3f> all() const {
    return m_placed ? std::span<const Point3f>(m_placed, m_count) : std::span(m_listed);
  }
  void release() {
    if (m_placed) std::allocator<Point3f>().deallocate(std::exchange(m_placed, nullptr), m_count);
    m_count = 0;
    std::vector<Point3f>().swap(m_listed);
  }

 private:
  Point3f* m_placed = nullptr;
  std::size_t m_count = 0;
  std::vector<Point3f> m_listed;
};

/// Fills `into` from `offset` of the file; false if the file ends first. Any thread may call it.
using ReadAt = std::function<bool(std::int64_t offset, std::span<char> into)>;

// Many binary files begin with "solid" too. What tells them apart is the count: it fits the size,
// or at least has a zero byte, which text has not.
bool isBinaryStl(std::string_view header, std::int64_t fileSize) {
  if (header.size() < kHeaderSize) return false;
  const std::int64_t announced = loadValue<std::uint32_t>(&header[kCountOffset]);
  return kHeaderSize + announced * kRecordSize == fileSize ||
         header.find('\0', kCountOffset) != std::string_view::npos;
}

std::string facetCount(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " facet" : " facets");
}

// Bytes inserted or lost shift every record after them, which still read as numbers: the user is
// told where the size and the count disagree, and a count that the size cannot hold fails.
bool readBinaryStl(const ReadAt& readAt, std::string_view header, std::int64_t fileSize,
                   Corners& corners, std::string* reason, StlReadReport& report) {
  const std::int64_t announced = loadValue<std::uint32_t>(&header[kCountOffset]);
  const std::int64_t present = (fileSize - kHeaderSize) / kRecordSize;
  const std::int64_t tail = (fileSize - kHeaderSize) % kRecordSize;
  if (announced > present || (announced == 0 && tail != 0)) {
    return fail(reason, std::string(kCutShort) + ": it announces " + facetCount(announced) +
                            ", and its size holds " + facetCount(present));
  }
  // Some writers never fill in the count.
  const std::int64_t facets = tail != 0 ? announced : present;
  if (announced != 0) report = {.announced = announced, .records = present, .tailBytes = tail};
  if (facets > kMostFacets) return fail(reason, "the STL file has too many facets");

  // Each core reads its blocks of records into a buffer of its own, which stays in its cache.
  Point3f* const placed = corners.place(3 * facets);
  std::atomic<bool> cutShort = false, badCoordinate = false;
  parallelForBlocks(static_cast<int>(facets), 1 << 14, [&](int begin, int end) {
    thread_local std::vector<char> block;
    block.resize(static_cast<std::size_t>(end - begin) * kRecordSize);
    if (!readAt(kHeaderSize + std::int64_t{begin} * kRecordSize, block)) {
      cutShort = true;
      return;
    }
    bool finite = true;
    Point3f* corner = placed + std::int64_t{3} * begin;
    for (const char* record = block.data(); record < block.data() + block.size();
         record += kRecordSize) {
      for (const int offset : {12, 24, 36}) {
        finite &= std::construct_at(corner++, loadPoint(record + offset))->isFinite();
      }
    }
    if (!finite) badCoordinate = true;
  });
  if (cutShort) return fail(reason, kCutShort);
  if (badCoordinate) return fail(reason, kBadCoordinate);
  return true;
}

// A facet is "facet normal x y z", "outer loop", its "vertex x y z" lines, "endloop" and
// "endfacet". A deletion that joins two facets can leave three corners between them: only the
// statements out of that order tell of the facets that went with it.
class AsciiStlReader {
 public:
  AsciiStlReader(std::string_view text, std::vector<Point3f>& corners, StlReadReport& report)
      : m_words(text), m_corners(corners), m_report(report) {}

  bool read(std::string* reason) {
    for (std::string_view word; !(word = m_words.word()).empty();) {
      if (std::isalpha(static_cast<unsigned char>(word[0]))) {
        readStatement(word);
      } else {
        // A number that no statement takes.
        m_disordered = true;
        if (word.find_first_of("+-.0123456789") != 0) m_words.restOfLine();
      }
    }
    countDisorder();
    if (m_inFacet) return fail(reason, kCutShort);
    if (m_corners.empty() && (m_report.incomplete > 0 || !m_ended)) {
      return fail(reason, "the file holds no STL facets");
    }
    // A text cut between two facets reads as a whole one; only its last line tells.
    m_report.unended = m_opened && !m_ended;
    return true;
  }

 private:
  enum class Step { Between, Normal, Outer, Loop, Corners, EndFacet };

  void readStatement(std::string_view word) {
    const auto is = [word](std::string_view keyword) {
      return std::ranges::equal(word, keyword, {}, [](char c) { return c | 0x20; });
    };
    ++m_wordCount;
    if (is("vertex")) {
      expect(Step::Corners, Step::Corners);
      readCorner();
    } else if (is("facet")) {
      expect(Step::Between, Step::Normal);
      countDisorder();
      m_inFacet = true;
    } else if (is("normal")) {
      expect(Step::Normal, Step::Outer);
      skipNumbers(3);
    } else if (is("outer")) {
      expect(Step::Outer, Step::Loop);
    } else if (is("loop")) {
      expect(Step::Loop, Step::Corners);
    } else if (is("endloop")) {
      expect(Step::Corners, Step::EndFacet);
    } else if (is("endfacet")) {
      expect(Step::EndFacet, Step::Between);
      closeFacet();
      countDisorder();
    } else if (is("solid") || is("endsolid")) {
      expect(Step::Between, Step::Between);
      m_opened = true;
      m_ended = is("endsolid");
      m_words.restOfLine();
    } else {
      m_disordered = true;
    }
  }

  void expect(Step step, Step then) {
    m_disordered |= m_step != step;
    m_step = then;
  }

  void skipNumbers(int count) {
    for (int k = 0; k < count; ++k) {
      WordReader ahead = m_words;
      if (!parseNumber(ahead.word())) {
        m_disordered = true;
        return;
      }
      m_words = ahead;
    }
  }

  void countDisorder() { m_report.disordered += std::exchange(m_disordered, false); }

  void readCorner() {
    Point3f corner;
    for (int k = 0; k < 3; ++k) {
      WordReader ahead = m_words;
      const auto value = parseNumber(ahead.word());
      if (!value || !(std::abs(*value) <= std::numeric_limits<float>::max())) {
        // A corner short of its numbers.
        m_disordered = true;
        return;
      }
      corner[k] = static_cast<float>(*value);
      m_words = ahead;
    }
    if (m_facet.size() < 3) {
      m_facet.push_back(corner);
    } else {
      logfile::diagnostics() << "not a triangle ! lCount=" << m_wordCount << '\n';
      m_overfull = true;
    }
  }

  void closeFacet() {
    m_report.overfull += m_overfull;
    m_overfull = false;
    if (m_facet.size() == 3) {
      m_corners.insert(m_corners.end(), m_facet.begin(), m_facet.end());
    } else {
      logfile::diagnostics() << "endfacet on incomplete facet ! ! lCount=" << m_wordCount << '\n';
      ++m_report.incomplete;
    }
    m_facet.clear();
    m_inFacet = false;
  }

  WordReader m_words;
  std::vector<Point3f>& m_corners;
  StlReadReport& m_report;
  std::vector<Point3f> m_facet;
  std::int64_t m_wordCount = 0;
  Step m_step = Step::Between;
  bool m_inFacet = false;
  bool m_opened = false;
  bool m_ended = false;
  bool m_overfull = false;
  bool m_disordered = false;
};

// `text` holds the whole file where it was read already.
bool readAsciiStl(const ReadAt& readAt, std::int64_t fileSize, std::string& text, Corners& corners,
                  std::string* reason, StlReadReport& report) {
  if (std::ssize(text) != fileSize) {
    text.assign(static_cast<std::size_t>(fileSize), '\0');
    if (!readAt(0, text)) return fail(reason, kCutShort);
  }
  return AsciiStlReader(text, corners.listed(), report).read(reason);
}

void writeFacets(std::ostream& stream, const CBaseMesh& mesh, std::span<const int> polygons) {
  std::uint32_t count = 0;
  for (const int polygon : polygons) count += std::max(mesh.getPolygonSize(polygon) - 2, 0);
  std::string bytes(kHeaderText);
  bytes.resize(kCountOffset);
  appendLittleEndian(bytes, count);

  for (const int polygon : polygons) {
    if (!mesh.isPolygon(polygon)) continue;
    mesh.forEachTriangle(polygon, [&bytes](const Point3f& a, const Point3f& b, const Point3f& c) {
      Vec3f normal;
      triangleNormalAndArea(a, b, c, normal);
      for (const Point3f& triple : {Point3f(normal), a, b, c}) appendPoint(bytes, triple);
      appendLittleEndian<std::uint16_t>(bytes, 0);
    });
    if (bytes.size() < 1 << 16) continue;
    stream << bytes;
    bytes.clear();
  }
  stream << bytes;
}

}  // namespace

bool CBaseMesh::readStl(const Path& path, bool merge, std::string* reason, StlReadReport* report) {
  files::SharedFile file;
  if (!file.open(path, reason)) return false;
  std::istream stream(&file);
  return readStlStream(stream, file.size(), merge, reason, report);
}

bool CBaseMesh::readStlStream(std::istream& stream, std::int64_t fileSize, bool merge,
                              std::string* reason, StlReadReport* report) {
  // A file behind the stream is read at the places of its records, on the cores; any other stream
  // is read whole first, memory growing only with what arrives.
  std::string bytes;
  ReadAt readAt;
  if (const auto* file = dynamic_cast<const files::SharedFile*>(stream.rdbuf())) {
    readAt = [file](std::int64_t offset, std::span<char> into) {
      return file->readAt(offset, into);
    };
  } else {
    if (!files::readBytes(stream, fileSize, bytes)) return fail(reason, kCutShort);
    readAt = [&bytes](std::int64_t offset, std::span<char> into) {
      if (offset + std::ssize(into) > std::ssize(bytes)) return false;
      std::memcpy(into.data(), bytes.data() + offset, into.size());
      return true;
    };
  }
  std::string header(static_cast<std::size_t>(std::min<std::int64_t>(fileSize, kHeaderSize)), '\0');
  if (!readAt(0, header)) return fail(reason, kCutShort);
  Corners corners;
  StlReadReport found;
  const auto read = isBinaryStl(header, fileSize)
                        ? readBinaryStl(readAt, header, fileSize, corners, reason, found)
                        : readAsciiStl(readAt, fileSize, bytes, corners, reason, found);
  if (!read) return false;
  const int before = getNumberOfPolygons();
  const std::span<const Point3f> all = corners.all();
  found.facets = std::ssize(all) / 3;
  if (merge) {
    const bool fresh = getNumberOfVertices() == 0 && before == 0;
    DistinctPoints distinct = numberDistinctPoints(all);
    corners.release();
    appendTriangles(distinct.points, distinct.indices);
    if (getNumberOfVertices() < 3) {
      // One or two points, which the welds leave as they are: every triangle has collapsed.
      removePolygonsWithRepeatedVertices();
      removeUnusedVertices();
    } else if (!fresh) {
      mergeDuplicateVertices(getCoordinateTolerance());
    } else {
      // The vertices are distinct already: what is left is to weld those within the tolerance.
      const std::vector<int> targets = findKeptPoints(m_vertexCoords, getCoordinateTolerance());
      bool moved = false;
      for (int vertex = 0; vertex < std::ssize(targets); ++vertex) {
        moved |= targets[vertex] != vertex;
      }
      if (moved) renumberVertices(m_vertexCoords, targets);
      if (removePolygonsWithRepeatedVertices() > 0 || moved) removeUnusedVertices();
    }
    computePolygonEdges();
  } else {
    for (std::span at(all); !at.empty(); at = at.subspan(3)) addTriangle(at[0], at[1], at[2]);
  }
  found.kept = std::max(getNumberOfPolygons() - before, 0);
  if (report) *report = found;
  return true;
}

bool CBaseMesh::writeBinaryStl(const Path& path, const MK::List<int>* polygons,
                               std::string* reason) const {
  return files::replaceFile(path, reason, [&](std::ostream& stream) {
    writeFacets(stream, *this, polygons ? *polygons : allPolygons());
  });
}

bool CBaseMesh::writeStlSubset(const Path& path, int perMille, std::string* reason) const {
  const std::int64_t count = getNumberOfPolygons();
  const std::int64_t wanted = std::max<std::int64_t>(count * perMille / 1000, 1);
  const int stride = static_cast<int>(std::max<std::int64_t>(count / wanted, 1));
  MK::List<int> polygons;
  for (int polygon = 0; polygon < count; polygon += stride) polygons.push_back(polygon);
  return writeBinaryStl(path, &polygons, reason);
}

}  // namespace Mesh
