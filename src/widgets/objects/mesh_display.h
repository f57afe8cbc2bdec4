#pragma once

#include <vtkNew.h>

#include <array>
#include <optional>

#include "casefile/objects/poly_data.h"
#include "kernel/base/box.h"
#include "widgets/objects/mesh_picker.h"
#include "widgets/objects/widget_set.h"

class vtkActor;
class vtkPolyDataMapper;
class vtkProperty;
class vtkTexture;
class vtkTransform;

/// How a mesh object looks, and its box widgets. It belongs to the object and follows its mesh and
/// colour; destroying it takes the object out of all views.
///
/// Only the 3-D view draws the mesh itself. A slice view shows the contour of its box widget.
class MeshDisplay final : public IMeshDisplay {
 public:
  using Color = std::array<double, 3>;

  /// Null for null, and for an object that has none.
  static MeshDisplay* of(const oxaPolyData* object);

  explicit MeshDisplay(oxaPolyData& object);
  ~MeshDisplay() override;

  oxaWidgetSet& widgets() { return m_widgets; }
  /// The 3-D view's box widget puts it into its renderer; without one, the caller does.
  vtkActor* viewActor() const { return m_viewActor; }
  vtkActor* edgeActor() const { return m_edgeActor; }
  vtkPolyDataMapper* mapper() const { return m_mapper; }
  /// That of `viewActor` while it is not highlighted.
  vtkProperty* viewProperty() const { return m_viewProperty; }
  /// The object's, or the one it is drawn in; yellow until it has one.
  Color color() const;
  /// Draws the object in `color` in every view whatever its own colour, which stays as it is;
  /// none follows the object's colour again.
  void drawIn(std::optional<Color> color);

  /// Takes over the object's placement and "Opacity", a percentage. Box widgets do so before each
  /// render: call it where the actor's bounds are needed sooner, or the object has no widgets.
  void refresh();
  /// A textured mesh keeps its colour for its contours only. Null removes the texture.
  void setTexture(vtkTexture* texture);
  /// Orange in the 3-D view. True if that changed anything; a property that someone else gave the
  /// actor is left alone.
  bool setViewHighlight(bool on);
  /// Draws open and non-manifold edges in red, for as long as the 3-D view shows the object.
  void showBoundaryEdges(bool on);
  bool colorByHeightBands();

  /// Empty without polygons.
  Box3d computeBoundingBox(bool transformed) const;
  /// The hit nearest to the camera, whether or not the object is shown.
  std::optional<SurfaceHit> pick(vtkRenderer& renderer, int x, int y);
  std::optional<SurfaceHit> pick(const LineSegment& sight);

  void meshChanged() override;
  void colorChanged() override;

 private:
  oxaPolyData& m_object;
  vtkNew<vtkPolyDataMapper> m_mapper;
  vtkNew<vtkProperty> m_viewProperty;
  vtkNew<vtkProperty> m_viewHighlightProperty;
  vtkNew<vtkTransform> m_placement;
  vtkNew<vtkActor> m_viewActor;
  vtkNew<vtkActor> m_edgeActor;
  int m_opacity = 100;
  std::optional<Color> m_drawnIn;
  MeshPicker m_picker;
  oxaWidgetSet m_widgets;
};

/// The object's display, made at the first call.
MeshDisplay& buildPipeline(oxaPolyData& object);
/// Takes the object out of all views and drops its display. Does not render.
void removeWidgets(oxaPolyData& object);
