/*
 * Shows marked points of an object as cones, and as outlines where slice views cut those cones.
 * Each marker is a tiny triangle in the object's own coordinates, fed through one pipeline: the
 * cell filter, the object's transform, the normals, then the cone glyphs, whose output goes to the
 * 3D actor and to a cut for each slice view. The cell filter's output decides which markers exist;
 * counting, reading back and visibility all use it. It therefore has to be updated after a change
 * and before showWhetherAny.
 */
#include "widgets/markers/mesh_marker_set.h"

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkConeSource.h>
#include <vtkGlyph3D.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyDataNormals.h>
#include <vtkProp3D.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include "kernel/base/vertex.h"
#include "slicing/planar_intersection_filter.h"
#include "slicing/remove_cells_filter.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"
#include "widgets/objects/view_props.h"
#include "widgets/widget_view.h"

namespace {

// The cone stands 4 mm high on a base of 1.02 mm radius.
constexpr double kConeHeight = 4;
constexpr double kConeRadius = 1.02;
constexpr int kConeResolution = 24;
// In pixels, for the outline in a slice.
constexpr float kOutlineWidth = 2;
// Each marker is a tiny triangle, whose normal orients the cone and whose first corner is the
// point.
constexpr double kTriangleSide = 0.01;

vtkTransform* userTransformOf(vtkProp3D* prop) {
  // Null for a missing prop, and also when its user transform is of another kind than
  // vtkTransform.
  return prop ? vtkTransform::SafeDownCast(prop->GetUserTransform()) : nullptr;
}

}  // namespace

MeshMarkerSet::MeshMarkerSet(vtkProp3D* markedProp)
    : m_markedProp(markedProp),
      m_markerActor(vtkSmartPointer<vtkActor>::New()),
      m_markerPolyData(vtkSmartPointer<vtkPolyData>::New()),
      m_markerMapper(vtkSmartPointer<vtkPolyDataMapper>::New()),
      m_coneSource(vtkSmartPointer<vtkConeSource>::New()),
      m_coneTransformFilter(vtkSmartPointer<vtkTransformPolyDataFilter>::New()),
      m_objectTransformFilter(vtkSmartPointer<vtkTransformPolyDataFilter>::New()),
      m_glyphFilter(vtkSmartPointer<vtkGlyph3D>::New()),
      m_normalsFilter(vtkSmartPointer<vtkPolyDataNormals>::New()),
      m_cellFilter(vtkSmartPointer<vtkRemoveCellsFilter>::New()) {
  m_markerPolyData->SetPoints(vtkSmartPointer<vtkPoints>::New());
  m_markerPolyData->SetPolys(vtkSmartPointer<vtkCellArray>::New());

  m_coneSource->SetResolution(kConeResolution);
  m_coneSource->SetHeight(kConeHeight);
  m_coneSource->SetRadius(kConeRadius);
  // The cone's axis is +x and its centre the origin: shifted back, its tip is the origin.
  auto shift = vtkSmartPointer<vtkTransform>::New();
  // The cone reaches from x = -2 to 2 before the shift and from -4 to 0 after it.
  shift->Translate(-kConeHeight / 2, 0, 0);
  m_coneTransformFilter->SetInputConnection(m_coneSource->GetOutputPort());
  m_coneTransformFilter->SetTransform(shift);

  vtkSmartPointer<vtkTransform> objectTransform = userTransformOf(markedProp);
  // The prop and the filter share one transform object, so the markers follow when it is changed
  // in place. A prop without a vtkTransform is given an identity for this purpose.
  if (!objectTransform) {
    objectTransform = vtkSmartPointer<vtkTransform>::New();
    if (markedProp) markedProp->SetUserTransform(objectTransform);
  }
  m_cellFilter->SetInputData(m_markerPolyData);
  m_objectTransformFilter->SetInputConnection(m_cellFilter->GetOutputPort());
  m_objectTransformFilter->SetTransform(objectTransform);

  // The triangle's normal is the surface normal; flipped, it turns the cone's +x away from the
  // surface so that the body stands on the side the normal points to.
  m_normalsFilter->SetInputConnection(m_objectTransformFilter->GetOutputPort());
  m_normalsFilter->ComputePointNormalsOn();
  m_normalsFilter->ComputeCellNormalsOff();
  // With splitting, consistency and auto-orientation off, the normal depends only on the order of
  // the corners that addMarker chose, and no corner is duplicated.
  m_normalsFilter->SplittingOff();
  m_normalsFilter->ConsistencyOff();
  m_normalsFilter->AutoOrientNormalsOff();
  m_normalsFilter->FlipNormalsOn();

  m_glyphFilter->SetInputConnection(0, m_normalsFilter->GetOutputPort());
  // The glyph filter copies the cone to each point it receives. The corners of a triangle lie at
  // most about 0.014 apart in object coordinates, so their cones nearly coincide.
  m_glyphFilter->SetSourceConnection(0, m_coneTransformFilter->GetOutputPort());
  m_glyphFilter->SetVectorModeToUseNormal();
  // The scale is the length of the normal, which is 1, so the cones keep their size.
  m_glyphFilter->SetScaleModeToScaleByVector();
  m_glyphFilter->OrientOn();

  m_markerMapper->SetInputConnection(m_glyphFilter->GetOutputPort());
  m_markerActor->SetMapper(m_markerMapper);
  m_markerActor->GetProperty()->SetColor(0.8, 0.8, 0);
  // Picks pass through the cones to what lies behind them.
  m_markerActor->PickableOff();

  // getMarkerCount reads the filter's output without updating it, so the filter must have run once
  // before the visibility is set.
  m_cellFilter->Update();
  showWhetherAny();
}

MeshMarkerSet::~MeshMarkerSet() = default;

void MeshMarkerSet::showWhetherAny() {
  const bool any = getMarkerCount() > 0;
  m_markerActor->SetVisibility(any);
  // An entry can be null and is then skipped.
  for (vtkActor* actor : m_sliceActors)
    if (actor) actor->SetVisibility(any);
}

vtkSmartPointer<vtkActor> MeshMarkerSet::getActor() const { return m_markerActor; }

void MeshMarkerSet::addMarker(const Vec& point, const Vec& normal) {
  Vec p = point;
  Vec n = normal;
  if (vtkTransform* transform = userTransformOf(m_markedProp)) {
    // The inverse is made on a copy, because inverting the shared transform would move the object
    // itself. Point and normal arrive in world coordinates and are stored in the object's;
    // TransformVector leaves out the translation, which a direction must not get.
    auto inverse = vtkSmartPointer<vtkTransform>::New();
    inverse->DeepCopy(transform);
    inverse->Inverse();
    inverse->TransformPoint(p.data(), p.data());
    inverse->TransformVector(n.data(), n.data());
  }
  const Vec3d along(n[0], n[1], n[2]);
  const Vec3d t1 = orthogonalVector(Point3d(n[0], n[1], n[2]));
  // This order of the cross product makes the triangle's normal point along n. With n = +z and t1
  // = +x, t2 is +y, and the corners run from the point to (0.01, 0) and on to (0.01, 0.01),
  // counter-clockwise seen from +z.
  const Vec3d t2 = cross(along, t1).normalized();
  const Point3d first(p[0], p[1], p[2]);
  const Point3d second = first + kTriangleSide * t1;
  const Point3d third = second + kTriangleSide * t2;

  vtkPoints* points = m_markerPolyData->GetPoints();
  const vtkIdType ids[3] = {points->InsertNextPoint(first.data()),
                            points->InsertNextPoint(second.data()),
                            points->InsertNextPoint(third.data())};
  m_markerPolyData->GetPolys()->InsertNextCell(3, ids);
  // Inserting points and cells does not raise their modification times, so the pipeline would not
  // notice the marker without these calls.
  points->Modified();
  m_markerPolyData->GetPolys()->Modified();
  m_markerPolyData->Modified();
  // The cell map that the links are built from knows nothing of the new cell: both go first.
  m_markerPolyData->DeleteCells();
  m_markerPolyData->BuildLinks();
  m_cellFilter->AddLastCell();
  m_cellFilter->Update();
  showWhetherAny();
}

void MeshMarkerSet::addMarkerActor(std::span<IWidgetView* const> sliceViews) {
  for (std::size_t i = 0; i < sliceViews.size(); ++i) {
    IWidgetView* view = sliceViews[i];
    oxaImageViewer* viewer = view ? view->getImageViewer() : nullptr;
    if (!viewer || !view->getRenderer()) {
      // Without a usable first view the whole call ends; a later one that lacks a viewer or a
      // renderer is merely passed over.
      if (i == 0) return;
      continue;
    }
    // The cut follows the view's plane, and its curve while it shows the panorama.
    auto cut = vtkSmartPointer<oxaPlanarIntersectionFilter>::New();
    cut->SetInputConnection(0, m_glyphFilter->GetOutputPort());
    // An identity, since the glyphs have already been through the object's transform.
    cut->SetTransform(0, vtkSmartPointer<vtkTransform>::New());
    cut->SetPlaneSource(viewer->GetImagePlaneWidget()->GetPlaneSource());
    cut->SetCurveObject(viewer->GetReslice());
    auto actor = vtkSmartPointer<vtkActor>::New();
    connectActor(*actor, cut->GetContourPort());
    makeOverlay(*actor);
    actor->GetProperty()->SetColor(1, 0, 0);
    actor->GetProperty()->SetLineWidth(kOutlineWidth);
    // Markers may have been added before the views, so the new outline takes the current state
    // here; later changes reach it through showWhetherAny.
    actor->SetVisibility(getMarkerCount() > 0);
    view->getRenderer()->AddActor(actor);
    m_sliceActors.emplace_back(actor);
  }
}

int MeshMarkerSet::getMarkerCount() const {
  vtkPolyData* output = m_cellFilter ? m_cellFilter->GetOutput() : nullptr;
  return output ? static_cast<int>(output->GetNumberOfCells()) : 0;
}

// The point comes from the cell filter, ahead of the object's transform, so it is in object
// coordinates, unlike the world point given to addMarker. For a negative index or one past the end
// the result is false and the point is left as it was.
bool MeshMarkerSet::getMarkerPoint(int index, Vec& point) const {
  vtkPolyData* output = m_cellFilter ? m_cellFilter->GetOutput() : nullptr;
  if (!output || index < 0) return false;
  if (index < output->GetNumberOfCells()) {
    vtkCell* cell = output->GetCell(index);
    if (cell && cell->GetNumberOfPoints() > 0) {
      output->GetPoint(cell->GetPointId(0), point.data());
      return true;
    }
  }
  return index < getMarkerCount();
}

bool MeshMarkerSet::removeLastMarker() {
  const int count = getMarkerCount();
  if (count > 0) {
    // Only the filter is told of the removal; this method does not touch m_markerPolyData.
    m_cellFilter->RemoveLastCell();
    m_cellFilter->Update();
    showWhetherAny();
  }
  return count > 0;
}

void MeshMarkerSet::removeAllMarkers() {
  // The count is that of the filter's last update, so the loop has a bound of its own.
  const int first = getMarkerCount();
  // With 3 markers the bound is 5 rounds, but the fourth call normally finds none left and ends
  // the loop.
  for (int i = 0; i < first + 2 && removeLastMarker(); ++i) {
  }
}
