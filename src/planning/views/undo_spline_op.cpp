/*
 * Turns the slice planes about a stored axis by a stored angle, and undoes this with the same turn
 * by the negated angle, keeping no earlier plane positions.
 */
#include "planning/views/undo_spline_op.h"

#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"

oxaUndoSplineOp::oxaUndoSplineOp(CTarveluneDoc& doc, const Vec3d& axis, double radians)
    : oxaUndoCommandBase(UndoSplineOp), m_doc(doc), m_axis(axis), m_radians(radians) {
  setText(QObject::tr("the rotation of the occlusion plane."));
}

void oxaUndoSplineOp::redo() { m_doc.sliceViews().rotateSlicePlanesAboutAxis(m_axis, m_radians); }

void oxaUndoSplineOp::undo() { m_doc.sliceViews().rotateSlicePlanesAboutAxis(m_axis, -m_radians); }
