#pragma once

#include <vtkProp3D.h>
#include <vtkSmartPointer.h>

#include <QUndoCommand>

#include "views/picking/point_on_mesh.h"

class CTarveluneDoc;
class MeshMarkerSet;

/// The undo step of one picked point: redo shows its marker, undo takes the marker off and the
/// point out of the point dialog's list. Neither owns the marker set, which whoever made it keeps
/// while the step may be on the stack. The picked prop is held: a view of the matching may close,
/// and the bone surface be made anew, while the step is still there.
class oxaUndoPickMesh : public QUndoCommand {
 public:
  /// `fromComparison`: the point dialog's list holds the point too, and a redo after an undo puts
  /// it back there.
  oxaUndoPickMesh(CTarveluneDoc& doc, const CPointOnMesh& point, MeshMarkerSet* markers, int kind,
                  bool fromComparison);
  void redo() override;
  void undo() override;

 private:
  CTarveluneDoc& m_doc;
  CPointOnMesh m_point;
  vtkSmartPointer<vtkProp3D> m_prop;
  MeshMarkerSet* m_markers;
  int m_kind;
  bool m_fromComparison;
  bool m_done = false;
};

/// The undo step of a moved marker or template element point.
class oxaUndoMoveMeshMarker : public QUndoCommand {
 public:
  oxaUndoMoveMeshMarker(CTarveluneDoc& doc, const CPointOnMesh& target, const CPointOnMesh& source,
                        bool withMarker, int elementKind);
  void redo() override;
  void undo() override;

  /// The text of a move of an element of that kind; empty for a kind outside 1 to 5.
  static QString textFor(int elementKind);

 private:
  CTarveluneDoc& m_doc;
  CPointOnMesh m_target;
  CPointOnMesh m_source;
  bool m_withMarker;
};
