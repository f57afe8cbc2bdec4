#pragma once

#include <vtkSmartPointer.h>
#include <vtkWeakPointer.h>

#include <array>
#include <span>
#include <vector>

class IWidgetView;
class vtkActor;
class vtkConeSource;
class vtkGlyph3D;
class vtkPolyData;
class vtkPolyDataMapper;
class vtkPolyDataNormals;
class vtkProp3D;
class vtkRemoveCellsFilter;
class vtkTransform;
class vtkTransformPolyDataFilter;

/// The points picked on one mesh, each shown as a small cone whose tip stands on the point and
/// whose body rises along the surface normal. The markers are kept in the mesh's own coordinates
/// and share the mesh actor's user transform, so they follow the mesh when it moves.
///
/// Markers are appended one at a time and taken off the end, as undo and redo do. A taken-off
/// marker's geometry stays in the set; it is only no longer shown.
class MeshMarkerSet {
 public:
  using Vec = std::array<double, 3>;

  /// `markedProp` may be null: the markers then stand where they are given. When the prop has no
  /// user transform of VTK's own kind, it is given a new one, which the markers share.
  explicit MeshMarkerSet(vtkProp3D* markedProp);
  ~MeshMarkerSet();
  MeshMarkerSet(const MeshMarkerSet&) = delete;
  MeshMarkerSet& operator=(const MeshMarkerSet&) = delete;

  /// For the 3-D view's renderer, which the caller adds it to.
  vtkSmartPointer<vtkActor> getActor() const;
  vtkProp3D* getMarkedProp() const { return m_markedProp; }

  /// `point` and `normal` in world coordinates. The normal's length does not matter.
  void addMarker(const Vec& point, const Vec& normal);
  /// Shows the markers in these slice views too, as the red outlines in which each view's slice
  /// cuts them: in the panorama's own unrolled frame while a view shows the panorama. If the first
  /// cannot take them, none does; a null one after it is skipped. The views' renderers keep the
  /// actors, which show the set's markers for as long as they live.
  void addMarkerActor(std::span<IWidgetView* const> sliceViews);

  int getMarkerCount() const;
  /// Marker `index`'s point in the mesh's own coordinates. False for an index beyond the count.
  bool getMarkerPoint(int index, Vec& point) const;
  /// False when there was none to take off.
  bool removeLastMarker();
  void removeAllMarkers();

 private:
  // VTK's transform filter complains of an empty input, so no actor draws an empty set.
  void showWhetherAny();

  vtkProp3D* m_markedProp;
  vtkSmartPointer<vtkActor> m_markerActor;
  vtkSmartPointer<vtkPolyData> m_markerPolyData;
  vtkSmartPointer<vtkPolyDataMapper> m_markerMapper;
  vtkSmartPointer<vtkConeSource> m_coneSource;
  vtkSmartPointer<vtkTransformPolyDataFilter> m_coneTransformFilter;
  vtkSmartPointer<vtkTransformPolyDataFilter> m_objectTransformFilter;
  vtkSmartPointer<vtkGlyph3D> m_glyphFilter;
  vtkSmartPointer<vtkPolyDataNormals> m_normalsFilter;
  vtkSmartPointer<vtkRemoveCellsFilter> m_cellFilter;
  std::vector<vtkWeakPointer<vtkActor>> m_sliceActors;
};
