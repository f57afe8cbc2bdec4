/*
 * Turns a surface net into text that readNetText can read back. The nodes are collected once, in
 * order of position, and points are then referred to by their index in that list. Everything goes
 * to a private stream with the classic locale, and the finished text is handed over in one piece,
 * so the number format of the target stream has no effect. The order of the records is the format:
 * the reader goes by position and counts.
 */
#include <sstream>

#include "kernel/nurbs/text/tokens.h"
#include "kernel/surfnet/net_text.h"

namespace Qsn {
namespace {

class NetWriter {
 public:
  explicit NetWriter(const CSurfaceNet& net) : m_net(net), m_nodes(net.collectPoints(true)) {
    useClassicLocale(m_out);
  }

  std::string text() {
    // Version 2 ends after the polylines; version 8 adds the closed flags, settings and faces. The
    // reader expects each part by this number, so the parts written below must follow the same
    // choice.
    m_out << "Version " << (m_net.withTopology ? 8 : 2) << "\nNodes " << m_nodes.count() << '\n';
    for (int i = 0; i < m_nodes.count(); ++i) writeNode(i, *m_nodes[i]);
    m_out << "Polylines " << m_net.listCount() << '\n';
    for (const auto& list : m_net.lists()) writePolyline(*list);
    if (m_net.withTopology) writeTopology();
    return m_out.str();
  }

 private:
  /// By position, so that a second point in the same place has a number too.
  std::ptrdiff_t numberOf(const Point3f& point) const {
    const auto positionOf = [](const GridPointPtr& node) { return node->position(); };
    // The binary search needs the nodes sorted by position. It gives the first match, so if nodes
    // 3 and 4 lay in the same place, both would be referred to as 3.
    return std::ranges::lower_bound(m_nodes, point, {}, positionOf) - m_nodes.begin();
  }

  void writeNode(int number, Quellorn::CGridPoint& node) {
    node.modified = false;
    // The reader skips this number and counts the nodes as they come, so it must equal the
    // position in the list.
    m_out << number << ' ' << node.position() << ' ' << node.normal << '\n';
    for (const auto& tangent : {node.tangentA, node.tangentB}) {
      m_out << tangent.active << '\t' << tangent.flag << '\t' << tangent.direction << '\n';
    }
  }

  void writePolyline(const COffset_PointList& list) {
    const iTorv::NurbsSurf* fixed = list.isCurveFixed() ? list.curve() : nullptr;
    const bool withSurface = fixed && fixed->isComplete() && fixed->isSurface();
    // The reader looks for a surface only after a 2.
    m_out << list.count() << "\n " << (withSurface ? 2 : 1) << '\n';
    if (withSurface) writeSurface(*fixed);
    for (int i = 0; i < list.count(); ++i) m_out << (i > 0 ? " " : "") << numberOf(list[i]);
    m_out << '\n';
    if (m_net.withTopology) m_out << list.isClosed() << '\n';
  }

  void writeSurface(const iTorv::NurbsSurf& surface) {
    // Writing the surface may change the stream's precision, which the numbers after it share.
    const std::streamsize precision = m_out.precision();
    surface.write(m_out);
    m_out << '\n';
    m_out.precision(precision);
  }

  void writeTopology() {
    const PatchSettings& p = m_net.patches;
    m_out << "Topology\n" << p.patchMode << ' ' << p.patchDegree << ' ' << p.approxSize << '\n';
    const auto lines = [&](const auto&... values) { ((m_out << values << '\n'), ...); };
    const auto isSaved = [](const auto& face) { return face->state != FaceState::Ribbon; };
    // The reader discards netParamB, but its line keeps the later values in place. The count uses
    // the same test as the loop below, since the reader rejects text left after the last face.
    lines(p.fitTolerance, p.surfaceMode, p.trimmedFitMode, p.depthTest, p.netParamA, p.netParamB,
          p.netParamC, p.fitFlagA, p.fitFlagB, std::ranges::count_if(m_net.faces(), isSaved));
    for (const auto& face : m_net.faces()) {
      if (isSaved(face)) writeFace(*face);
    }
  }

  void writeFace(const Face& face) {
    face.write(m_out);
    writeFaceState(m_out, face.state);
    if (face.state == FaceState::Imprint) m_out << face.nu << ' ' << face.nv << '\n';
    writeFaceState(m_out, face.builtState);
    if (face.state == FaceState::Trimmed) {
      const bool withFace = face.trimmedFace && face.trimmedFace->getNurbsSurface();
      m_out << withFace << '\n';
      if (withFace) ::writeFace(m_out, *face.trimmedFace);
    } else {
      const bool withSurface = face.surface && face.surface->isComplete();
      m_out << withSurface << '\n';
      if (withSurface) writeSurface(*face.surface);
    }
    // The reader demands this zero; the 1 is the number of loops that follow.
    m_out << " 0\n1\n";
    face.loop.write(m_out);
    m_out << " 0\n" << face.loop.halfEdges.size();
    for (const LoopEdge& edge : face.loop.halfEdges) {
      // The reader rebuilds loops from the target nodes alone and skips the list index.
      m_out << ' ' << numberOf(*edge.target) << ' ' << m_net.indexOf(edge.polyline) << '\n';
    }
    m_out << '\n';
  }

  const CSurfaceNet& m_net;
  MK::List<GridPointPtr> m_nodes;
  std::ostringstream m_out;
};

}  // namespace

bool writeNetText(std::ostream& out, const CSurfaceNet& net) {
  return static_cast<bool>(out << NetWriter(net).text());
}

}  // namespace Qsn
