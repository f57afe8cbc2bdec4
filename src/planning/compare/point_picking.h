#pragma once

#include <vtkSmartPointer.h>

#include <QMetaObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "planning/hooks.h"
#include "support/commands/gui_command.h"
#include "widgets/view_type.h"

class CPointOnMesh;
class CTarveluneDoc;
class DlgVCPoints;
class MeshMarkerSet;
class ON_Object;
class oxaPolyData;
class vtkActor;
class vtkProp3D;

/// Points picked on surfaces for the point-based fits: the point dialog that collects them, the
/// markers that show them, and the fits that use them, which bring one comparison surface onto
/// the reference surface or a scan onto the CT. Comparison surfaces are named "VCSurface" and a
/// number; number 1 is the reference.
class PointPicking {
 public:
  /// Enters the point dialog's commands.
  explicit PointPicking(CTarveluneDoc& doc);
  ~PointPicking();

  /// Null until a command needs it; then it lives as long as the document.
  DlgVCPoints* pointDialog() const;
  /// Shows the dialog for the mode, making it first when there is none, or ends its mode.
  void showPointListDialog(bool show, oxaGuiCommand mode);
  /// Whether a click on a surface in the 3-D view is a point for the dialog.
  bool isCollectingPoints() const;

  /// Takes one picked point for the dialog, or with Shift in the comparison turns the slices to it.
  void pickVcPoint(const CPointOnMesh& point);
  /// Shows the point in the marker set, as an undo step. `fromComparison` marks a point that the
  /// dialog's list holds too.
  bool addMeshMarker(const CPointOnMesh& point, MeshMarkerSet* markers, bool fromComparison,
                     int kind);
  /// Records the move of a template element's point as an undo step.
  bool moveMeshMarker(const CPointOnMesh& source, const CPointOnMesh& target, int elementKind,
                      bool withMarker);

  /// The set whose marker actor this is.
  MeshMarkerSet* findMeshMarker(const vtkActor* actor) const;
  /// The set shown in a view of that type, made when there is none. Null for a type without a view.
  MeshMarkerSet* getMeshMarkerSet(ViewType type);
  /// The set of a marked prop, made and shown in the 3-D view when missing.
  MeshMarkerSet* getMeshMarkerSetOfProp(vtkProp3D* prop);
  /// Empties the dialog's list and takes every marker off.
  void clearPickedPoints();
  /// Takes the outline of the region's picks out of the 3-D view.
  void removeRegionLine();

  /// The surface that the mode's fit would move: the active object, in the wax-up and model steps
  /// their scan; in the comparison only a surface numbered above 1.
  oxaPolyData* getVcMovingSurface() const;
  /// The rough fit: the compared surface onto the reference by the point pairs picked on both.
  void fitSurfaceToReference();
  /// The fine fit: `object`, or else a comparison surface, onto the CT or the reference surface.
  void fineFitSurface(oxaPolyData* object, bool autoFit);

  /// A picked point moved from the first to the second, by an undo step's redo or undo.
  Hooks<const CPointOnMesh&, const CPointOnMesh&> onPickMoved;

  /// The undo steps of picks tell the dialog.
  void pickUndone(const CPointOnMesh& point);
  void pickRedone(const CPointOnMesh& point);

 private:
  class Host;
  void addCommands();
  void addPointedFit(oxaGuiCommand command, oxaPolyData* (PointPicking::*object)() const);
  DlgVCPoints& ensureDialog(oxaGuiCommand mode);
  void turnSlicesTo(const CPointOnMesh& point);
  void drawRegionLine();
  void fineFitComparison();
  void fineFitShownSurfaces();
  oxaPolyData* waxup() const;
  oxaPolyData* templateScan() const;
  oxaPolyData* model() const;
  oxaPolyData* activeUserMesh() const;
  oxaPolyData* none() const { return nullptr; }

  CTarveluneDoc& m_doc;
  std::unique_ptr<Host> m_host;
  QPointer<DlgVCPoints> m_dialog;
  std::vector<std::unique_ptr<MeshMarkerSet>> m_meshMarkers;
  /// Each set's own actor, where one was made for it.
  std::vector<vtkSmartPointer<vtkActor>> m_markedActors;
  vtkSmartPointer<vtkActor> m_regionActor;
  /// Backspace over the 3-D view; let go with the picking, should the view group outlive it.
  QMetaObject::Connection m_markerRemoval;
};

/// The case's comparison surfaces with their numbers, in model order.
std::vector<oxaPolyData*> findVcSurfaces(const CTarveluneDoc& doc);
/// The first two visible comparison surfaces; true when exactly two are visible.
bool findVisibleVcSurfaces(const CTarveluneDoc& doc, oxaPolyData*& first, oxaPolyData*& second);
/// The mesh object, or implant body, whose stored mesh this is.
oxaPolyData* findObjectByPolyData(const CTarveluneDoc& doc, const void* polyData);
