/*
 * Replays picked and moved surface points as undo steps. A redo adds the marker where one applies,
 * an undo removes the last one, and both pass the point on to the point picking or the window
 * before they ask for a redraw. Removal goes by position in the marker set, not by point, so steps
 * have to be undone in the reverse order of their redo, as a QUndoStack does.
 */
#include "planning/compare/undo_mesh_marker.h"

#include <QCoreApplication>

#include "planning/compare/point_picking.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "support/dental/template_elements.h"
#include "widgets/markers/mesh_marker_set.h"

oxaUndoPickMesh::oxaUndoPickMesh(CTarveluneDoc& doc, const CPointOnMesh& point,
                                 MeshMarkerSet* markers, int kind, bool fromComparison)
    : QUndoCommand(QCoreApplication::translate("Undo", "picking of the point.")),
      m_doc(doc),
      m_point(point),
      m_prop(point.getProp()),
      m_markers(markers),
      m_kind(kind),
      m_fromComparison(fromComparison) {}

void oxaUndoPickMesh::redo() {
  CPointOnMesh::Vec point{}, normal{};
  if (m_markers && m_point.getWorldPointAndNormal(point, normal))
    m_markers->addMarker(point, normal);
  // The first redo is the pick itself, whose point the dialog took already.
  if (m_done && m_fromComparison) m_doc.pointPicking().pickRedone(m_point);
  // A point outside the comparison goes to the window on every redo, the first included, since
  // `m_done` guards only the dialog's list.
  if (!m_fromComparison) m_doc.window().redoPickPointOnMesh(m_point);
  // Stays true through an undo: pick, undo, redo calls `pickRedone` once, on the second redo.
  m_done = true;
  m_doc.ui().request(Refresh::RenderAll);
}

void oxaUndoPickMesh::undo() {
  if (m_markers) m_markers->removeLastMarker();
  // The template design's own picks are undo steps of the design, so none of them is dropped here.
  m_doc.pointPicking().pickUndone(m_point);
  if (!m_fromComparison) m_doc.window().undoPickPointOnMesh(m_point);
  m_doc.ui().request(Refresh::RenderAll);
}

// Target comes before source here, the reverse of `moveMeshMarker`. Both have the same type, so
// swapped arguments would still compile.
oxaUndoMoveMeshMarker::oxaUndoMoveMeshMarker(CTarveluneDoc& doc, const CPointOnMesh& target,
                                             const CPointOnMesh& source, bool withMarker,
                                             int elementKind)
    : QUndoCommand(textFor(elementKind)),
      m_doc(doc),
      m_target(target),
      m_source(source),
      m_withMarker(withMarker) {}

// Static because the base class is built with this text before the members exist.
QString oxaUndoMoveMeshMarker::textFor(int elementKind) {
  return getUndoMoveContactPointText(TemplateElement(elementKind));
}

void oxaUndoMoveMeshMarker::redo() {
  if (m_withMarker) {
    CPointOnMesh::Vec point{}, normal{};
    MeshMarkerSet* markers = m_doc.pointPicking().getMeshMarkerSetOfProp(m_target.getProp());
    if (markers && m_target.getWorldPointAndNormal(point, normal))
      markers->addMarker(point, normal);
  }
  m_doc.pointPicking().onPickMoved(m_source, m_target);
  m_doc.ui().request(Refresh::Render3D);
}

void oxaUndoMoveMeshMarker::undo() {
  if (m_withMarker) {
    // Looked up by the target's prop, as in redo, so the marker comes off the set that received
    // it.
    if (MeshMarkerSet* markers = m_doc.pointPicking().getMeshMarkerSetOfProp(m_target.getProp()))
      markers->removeLastMarker();
  }
  // The same hook serves both directions; swapped arguments report the move back to the source.
  m_doc.pointPicking().onPickMoved(m_target, m_source);
  m_doc.ui().request(Refresh::Render3D);
}
