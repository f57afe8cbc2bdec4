#include "planning/objects/nudging.h"

#include <vtkCamera.h>
#include <vtkRenderer.h>

#include <numbers>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "planning/objects/undo_xform.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"
#include "views/view.h"

namespace {

constexpr double kSmallTurn = 0.2 * std::numbers::pi / 180;
constexpr double kLargeTurn = 1.2 * std::numbers::pi / 180;
constexpr double kSmallStep = 0.05;
constexpr double kLargeStep = 0.2;

ON_3dVector unit(ON_3dVector vector) {
  vector.Unitize();
  return vector;
}

struct Sight {
  ON_3dVector into;  // away from the viewer
  ON_3dVector up;
  ON_3dVector left;
};

Sight sightOf(const CTarveluneView& view) {
  vtkCamera* camera = view.getRenderer()->GetActiveCamera();
  const double* into = camera->GetDirectionOfProjection();
  const double* up = camera->GetViewUp();
  Sight sight{unit({into[0], into[1], into[2]}), unit({up[0], up[1], up[2]}), {}};
  sight.left = unit(ON_CrossProduct(sight.up, sight.into));
  return sight;
}

// Which way a key moves the object. Along a direction that the view does not fix, the sign is
// chosen so that the object goes where the key points on the screen.
std::optional<ON_3dVector> stepDirection(ViewType view, const Sight& sight, ON_3dVector axis,
                                         int direction) {
  ON_3dVector across = sight.left;
  ON_3dVector along = sight.into;
  if (view == ViewType::Coronal || view == ViewType::Sagittal) {
    // Across the object's axis within the slice: with the view's up in place of its line of sight,
    // a tilted object would go into the screen, out of the user's sight.
    if (const ON_3dVector normal = ON_CrossProduct(axis, sight.into); normal.Length() > 1e-9) {
      across = unit(normal);
      if (ON_DotProduct(across, sight.left) < 0) across = -across;
    }
    along = unit(axis);
    if (ON_DotProduct(along, sight.up) < 0) along = -along;
  }
  switch (direction) {
    case 1:
      return across;
    case 2:
      return -across;
    case 3:
      return along;
    case 4:
      return -along;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool nudgeCurrentObject(CTarveluneDoc& doc, const CTarveluneView& view, int direction, bool rotate,
                        bool largeStep) {
  const ViewType type = view.getViewType();
  // The panorama's curved slice gives no straight direction to move along.
  if (type != ViewType::Axial && type != ViewType::Coronal && type != ViewType::Sagittal)
    return false;
  oxaPolyData* object = doc.selection().getCurrentObject();
  if (!object || !view.getRenderer() || !doc.selection().canMoveObject(object)) return false;

  const ON_Xform before = getObjectUserDataXform(object);
  const ON_3dPoint origin = before * ON_3dPoint(0, 0, 0);
  const Sight sight = sightOf(view);
  ON_Xform motion;
  if (rotate) {
    if (direction != 1 && direction != 2) return false;
    const double angle = largeStep ? kLargeTurn : kSmallTurn;
    motion = ON_Xform::Rotation(direction == 1 ? -angle : angle, sight.into, origin);
  } else {
    const ON_3dVector axis = before * ON_3dVector(0, 0, 1);
    const auto way = stepDirection(type, sight, axis, direction);
    if (!way) return false;
    motion = ON_Xform::Translation((largeStep ? kLargeStep : kSmallStep) * *way);
  }
  doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoXForm>(doc, object->ModelObjectId(), before, motion * before));
  return true;
}
