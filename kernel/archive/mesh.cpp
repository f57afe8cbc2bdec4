/*
 * Checks, bounds, transforms and stores a mesh of float vertices with faces and optional normals
 * and texture coordinates. In the archive, the counts and a fixed summary come first, then the
 * faces, then one compressed buffer for each per-vertex list. Write and Read must agree field by
 * field, including the parts that are written empty and skipped on reading. Both require
 * isConsistent, which is weaker than IsValid, so a mesh without faces can still be stored.
 */
#include "kernel/archive/mesh.h"

#include "kernel/archive/binary_archive.h"
#include "kernel/archive/chunk_codes.h"

ON_OBJECT_IMPLEMENT(ON_Mesh, ON_Geometry, "4ed7d4e4-e947-11d3-bfe5-0010830122f0");

namespace {

// The fields between the counts and the faces. Only the box is ever known.
struct [[gnu::packed]] Summary {
  // The members add up to 148 bytes. Unpacked, the alignment of double would round the struct up
  // to 152, and as Read skips it as one field, everything behind it would be shifted.
  double domains[8] = {ON_UNSET_VALUE, ON_UNSET_VALUE, ON_UNSET_VALUE, ON_UNSET_VALUE,
                       ON_UNSET_VALUE, ON_UNSET_VALUE, ON_UNSET_VALUE, ON_UNSET_VALUE};
  double surfaceScale[2] = {0, 0};
  // A minimum above the maximum marks a box that holds nothing.
  float vertexBox[6] = {1, 1, 1, -1, -1, -1};
  float normalBox[6] = {1, 1, 1, -1, -1, -1};
  float textureBox[4] = {1, 1, -1, -1};
  std::int32_t closed = -1;
};

// Meshing parameters and four curvature statistics, each behind a flag.
constexpr int kOptionalChunkCount = 5;

// A box that is not valid, as for a mesh without vertices, leaves the inverted default in place.
// Narrowing to float loses nothing here, since the corners come from float vertices.
Summary summaryOf(const ON_BoundingBox& box) {
  Summary summary;
  for (int i = 0; box.IsValid() && i < 3; ++i) {
    summary.vertexBox[i] = static_cast<float>(box.m_min[i]);
    summary.vertexBox[i + 3] = static_cast<float>(box.m_max[i]);
  }
  return summary;
}

bool skipOptionalChunks(ON_BinaryArchive& archive) {
  for (int i = 0; i < kOptionalChunkCount; ++i) {
    bool present = false;
    if (!archive.ReadBool(present) || (present && !archive.SkipChunk(chunk::kAnonymous))) {
      return false;
    }
  }
  return true;
}

// Puts the index width in front of the indexes, four for each face, triangles included. The
// narrowing to Index is exact only because Write has checked the indexes and writeFaces has chosen
// a width that holds them.
template <class Index>
bool writeFacesAs(ON_BinaryArchive& archive, const std::vector<ON_MeshFace>& faces) {
  std::vector<Index> indexes;
  indexes.reserve(4 * faces.size());
  for (const ON_MeshFace& face : faces)
    indexes.insert(indexes.end(), face.vi.begin(), face.vi.end());
  return archive.WriteInt(sizeof(Index)) &&
         archive.WriteBytes(indexes.data(), indexes.size() * sizeof(Index));
}

// The width follows from the vertex count: 255 vertices use one byte for an index, 256 use two and
// 65536 use four. The reader goes by the stored width and does not repeat this choice.
bool writeFaces(ON_BinaryArchive& archive, const ON_Mesh& mesh) {
  if (mesh.VertexCount() < 256) return writeFacesAs<std::uint8_t>(archive, mesh.m_F);
  if (mesh.VertexCount() < 65536) return writeFacesAs<std::uint16_t>(archive, mesh.m_F);
  return writeFacesAs<std::uint32_t>(archive, mesh.m_F);
}

// Appends to `faces`, so the list must be empty on entry; Read clears it.
template <class Index>
bool readFacesAs(ON_BinaryArchive& archive, std::size_t count, std::vector<ON_MeshFace>& faces) {
  std::vector<std::array<Index, 4>> stored(count);
  if (!archive.ReadBytes(stored.data(), count * 4 * sizeof(Index))) return false;
  faces.reserve(count);
  for (const auto& [a, b, c, d] : stored) faces.emplace_back(a, b, c, d);
  return true;
}

bool readFaces(ON_BinaryArchive& archive, std::size_t count, std::vector<ON_MeshFace>& faces) {
  std::int32_t indexSize = 0;
  if (!archive.ReadInt(indexSize)) return false;
  if (indexSize == 1) return readFacesAs<std::uint8_t>(archive, count, faces);
  if (indexSize == 2) return readFacesAs<std::uint16_t>(archive, count, faces);
  // Read as signed, although written as unsigned, because the faces hold int indexes. A value that
  // turns out negative is caught by isConsistent at the end of Read.
  if (indexSize == 4) return readFacesAs<std::int32_t>(archive, count, faces);
  return archive.Fail("a mesh has indexes of an unknown size");
}

template <class T>
bool writePerVertex(ON_BinaryArchive& archive, const std::vector<T>& values) {
  return archive.WriteCompressedBuffer(values.data(), values.size() * sizeof(T));
}

template <class T>
bool readPerVertex(ON_BinaryArchive& archive, std::size_t vertexCount, std::vector<T>& values) {
  std::size_t size = 0;
  if (!archive.ReadCompressedBufferSize(size)) return false;
  // A list is either missing or complete. For 1000 vertices and a T of 12 bytes, the size must be
  // 0 or 12000. The check stands before the resize, so the memory taken fits the vertex count.
  if (size != 0 && size != vertexCount * sizeof(T)) {
    return archive.Fail("a mesh's buffer does not match its vertex count");
  }
  values.resize(size / sizeof(T));
  return archive.ReadCompressedBuffer(values.data(), size);
}

bool writeEmptyBuffer(ON_BinaryArchive& archive) { return archive.WriteCompressedBuffer("", 0); }

// Compares each corner with those before it: for 4, 7, 4 the third corner is found among the first
// two. Entries of `vi` past CornerCount are ignored, so a repeated index there does no harm.
bool repeatsCorner(const ON_MeshFace& face) {
  for (int i = 1; i < face.CornerCount(); ++i) {
    if (std::count(face.vi.begin(), face.vi.begin() + i, face.vi[i]) > 0) return true;
  }
  return false;
}

}  // namespace

// Looks at all four entries of each face, even those that are no corner, because all four are
// written and have to fit the chosen index width. Normals and texture coordinates may be absent,
// but not partly present.
bool ON_Mesh::isConsistent() const {
  const auto isVertex = [this](int index) { return index >= 0 && index < VertexCount(); };
  return (m_N.empty() || m_N.size() == m_V.size()) && (m_T.empty() || m_T.size() == m_V.size()) &&
         std::ranges::all_of(m_F,
                             [&](auto& face) { return std::ranges::all_of(face.vi, isVertex); });
}

bool ON_Mesh::IsValid(ON_TextLog* log) const {
  if (m_F.empty()) return ON_Invalid(log, "The mesh has no faces.");
  if (!isConsistent()) return ON_Invalid(log, "The mesh's lists do not match its vertices.");
  if (!std::ranges::all_of(m_V, [](ON_3dPoint vertex) { return vertex.IsValid(); })) {
    return ON_Invalid(log, "A vertex of the mesh is not finite.");
  }
  return std::ranges::none_of(m_F, repeatsCorner) ||
         ON_Invalid(log, "A face of the mesh repeats a vertex.");
}

ON_BoundingBox ON_Mesh::GetBBox() const {
  ON_BoundingBox box;
  for (const ON_3fPoint& vertex : m_V) box.Include(vertex);
  return box;
}

void ON_Mesh::Transform(const ON_Xform& xform) {
  ON_Geometry::Transform(xform);
  for (ON_3fPoint& vertex : m_V) vertex = ON_3fPoint(xform * ON_3dPoint(vertex));
  // Normals do not move like points, so they go through TransformNormal, which leaves out the
  // translation. Both lists are computed in double and rounded back to float.
  for (ON_3fPoint& normal : m_N) {
    normal = ON_3fPoint(ON_3dPoint(xform.TransformNormal({normal.x, normal.y, normal.z})));
  }
}

bool ON_Mesh::Write(ON_BinaryArchive& archive) const {
  if (!isConsistent()) return archive.Fail("a mesh's lists do not match its vertices");
  const auto vertexData = [&] {
    // Curvatures and colours stay empty.
    return writePerVertex(archive, m_V) && writePerVertex(archive, m_N) &&
           writePerVertex(archive, m_T) && writeEmptyBuffer(archive) && writeEmptyBuffer(archive);
  };
  const auto textureMapping = [&] {
    return archive.WriteFields(ON_nil_uuid, 0, ON_Xform::Identity(), 0);
  };
  // A mesh without vertices leaves out all the vertex buffers, and Read does the same when its
  // count is 0. The fields behind the vertex data belong to later minor versions, so their order
  // has to match the tests of `minor` in Read.
  return archive.WriteVersion(3, 5) && archive.WriteCount(m_V.size()) &&
         archive.WriteCount(m_F.size()) &&
         archive.WriteFields(summaryOf(GetBBox()), std::array<bool, kOptionalChunkCount>{}) &&
         writeFaces(archive, *this) && (m_V.empty() || vertexData()) &&
         archive.WriteFields(0, ON_nil_uuid) && (m_V.empty() || writeEmptyBuffer(archive)) &&
         archive.WriteVersionedChunk(1, 1, textureMapping) &&
         archive.WriteFields(std::array<std::uint8_t, 3>{});
}

bool ON_Mesh::Read(ON_BinaryArchive& archive) {
  // The old content goes first, since reading faces appends and a mesh without vertices does not
  // touch the other lists.
  m_V.clear();
  m_F.clear();
  m_N.clear();
  m_T.clear();
  int minor = 0;
  std::size_t vertexCount = 0, faceCount = 0;
  const auto vertexData = [&] {
    return readPerVertex(archive, vertexCount, m_V) && readPerVertex(archive, vertexCount, m_N) &&
           readPerVertex(archive, vertexCount, m_T) && archive.SkipCompressedBuffer() &&
           archive.SkipCompressedBuffer();
  };
  // Vertices are compressed, so their count is checked against their buffer instead.
  const bool read =
      archive.ReadVersion(3, 5, minor) && archive.ReadCount(vertexCount, 0) &&
      archive.ReadCount(faceCount, 4) && archive.IgnoreFields<Summary>() &&
      skipOptionalChunks(archive) && readFaces(archive, faceCount, m_F) &&
      (vertexCount == 0 || vertexData()) && (minor < 2 || archive.IgnoreFields<std::int32_t>()) &&
      (minor < 3 ||
       (archive.IgnoreFields<ON_UUID>() && (vertexCount == 0 || archive.SkipCompressedBuffer()))) &&
      (minor < 4 || archive.SkipChunk(chunk::kAnonymous));
  // Faces come before vertices in the archive, so their indexes can be compared with the vertices
  // only now. After a failure the lists may be partly filled.
  return read && (isConsistent() || archive.Fail("a mesh's face refers to a missing vertex"));
}
