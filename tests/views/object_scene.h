#pragma once

#include <vtkPolyData.h>

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/texts/user_strings.h"
#include "tests/support/mesh_shapes.h"
#include "tests/views/fake_widget_host.h"
#include "tests/views/four_views.h"
#include "widgets/objects/placements.h"

namespace test {

/// The four views of an empty volume, all slices through the origin, for objects to be put in.
class ObjectScene : public FourViews {
 protected:
  ObjectScene() { loadBead({100, 0, 0}); }

  std::array<CTarveluneView*, 4> allViews() { return {&volume, &coronal, &axial, &sagittal}; }

  /// Shown in all views, and active.
  oxaPolyData& addObject(const CFlatMesh& mesh, ObjectRole role = ObjectRole::Model,
                         const ON_Xform& placement = ON_Xform::Identity()) {
    oxaPolyData& object = *objects.emplace_back(std::make_unique<oxaPolyData>());
    object.setPolyData(meshToPolyData(&mesh));
    object.setColor255(0, 255, 0);
    enter(object, role, placement);
    for (CTarveluneView* view : allViews()) {
      objectHost.observe(buildPipeline(object).widgets().addWidget(*view, objectHost));
    }
    show(object);
    return object;
  }

  void enter(oxaPolyData& object, ObjectRole role, const ON_Xform& placement) {
    getOxaUserData(&object);
    setObjectUserDataXform(&object, placement);
    objectHost.roles[&object] = role;
    objectHost.active = &object;
  }

  void show(oxaPolyData& object) {
    buildPipeline(object).widgets().SetEnabled(true);
    renderAll();
  }

  void renderAll() {
    for (CTarveluneView* view : allViews()) view->renderView(true);
  }

  static oxaBoxWidget& boxOf(oxaPolyData& object, CTarveluneView& view) {
    return *buildPipeline(object).widgets().findBoxWidget(view);
  }

  /// What a device pixel of the view spans, in millimetres.
  static double millimetresPerDevicePixel(CTarveluneView& view) {
    return 2 * view.getRenderer()->GetActiveCamera()->GetParallelScale() /
           view.getRenderWindow()->GetSize()[1];
  }

  /// The way from one mouse position to another, right and up, in the device pixels that the
  /// interactor reads them at: on a screen of one and a half pixels to one, a widget's pixel is
  /// one device pixel or two.
  static QPoint devicePixelsBetween(CTarveluneView& view, const QPoint& from, const QPoint& to) {
    const auto a = view.getRenderWidget()->displayPixelAt(from);
    const auto b = view.getRenderWidget()->displayPixelAt(to);
    return {b[0] - a[0], b[1] - a[1]};
  }

  static Point3d originOf(const oxaPolyData& object) {
    return placePoint(getObjectUserDataXform(&object), {});
  }

  /// Whether the picture has that colour within two pixels of the point.
  static bool showsAt(CTarveluneView& view, const Point3d& point, QRgb color) {
    const QImage picture = view.getRenderWidget()->capture();
    for (int i = 0; i < 25; ++i) {
      if (picture.pixel(picturePixelOf(view, point) + QPoint(i % 5 - 2, i / 5 - 2)) == color)
        return true;
    }
    return false;
  }

  static bool showsText(CTarveluneView& view, const std::string& text) {
    return textsIn(view).contains(text);
  }

  FakeWidgetHost objectHost{host, prompts};
  std::vector<std::unique_ptr<oxaPolyData>> objects;
};

}  // namespace test
