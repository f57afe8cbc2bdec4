/*
 * Saves, loads and checks bodies made of trimmed surfaces, and builds a capped cylinder as one.
 * The tables refer to each other by position: faces to loops, loops to trims, trims to edges and
 * edges to vertices, with curves and surfaces looked up by index as well. Write checks the body
 * first and then sends out the tables in a fixed order, which Read follows before it runs the same
 * check. That check takes the geometry before the topology, since comparing the ends of trims
 * evaluates their curves. Geometry of an unregistered class ends a read early, with the topology
 * tables left unread.
 */
#include "kernel/archive/brep.h"

#include <cmath>

#include "kernel/archive/binary_archive.h"
#include "kernel/archive/chunk_codes.h"

ON_OBJECT_IMPLEMENT(ON_Brep, ON_Geometry, "60b5dbc5-e660-11d3-bfe4-0010830122f0");

namespace {

constexpr double kPi = 3.14159265358979323846;

// The -1 that unset references start with fails here, and so does any index into an empty table.
// std::ssize keeps the comparison signed.
template <class T>
bool inRange(std::int32_t index, const std::vector<T>& table) {
  return index >= 0 && index < std::ssize(table);
}

// The curves and surfaces of a brep, each marked as present or missing.
template <class T>
bool writeGeometry(ON_BinaryArchive& archive, const std::vector<ON_Owned<T>>& table) {
  return archive.WriteChunk(chunk::kAnonymous, [&] {
    if (!archive.WriteVersion(1, 0) || !archive.WriteCount(table.size())) return false;
    // Write lets no missing entry get this far, but the flag still has to go out because
    // readGeometry expects one before each object.
    return std::ranges::all_of(table, [&](const ON_Owned<T>& item) {
      return archive.WriteInt(item ? 1 : 0) && (!item || archive.WriteObject(*item));
    });
  });
}

// Keeps a place for each missing entry, since edges, trims and faces refer to curves and surfaces
// by position. Dropping an empty entry would shift each later index by one.
template <class T>
bool readGeometry(ON_BinaryArchive& archive, std::vector<ON_Owned<T>>& table) {
  return archive.ReadChunk(chunk::kAnonymous, [&] {
    int minor = 0;
    std::size_t count = 0;
    // A missing entry takes up just its flag, so the least size of an entry is that of one 32-bit
    // integer.
    if (!archive.ReadVersion(1, 0, minor) || !archive.ReadCount(count, sizeof(std::int32_t)))
      return false;
    table.clear();
    for (std::size_t i = 0; i < count; ++i) {
      std::int32_t present = 0;
      if (!archive.ReadInt(present)) return false;
      // Ownership passes to the table only when the object turns out to be a T. An object of
      // another class stays with this pointer, which frees it at the end of the pass, and its
      // entry becomes null.
      std::unique_ptr<ON_Object> object;
      if (present && !archive.ReadObject(object)) return false;
      // A class that is not registered leaves its entry missing, which fails the brep.
      table.emplace_back(
          T::Cast(object.get()) ? std::unique_ptr<T>(static_cast<T*>(object.release())) : nullptr);
    }
    return true;
  });
}

// Stores a table as one chunk: version, count, then the records through `write`. The first record
// that fails stops the rest, so a false result can leave part of the table written.
template <class T>
bool writeTable(ON_BinaryArchive& archive, int minor, const std::vector<T>& table,
                const std::function<bool(const T&)>& write) {
  return archive.WriteChunk(chunk::kAnonymous, [&] {
    return archive.WriteVersion(1, minor) && archive.WriteCount(table.size()) &&
           std::ranges::all_of(table, write);
  });
}

// The counterpart of writeTable. `read` gets the file's minor version with each item, so that a
// record could take in fields by version; the records of a brep make no use of it.
template <class T>
bool readTable(ON_BinaryArchive& archive, int knownMinor, std::vector<T>& table,
               std::size_t leastSize, const std::function<bool(T&, int minor)>& read) {
  return archive.ReadChunk(chunk::kAnonymous, [&] {
    int minor = 0;
    std::size_t count = 0;
    if (!archive.ReadVersion(1, knownMinor, minor) || !archive.ReadCount(count, leastSize))
      return false;
    // Each record starts from its defaults, so nothing from an earlier read of the same brep shows
    // through. After a failure the table has its full size, with the unread records still at their
    // defaults.
    table.assign(count, {});
    return std::ranges::all_of(table, [&](T& item) { return read(item, minor); });
  });
}

// Faces, and after all of them their ids, which are left nil for the reader to give.
bool writeFaces(ON_BinaryArchive& archive, const std::vector<ON_BrepFace>& faces) {
  return archive.WriteChunk(chunk::kAnonymous, [&] {
    return archive.WriteVersion(1, 1) && archive.WriteCount(faces.size()) &&
           std::ranges::all_of(faces,
                               [&](const ON_BrepFace& f) {
                                 // Fields are stored by their type, so the flag is widened to the
                                 // 32 bits that readFaces takes in.
                                 return archive.WriteFields(f.m_face_index, f.m_li, f.m_si,
                                                            std::int32_t{f.m_bRev}, 0);
                               }) &&
           std::ranges::all_of(faces,
                               [&](const ON_BrepFace&) { return archive.WriteUuid(ON_nil_uuid); });
  });
}

// Reads the faces alone. The ids that writeFaces puts behind them are not taken in, as a face has
// no field for one.
bool readFaces(ON_BinaryArchive& archive, std::vector<ON_BrepFace>& faces) {
  return archive.ReadChunk(chunk::kAnonymous, [&] {
    int minor = 0;
    std::size_t count = 0;
    if (!archive.ReadVersion(1, 0, minor) || !archive.ReadCount(count, 20)) return false;
    faces.assign(count, {});
    return std::ranges::all_of(faces, [&](ON_BrepFace& f) {
      std::int32_t reversed = 0;
      if (!archive.ReadFields(f.m_face_index, f.m_li, f.m_si, reversed) ||
          !archive.IgnoreFields<std::int32_t>())
        return false;
      f.m_bRev = reversed != 0;
      return true;
    });
  });
}

// Write calls this before its first byte, so an invalid brep leaves nothing in the archive. Read
// calls it last, because the check follows references between all the tables.
bool requireValid(ON_BinaryArchive& archive, const ON_Brep& brep) {
  return brep.IsValid() || archive.Fail("a brep is not valid");
}

// The ends of a trim in its surface's parameters, in the trim's own direction.
std::pair<ON_3dPoint, ON_3dPoint> trimEnds(const ON_Brep& brep, const ON_BrepTrim& trim) {
  // Neither the index nor the pointer is tested here, so the geometry check of IsValid and the
  // trim pass of topologyFault must come first.
  const ON_Curve& curve = *brep.m_C2[trim.m_c2i];
  return {curve.PointAt(trim.m_domain.t0), curve.PointAt(trim.m_domain.t1)};
}

// The tolerance is 1e-8 for parameters up to 1 in size and grows with the larger coordinate of a
// beyond that: at x = 1000 it is 1e-5. A coordinate that is not a number makes the comparison
// false, so such ends do not match.
bool sameParameters(const ON_3dPoint& a, const ON_3dPoint& b) {
  return a.DistanceTo(b) <= 1e-8 * std::max({1.0, std::abs(a.x), std::abs(a.y)});
}

// Returns the first fault as a constant text, or null when there is none. The passes build on each
// other: the trim pass compares with edges whose vertex indices are already known to be in range,
// and the loop pass evaluates curves whose indices the trim pass has tested. The curves must be
// present before the call.
const char* topologyFault(const ON_Brep& brep) {
  for (std::size_t i = 0; i < brep.m_V.size(); ++i) {
    const ON_BrepVertex& vertex = brep.m_V[i];
    // An element stores its own position, which has to equal its place in the table, or its number
    // and the references to it would disagree.
    if (vertex.m_vertex_index != std::int32_t(i) || !vertex.point.IsValid())
      return "A vertex is out of place.";
    for (const std::int32_t e : vertex.m_ei) {
      if (!inRange(e, brep.m_E) ||
          (brep.m_E[e].m_vi[0] != std::int32_t(i) && brep.m_E[e].m_vi[1] != std::int32_t(i)))
        return "A vertex names an edge that does not end on it.";
    }
  }
  for (std::size_t i = 0; i < brep.m_E.size(); ++i) {
    const ON_BrepEdge& edge = brep.m_E[i];
    if (edge.m_edge_index != std::int32_t(i) || !inRange(edge.m_c3i, brep.m_C3) ||
        !inRange(edge.m_vi[0], brep.m_V) || !inRange(edge.m_vi[1], brep.m_V) ||
        !edge.m_domain.IsIncreasing())
      return "An edge is out of place.";
    for (const std::int32_t t : edge.m_ti) {
      if (!inRange(t, brep.m_T) || brep.m_T[t].m_ei != std::int32_t(i))
        return "An edge names a trim that is not on it.";
    }
  }
  for (std::size_t i = 0; i < brep.m_T.size(); ++i) {
    const ON_BrepTrim& trim = brep.m_T[i];
    if (trim.m_trim_index != std::int32_t(i) || !inRange(trim.m_c2i, brep.m_C2) ||
        !inRange(trim.m_li, brep.m_L) || !trim.m_domain.IsIncreasing())
      return "A trim is out of place.";
    // A singular trim has no edge to compare with, so its vertices are tested only in the loop
    // pass, against those of its neighbours.
    if (trim.m_type != ON_BrepTrim::singular) {
      if (!inRange(trim.m_ei, brep.m_E)) return "A trim has no edge.";
      const ON_BrepEdge& edge = brep.m_E[trim.m_ei];
      // A reversed trim starts where its edge ends. The cylinder's seam shows both cases: edge 1
      // runs from vertex 0 to 1, trim 1 follows it with {0, 1} and trim 3 runs against it with {1,
      // 0}.
      const int first = trim.m_bRev3d ? 1 : 0;
      if (trim.m_vi[0] != edge.m_vi[first] || trim.m_vi[1] != edge.m_vi[1 - first])
        return "A trim does not end where its edge does.";
    }
  }
  for (std::size_t i = 0; i < brep.m_L.size(); ++i) {
    const ON_BrepLoop& loop = brep.m_L[i];
    if (loop.m_loop_index != std::int32_t(i) || loop.m_ti.empty() || !inRange(loop.m_fi, brep.m_F))
      return "A loop is out of place.";
    for (std::size_t k = 0; k < loop.m_ti.size(); ++k) {
      // After the last trim comes the first again. A loop of one trim follows itself, as (0 + 1) %
      // 1 = 0, so its curve must end where it starts, like the circle of a cap.
      const std::int32_t t = loop.m_ti[k], next = loop.m_ti[(k + 1) % loop.m_ti.size()];
      if (!inRange(t, brep.m_T) || !inRange(next, brep.m_T) || brep.m_T[t].m_li != std::int32_t(i))
        return "A loop names a trim that is not in it.";
      // Matching vertices are not enough. On a cylinder's side vertex 0 lies at both (0, 0) and (2
      // pi, 0) in the parameters, so a loop could jump across the seam unnoticed if the parameters
      // were not compared too.
      if (brep.m_T[t].m_vi[1] != brep.m_T[next].m_vi[0] ||
          !sameParameters(trimEnds(brep, brep.m_T[t]).second, trimEnds(brep, brep.m_T[next]).first))
        return "A loop is not closed.";
    }
  }
  for (std::size_t i = 0; i < brep.m_F.size(); ++i) {
    const ON_BrepFace& face = brep.m_F[i];
    if (face.m_face_index != std::int32_t(i) || !inRange(face.m_si, brep.m_S) || face.m_li.empty())
      return "A face is out of place.";
    for (const std::int32_t l : face.m_li) {
      if (!inRange(l, brep.m_L) || brep.m_L[l].m_fi != std::int32_t(i))
        return "A face names a loop that is not on it.";
    }
  }
  return nullptr;
}

}  // namespace

bool ON_Brep::IsValid(ON_TextLog* log) const {
  if (m_F.empty()) return ON_Invalid(log, "The brep has no face.");
  // Entries that nothing refers to are tested as well. A null entry, as readGeometry can leave,
  // fails here before topologyFault could follow it.
  const auto sound = [](const auto& item) { return item && item->IsValid(); };
  if (!std::ranges::all_of(m_C2, sound) || !std::ranges::all_of(m_C3, sound) ||
      !std::ranges::all_of(m_S, sound)) {
    return ON_Invalid(log, "A curve or surface of the brep is missing or not valid.");
  }
  const char* fault = topologyFault(*this);
  return !fault || ON_Invalid(log, fault);
}

// Counts trims, not faces: a seam has both its trims on the same face and still joins two. An edge
// with a single trim is an open border.
bool ON_Brep::IsSolid() const {
  return IsValid() &&
         std::ranges::all_of(m_E, [](const ON_BrepEdge& edge) { return edge.m_ti.size() == 2; });
}

// Joins the boxes of whole surfaces, so the result can be larger than the trimmed body. A cap of
// radius 1 is a square of side 2; turned by 45 degrees about its normal it reaches 1.414 from the
// centre, while the disc reaches 1. Missing surfaces are passed over, so an invalid brep can be
// asked too.
ON_BoundingBox ON_Brep::GetBBox() const {
  ON_BoundingBox box;
  for (const ON_BrepFace& face : m_F) {
    if (inRange(face.m_si, m_S) && m_S[face.m_si]) box.Union(m_S[face.m_si]->GetBBox());
  }
  return box;
}

// m_C2 is left alone on purpose: its curves lie in the parameters of the surfaces, which stay the
// same when the surfaces move. Edge curves, surfaces and vertices must all move together, or edges
// would leave their faces.
void ON_Brep::Transform(const ON_Xform& xform) {
  ON_Geometry::Transform(xform);
  for (auto& curve : m_C3) {
    if (curve) curve->Transform(xform);
  }
  for (auto& surface : m_S) {
    if (surface) surface->Transform(xform);
  }
  for (ON_BrepVertex& vertex : m_V) vertex.point = xform * vertex.point;
}

// The order of the tables and the width of each field are the format itself, and Read takes them
// in the same sequence. A change here needs the same change there.
bool ON_Brep::Write(ON_BinaryArchive& archive) const {
  const auto flag = [](bool value) { return std::int32_t{value}; };
  // Writes one zero byte for each face, and fills both mesh chunks.
  const auto noMeshes = [&] {
    return std::ranges::all_of(
        m_F, [&](const ON_BrepFace&) { return archive.WriteFields(std::uint8_t{0}); });
  };
  return requireValid(archive, *this) && archive.WriteVersion(3, 2) &&
         writeGeometry(archive, m_C2) && writeGeometry(archive, m_C3) &&
         writeGeometry(archive, m_S) &&
         writeTable<ON_BrepVertex>(archive, 0, m_V,
                                   [&](const ON_BrepVertex& v) {
                                     return archive.WriteFields(v.m_vertex_index, v.point, v.m_ei,
                                                                v.m_tolerance);
                                   }) &&
         writeTable<ON_BrepEdge>(archive, 0, m_E,
                                 [&](const ON_BrepEdge& e) {
                                   // The 0 is the flag that Read tests for a reversed curve. The
                                   // domain goes out twice, and Read keeps the first.
                                   return archive.WriteFields(e.m_edge_index, e.m_c3i, 0,
                                                              e.m_domain, e.m_vi[0], e.m_vi[1],
                                                              e.m_ti, e.m_tolerance, e.m_domain);
                                 }) &&
         writeTable<ON_BrepTrim>(archive, 0, m_T,
                                 [&](const ON_BrepTrim& t) {
                                   return archive.WriteFields(
                                       t.m_trim_index, t.m_c2i, t.m_domain, t.m_ei, t.m_vi[0],
                                       t.m_vi[1], flag(t.m_bRev3d), t.m_type, t.m_iso, t.m_li,
                                       t.m_tolerance[0], t.m_tolerance[1], t.m_domain, ON_3dPoint(),
                                       ON_3dPoint());
                                 }) &&
         writeTable<ON_BrepLoop>(archive, 0, m_L,
                                 [&](const ON_BrepLoop& l) {
                                   return archive.WriteFields(l.m_loop_index, l.m_ti, l.m_type,
                                                              l.m_fi);
                                 }) &&
         writeFaces(archive, m_F) && archive.WriteFields(ON_BoundingBox()) &&
         // The render and the analysis meshes of the faces, which are left for the reader to make.
         archive.WriteChunk(chunk::kAnonymous, noMeshes) &&
         archive.WriteChunk(chunk::kAnonymous, noMeshes) && archive.WriteInt(0);
}

bool ON_Brep::Read(ON_BinaryArchive& archive) {
  int minor = 0;
  std::int32_t flag = 0;
  // A flag takes 32 bits in the file, and any value but 0 counts as set. The variable behind it is
  // shared with the edge reader; each use fills it before testing it.
  const auto readFlag = [&](bool& value) {
    if (!archive.ReadInt(flag)) return false;
    value = flag != 0;
    return true;
  };
  // Taken before the geometry, since the count belongs to the archive and not to this brep. Only a
  // rise during the next reads concerns it.
  const std::size_t unregistered = archive.UnregisteredCount();
  if (!archive.ReadVersion(3, 0, minor) || !readGeometry(archive, m_C2) ||
      !readGeometry(archive, m_C3) || !readGeometry(archive, m_S)) {
    return false;
  }
  // True here means that reading the archive can go on, not that the brep is whole: vertices,
  // edges, trims, loops and faces are not read, and the validity check is not made.
  if (archive.UnregisteredCount() != unregistered) {
    archive.SkipRestOfChunk();
    return true;
  }
  // The chain keeps the reads in file order and stops at the first failure. The meshes behind the
  // box are passed over.
  return readTable<ON_BrepVertex>(archive, 0, m_V, 36,
                                  [&](ON_BrepVertex& v, int) {
                                    return archive.ReadFields(v.m_vertex_index, v.point, v.m_ei,
                                                              v.m_tolerance);
                                  }) &&
         readTable<ON_BrepEdge>(
             archive, 0, m_E, 56,
             [&](ON_BrepEdge& e, int) {
               // A set flag fails the read, because an edge has no field that could hold the
               // direction of its curve.
               return archive.ReadFields(e.m_edge_index, e.m_c3i, flag) &&
                      (flag == 0 || archive.Fail("a reversed edge curve is not supported")) &&
                      archive.ReadFields(e.m_domain, e.m_vi[0], e.m_vi[1], e.m_ti, e.m_tolerance) &&
                      archive.IgnoreFields<ON_Interval>();
             }) &&
         readTable<ON_BrepTrim>(
             archive, 0, m_T, 68,
             [&](ON_BrepTrim& t, int) {
               return archive.ReadFields(t.m_trim_index, t.m_c2i, t.m_domain, t.m_ei, t.m_vi[0],
                                         t.m_vi[1]) &&
                      readFlag(t.m_bRev3d) &&
                      archive.ReadFields(t.m_type, t.m_iso, t.m_li, t.m_tolerance[0],
                                         t.m_tolerance[1]) &&
                      archive.IgnoreFields<ON_Interval, ON_3dPoint, ON_3dPoint>();
             }) &&
         readTable<ON_BrepLoop>(archive, 0, m_L, 16,
                                [&](ON_BrepLoop& l, int) {
                                  return archive.ReadFields(l.m_loop_index, l.m_ti, l.m_type,
                                                            l.m_fi);
                                }) &&
         readFaces(archive, m_F) && archive.IgnoreFields<ON_BoundingBox>() &&
         (archive.SkipRestOfChunk(), true) && requireValid(archive, *this);
}

// Joins four quarter arcs of degree 2, each running between two points on the circle with a corner
// of the surrounding square as its middle control point.
std::unique_ptr<ON_NurbsCurve> ON_NurbsCircle(const ON_Plane& plane, double radius) {
  auto circle = std::make_unique<ON_NurbsCurve>(3, true, 3, 9);
  // The double knots separate the quarters. The curve has 3 + 9 - 2 = 10 knots, as the first and
  // last of the usual set are left out.
  circle->m_knot = {0, 0, kPi / 2, kPi / 2, kPi, kPi, 1.5 * kPi, 1.5 * kPi, 2 * kPi, 2 * kPi};
  const double w = std::sqrt(0.5);
  const double corners[9][2] = {{1, 0},   {1, 1},  {0, 1},  {-1, 1}, {-1, 0},
                                {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  for (int i = 0; i < 9; ++i) {
    // A corner weighs cos 45 degrees, which makes the arc an exact circle. On the unit circle the
    // middle of the first quarter has x = (1 + 2w) / (2 + 2w) = 0.7071.
    const double weight = i % 2 ? w : 1;
    const ON_3dPoint p = plane.PointAt(radius * corners[i][0], radius * corners[i][1]);
    // Control points are homogeneous, so the coordinates are stored already multiplied by the
    // weight. For radius 2 in the xy plane the first corner is (1.414, 1.414, 0, 0.7071).
    circle->m_cv[i] = {p.x * weight, p.y * weight, p.z * weight, weight};
  }
  return circle;
}

namespace {

// The parameter is the distance from the start, so the domain runs from 0 to the line's length.
// The trims of the cylinder count on that for their own domains.
std::unique_ptr<ON_NurbsCurve> planarLine(double x0, double y0, double x1, double y1) {
  auto line = std::make_unique<ON_NurbsCurve>(2, false, 2, 2);
  line->m_knot = {0, std::hypot(x1 - x0, y1 - y0)};
  line->m_cv = {{x0, y0, 0, 1}, {x1, y1, 0, 1}};
  return line;
}

std::unique_ptr<ON_NurbsCurve> planarCircle(double radius) {
  auto circle = ON_NurbsCircle(ON_Plane(), radius);
  circle->m_dim = 2;
  return circle;
}

// The square [-r, r]^2 at height z, whose parameters run along x and along +y or -y.
std::unique_ptr<ON_NurbsSurface> cap(double radius, double z, bool upwards) {
  auto square = std::make_unique<ON_NurbsSurface>(3, false, 2, 2, 2, 2);
  square->m_knot[0] = square->m_knot[1] = {-radius, radius};
  // Turning y round flips the normal, the first direction crossed with the second: it points to +z
  // for the top cap and to -z for the bottom one, out of the body both times.
  const double s = upwards ? 1 : -1;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      square->CV(i, j) = {(2 * i - 1) * radius, s * (2 * j - 1) * radius, z, 1};
    }
  }
  return square;
}

}  // namespace

// Builds the body at the origin, where all indices and coordinates are simple, and moves it to the
// base plane at the end.
std::unique_ptr<ON_Brep> ON_BrepCappedCylinder(const ON_Plane& base, double radius, double height) {
  // Written as negations so that a radius or height that is not a number is refused too.
  if (!(radius > 0) || !(height > 0) || base.zaxis.Length() < 0.5) return nullptr;
  const double turn = 2 * kPi;
  auto brep = std::make_unique<ON_Brep>();
  // In its own frame the axis is z from 0 to height, and the seam lies at (radius, 0).
  brep->m_C2.emplace_back(planarLine(0, 0, turn, 0));
  brep->m_C2.emplace_back(planarLine(turn, 0, turn, height));
  brep->m_C2.emplace_back(planarLine(turn, height, 0, height));
  brep->m_C2.emplace_back(planarLine(0, height, 0, 0));
  brep->m_C2.emplace_back(planarCircle(radius));
  brep->m_C2.emplace_back(planarCircle(radius));

  brep->m_C3.emplace_back(ON_NurbsCircle(ON_Plane(), radius));
  brep->m_C3.emplace_back(
      std::make_unique<ON_LineCurve>(ON_3dPoint(radius, 0, 0), ON_3dPoint(radius, 0, height)));
  brep->m_C3.emplace_back(ON_NurbsCircle(ON_Plane({0, 0, height}, {0, 0, 1}), radius));
  // Has to come before the line is copied into the side surface, so that the surface's second
  // parameter also runs from 0 to the height.
  static_cast<ON_LineCurve*>(brep->m_C3[1].get())->m_domain = {0, height};

  // The surface gets its own copy of the line. Transform moves edge curves and surfaces
  // separately, and the brep keeps the first line for its seam edge.
  brep->m_S.emplace_back(std::make_unique<ON_RevSurface>(
      std::make_unique<ON_LineCurve>(*static_cast<ON_LineCurve*>(brep->m_C3[1].get())),
      ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1)));
  brep->m_S.emplace_back(cap(radius, 0, false));
  brep->m_S.emplace_back(cap(radius, height, true));

  // Both circles start and end on one vertex, so edge 0 stands twice at the bottom vertex and edge
  // 2 twice at the top one, each next to the seam, edge 1.
  brep->m_V = {{0, {radius, 0, 0}, {0, 0, 1}}, {1, {radius, 0, height}, {1, 2, 2}}};
  const ON_Interval around{0, turn}, along{0, height};
  // The last list of each edge names its two trims: a circle joins the side to a cap, while the
  // seam joins the side to itself.
  brep->m_E = {{0, 0, around, {0, 0}, {0, 4}},
               {1, 1, along, {0, 1}, {1, 3}},
               {2, 2, around, {1, 1}, {2, 5}}};
  using T = ON_BrepTrim;
  // The side's loop goes along the bottom, up the seam, back along the top and down the seam. The
  // last two run against their edges, so they are marked reversed and list their vertices in the
  // opposite order.
  brep->m_T = {
      {0, 0, around, 0, {0, 0}, false, T::mated, T::S_iso, 0},
      {1, 1, along, 1, {0, 1}, false, T::seam, T::E_iso, 0},
      {2, 2, around, 2, {1, 1}, true, T::mated, T::N_iso, 0},
      {3, 3, along, 1, {1, 0}, true, T::seam, T::W_iso, 0},
      // The bottom cap's parameters run against the side's turn, the top's with it.
      {4, 4, around, 0, {0, 0}, true, T::mated, T::not_iso, 1},
      {5, 5, around, 2, {1, 1}, false, T::mated, T::not_iso, 2},
  };
  brep->m_L = {{0, {0, 1, 2, 3}, ON_BrepLoop::outer, 0},
               {1, {4}, ON_BrepLoop::outer, 1},
               {2, {5}, ON_BrepLoop::outer, 2}};
  // No face is reversed, since the normals of all three surfaces already point outwards.
  brep->m_F = {{0, {0}, 0}, {1, {1}, 1}, {2, {2}, 2}};

  ON_Plane frame = base;
  brep->Transform(ON_Xform::Rotation(ON_Plane(), frame));
  return brep;
}
