// A POL file is a header of 512 bytes, the vertices as float triples, and the polygons: each a
// number of contours, and for each contour its number of corners and their vertices.

#include <ostream>

#include "kernel/base/log.h"
#include "kernel/mesh/files/file_access.h"
#include "kernel/mesh/files/parsing.h"
#include "kernel/mesh/files/pol_report.h"
#include "kernel/mesh/flat_mesh.h"

namespace Mesh {
namespace {

using files::fail;
using namespace parsing;

constexpr std::string_view kFormatText = "PolyWorks File Ver 1.0";
constexpr std::string_view kCreatorText = "Form iTorv GmbH";
constexpr int kCreatorOffset = 64;
constexpr int kVertexCountOffset = 196;
constexpr int kPolygonCountOffset = 204;
// Unsigned sizes that, with the header, make up the file. The writer fills the first with the
// bytes of the vertices, the second with those of the polygons, and leaves the third zero.
constexpr int kSectionSizeOffsets[] = {200, 208, 216};
constexpr int kHeaderSize = 512;
constexpr std::string_view kCutShort = "the POL file is cut short";

// The counts are as stored and may be negative; `readPolInto` refuses those before any use.
struct PolHeader {
  std::endian order;
  int vertexCount;
  int polygonCount;
};

// The byte order is the one in which the sizes of the sections add up to that of the file.
std::optional<PolHeader> readPolHeader(std::string_view file) {
  if (file.size() < kHeaderSize) return std::nullopt;
  for (const std::endian order : {std::endian::little, std::endian::big}) {
    // Summed in 64 bits, so three 32-bit sizes cannot wrap. A file of one triangle has 512 + 36 +
    // 20 = 568 bytes; in the wrong order the 36 alone would read as 603979776.
    std::uint64_t size = kHeaderSize;
    for (const int offset : kSectionSizeOffsets) {
      size += loadValue<std::uint32_t>(&file[offset], order);
    }
    if (size != file.size()) continue;
    return PolHeader{order, loadValue<std::int32_t>(&file[kVertexCountOffset], order),
                     loadValue<std::int32_t>(&file[kPolygonCountOffset], order)};
  }
  return std::nullopt;
}

// Records vary in length, so they can only be read in sequence. The bytes are viewed, not copied,
// and must outlive the reader.
class PolygonReader {
 public:
  PolygonReader(std::string_view bytes, const PolHeader& header)
      : m_rest(bytes), m_header(header) {}

  // Gives the outer contour, or none if the record names a vertex that does not exist. False if
  // the bytes do not hold a record.
  bool read(std::vector<int>& corners) {
    corners.clear();
    bool valid = true;
    const int contours = nextCount();
    for (int contour = 0; contour < contours; ++contour) {
      const int size = nextCount();
      if (size < 0) return false;
      for (int k = 0; k < size; ++k) {
        const int vertex = next();
        // Reading goes on after a bad vertex, so that the next record is found at its start. A bad
        // vertex in an inner contour drops the polygon too.
        valid &= vertex >= 0 && vertex < m_header.vertexCount;
        if (contour == 0) corners.push_back(vertex);
      }
    }
    if (!valid) corners.clear();
    // A negative number of contours skips the loop and ends here as a failure. Zero contours make
    // a record with no corners.
    return contours >= 0;
  }

 private:
  int next() {
    const int value = loadValue<std::int32_t>(m_rest.data(), m_header.order);
    m_rest.remove_prefix(4);
    return value;
  }

  // Negative unless that many values can follow.
  int nextCount() {
    const int count = m_rest.size() < 4 ? -1 : next();
    // With 8 bytes left a count of 3 gives -1, as only 2 values fit. This is what lets `next` go
    // without a check, and it keeps a damaged count from driving a long loop. It holds for
    // contours too, each taking at least one value.
    return count <= std::ssize(m_rest) / 4 ? count : -1;
  }

  std::string_view m_rest;
  PolHeader m_header;
};

// Appends to `mesh`, which takes the file whole or not at all.
bool readPolInto(CBaseMesh& mesh, std::string_view bytes, std::string* reason,
                 int* invalidPolygons) {
  const auto header = readPolHeader(bytes);
  if (!header || header->vertexCount < 0 || header->polygonCount < 0) {
    return fail(reason, "the file is no POL file, or not a whole one");
  }
  bytes.remove_prefix(kHeaderSize);
  // Dividing the bytes avoids the overflow that multiplying a large count by 12 could cause.
  if (header->vertexCount > std::ssize(bytes) / 12) return fail(reason, kCutShort);

  // Everything is gathered here first, so a failure further down leaves `mesh` untouched.
  CFlatMesh read;
  for (int i = 0; i < header->vertexCount; ++i, bytes.remove_prefix(12)) {
    const Point3f point = loadPoint(bytes.data(), header->order);
    if (!point.isFinite()) return fail(reason, kBadCoordinate);
    read.addVertex(point);
  }
  // The loop above has taken the vertices off, so `bytes` now begins with the first polygon.
  PolygonReader polygons(bytes, *header);
  std::vector<int> corners;
  for (int i = 0; i < header->polygonCount; ++i) {
    if (!polygons.read(corners)) return fail(reason, kCutShort);
    if (!corners.empty()) read.addPolygon(corners);
  }
  // Counts the records skipped above, including those with no outer corners.
  const int invalid = header->polygonCount - read.getNumberOfPolygons();
  if (invalid > 0) {
    logfile::diagnostics() << "pol-file contains " << invalid << " invalid polygon-definitions \n";
  }
  // Set only on success; after a failure the caller's number is as it was.
  if (invalidPolygons) *invalidPolygons = invalid;
  mesh.appendMesh(read);
  return true;
}

bool readPolFileInto(CBaseMesh& mesh, const CBaseMesh::Path& path, std::string* reason,
                     int* invalidPolygons) {
  return files::readFile(path, reason, [&](std::istream& stream, std::int64_t size) {
    std::string bytes;
    if (!files::readBytes(stream, size, bytes)) return fail(reason, kCutShort);
    return readPolInto(mesh, bytes, reason, invalidPolygons);
  });
}

}  // namespace

bool CBaseMesh::readPol(const Path& path, std::string* reason) {
  return readPolFileInto(*this, path, reason, nullptr);
}

// `fileSize` has to be exact, as the header is accepted only if its sizes add up to the bytes
// read.
bool CBaseMesh::readPolStream(std::istream& stream, std::int64_t fileSize, std::string* reason) {
  std::string bytes;
  if (!files::readBytes(stream, fileSize, bytes)) return fail(reason, kCutShort);
  return readPolBytes(bytes, reason);
}

bool CBaseMesh::readPolBytes(std::string_view bytes, std::string* reason) {
  return readPolInto(*this, bytes, reason, nullptr);
}

bool readPolCountingInvalid(CBaseMesh& mesh, const std::filesystem::path& path,
                            int& invalidPolygons, std::string* reason) {
  return readPolFileInto(mesh, path, reason, &invalidPolygons);
}

bool readPolBytesCountingInvalid(CBaseMesh& mesh, std::string_view bytes, int& invalidPolygons,
                                 std::string* reason) {
  return readPolInto(mesh, bytes, reason, &invalidPolygons);
}

// The body is built before the header, which has to state its sizes.
bool CBaseMesh::writePolStream(std::ostream& stream) const {
  std::string body;
  for (const Point3f& point : m_vertexCoords) appendPoint(body, point);
  // Taken before the polygons are appended, while the body holds nothing but vertices: 4 of them
  // give 48.
  const auto vertexBytes = static_cast<std::uint32_t>(body.size());
  for (int polygon = 0; polygon < getNumberOfPolygons(); ++polygon) {
    // Each polygon is written as a single contour, so a triangle takes 5 values, 20 bytes.
    appendLittleEndian<std::int32_t>(body, 1);
    appendLittleEndian<std::int32_t>(body, getPolygonSize(polygon));
    for (const int vertex : getPolygonVertices(polygon)) {
      appendLittleEndian<std::int32_t>(body, vertex);
    }
  }

  std::string header(kFormatText);
  // Growing the string pads it with zeros, which puts the next field at its fixed offset.
  header.resize(kCreatorOffset);
  header += kCreatorText;
  header.resize(kVertexCountOffset);
  // These four appends land on offsets 196, 200, 204 and 208 only in this order.
  appendLittleEndian<std::int32_t>(header, getNumberOfVertices());
  appendLittleEndian(header, vertexBytes);
  appendLittleEndian<std::int32_t>(header, getNumberOfPolygons());
  appendLittleEndian(header, static_cast<std::uint32_t>(body.size() - vertexBytes));
  // The padding also zeroes the third section size, so the sum that `readPolHeader` checks comes
  // out right.
  header.resize(kHeaderSize);
  return (stream << header << body).good();
}

bool CBaseMesh::writePolFile(const Path& path, std::string* reason) const {
  return files::replaceFile(path, reason, [this](std::ostream& stream) { writePolStream(stream); });
}

}  // namespace Mesh
