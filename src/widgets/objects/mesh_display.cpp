/*
 * Keeps the VTK actors of a mesh object in step with its mesh, colour, placement and opacity. Both
 * actors share m_placement, so one refresh moves surface and edges together. The mapper's input
 * feeds the edge filter as well, which is why a new mesh also rebuilds the edges. Picking and
 * bounding boxes read the object directly and do not depend on an earlier refresh.
 */
#include "widgets/objects/mesh_display.h"

#include <vtkActor.h>
#include <vtkFeatureEdges.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>

#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "slicing/vtk_bounds.h"
#include "widgets/objects/height_bands.h"
#include "widgets/objects/placements.h"
#include "widgets/objects/view_props.h"

MeshDisplay* MeshDisplay::of(const oxaPolyData* object) {
  return object ? dynamic_cast<MeshDisplay*>(object->display()) : nullptr;
}

MeshDisplay::MeshDisplay(oxaPolyData& object) : m_object(object), m_widgets(object) {
  m_viewHighlightProperty->SetColor(1.0, 0.6588, 0.0706);
  m_viewActor->SetMapper(m_mapper);
  m_viewActor->SetProperty(m_viewProperty);
  m_viewActor->SetUserTransform(m_placement);
  m_edgeActor->GetProperty()->SetColor(1, 0, 0);
  m_edgeActor->SetUserTransform(m_placement);
  m_edgeActor->PickableOff();
  meshChanged();
  colorChanged();
  refresh();
}

MeshDisplay::~MeshDisplay() {
  // The widgets go first, so that none is left to work with the actors when these leave their
  // renderers.
  m_widgets.clear();
  removeFromRenderers(*m_viewActor);
  removeFromRenderers(*m_edgeActor);
}

MeshDisplay::Color MeshDisplay::color() const {
  if (m_drawnIn) return *m_drawnIn;
  const ON_Color color = m_object.color();
  // A default ON_Color is black, so black counts as a colour only if it was set; otherwise yellow
  // stands in.
  if (color == ON_Color() && !m_object.isColorSet()) return {1, 1, 0};
  return {color.FractionRed(), color.FractionGreen(), color.FractionBlue()};
}

void MeshDisplay::meshChanged() {
  const vtkNew<vtkPolyData> nothing;
  m_mapper->SetInputData(m_object.getMesh() ? m_object.getMesh() : nothing.Get());
  // The edge actor's mapper doubles as the on/off flag. Passing its presence back keeps the state
  // and rebuilds shown edges from the new input.
  showBoundaryEdges(m_edgeActor->GetMapper() != nullptr);
}

void MeshDisplay::colorChanged() {
  // White under a texture, because VTK multiplies the two and any other colour would tint the
  // image.
  m_viewProperty->SetColor((m_viewActor->GetTexture() ? Color{1, 1, 1} : color()).data());
}

void MeshDisplay::drawIn(std::optional<Color> color) {
  m_drawnIn = color;
  colorChanged();
}

void MeshDisplay::refresh() {
  setMatrix(*m_placement, getObjectUserDataXform(&m_object));
  // Clamped to a valid percentage: 150 becomes 100 and -5 becomes 0, while 40 sets 0.4. The
  // property is touched only when the value differs from the last one.
  const int opacity = std::clamp(intAttributeOr(&m_object, "Opacity", 100), 0, 100);
  if (std::exchange(m_opacity, opacity) != opacity) m_viewProperty->SetOpacity(opacity / 100.0);
}

void MeshDisplay::setTexture(vtkTexture* texture) {
  m_viewActor->SetTexture(texture);
  // Has to follow SetTexture, since colorChanged asks the actor whether it has a texture.
  colorChanged();
}

bool MeshDisplay::setViewHighlight(bool on) {
  // Goes on only if the actor has the opposite one of the two properties, which covers both a
  // repeated call and a foreign property.
  if (m_viewActor->GetProperty() != (on ? m_viewProperty : m_viewHighlightProperty).Get()) {
    return false;
  }
  m_viewActor->SetProperty(on ? m_viewHighlightProperty : m_viewProperty);
  if (on) m_object.touch();
  return true;
}

void MeshDisplay::showBoundaryEdges(bool on) {
  if (!on) return m_edgeActor->SetMapper(nullptr);
  vtkNew<vtkFeatureEdges> edges;
  edges->SetInputData(m_mapper->GetInput());
  edges->BoundaryEdgesOn();
  edges->NonManifoldEdgesOn();
  edges->FeatureEdgesOff();
  edges->ManifoldEdgesOff();
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(edges->GetOutputPort());
  // The edge filter colours its lines by scalars, which would otherwise hide the actor's red.
  mapper->ScalarVisibilityOff();
  m_edgeActor->SetMapper(mapper);
}

// Lasts until the next meshChanged, which gives the mapper the object's own mesh again.
bool MeshDisplay::colorByHeightBands() { return colorMapperCellsByHeight(m_mapper); }

Box3d MeshDisplay::computeBoundingBox(bool transformed) const {
  vtkPolyData* mesh = m_object.getMesh();
  if (!mesh || mesh->GetNumberOfPolys() == 0) return {};
  const Box3d own = boxFromBounds(mesh->GetBounds());
  if (!transformed || own.isEmpty()) return own;
  const ON_Xform placement = getObjectUserDataXform(&m_object);
  Box3d placed;
  // Boxes the eight placed corners, not the vertices, so the result may be larger than the mesh: a
  // 2 by 2 square turned by 45 degrees gives 2.83 by 2.83.
  for (const Point3d& corner : cornersOf(own)) placed.include(placePoint(placement, corner));
  return placed;
}

std::optional<SurfaceHit> MeshDisplay::pick(vtkRenderer& renderer, int x, int y) {
  if (!renderer.IsInViewport(x, y)) return std::nullopt;
  return pick(lineOfSight(renderer, x, y));
}

std::optional<SurfaceHit> MeshDisplay::pick(const LineSegment& sight) {
  return m_picker.pick(m_object.getMesh(), getObjectUserDataXform(&m_object), sight);
}

MeshDisplay& buildPipeline(oxaPolyData& object) {
  // A display of another kind is replaced too. The object owns the new one, so the returned
  // reference ends with removeWidgets or another setDisplay.
  if (!MeshDisplay::of(&object)) object.setDisplay(std::make_unique<MeshDisplay>(object));
  return *MeshDisplay::of(&object);
}

void removeWidgets(oxaPolyData& object) { object.setDisplay(nullptr); }
