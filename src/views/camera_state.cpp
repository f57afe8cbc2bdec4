/*
 * Writes the active camera of a view as numbers separated by semicolons, and sets a camera from
 * such a text. Values are known by position alone, so the writing order in `getCameraState` and
 * the indices of `Field` must change together. Reading splits the text, turns each piece into a
 * number and checks their count and the view type. Then it sets the camera, the rotation if there
 * is one, the labels and the clipping range, and requests a render last.
 */
#include "views/camera_state.h"

#include <vtkCamera.h>
#include <vtkRenderer.h>

#include <charconv>
#include <sstream>

#include "views/view.h"
#include "widgets/camera/arcball_style.h"

namespace {

constexpr std::string_view kPrefix = "setCamera=";

/// Where the values stand. Those between them follow from the others, and are only written.
enum Field {
  // Between the named positions lie the direction of projection (10 to 12), the roll (13), the
  // clipping range (18 and 19) and the view plane normal (21 to 23).
  kViewType = 0,
  kPosition = 1,
  kFocalPoint = 4,
  kViewUp = 7,
  kParallel = 14,
  kHorizontalAngle = 15,
  kViewAngle = 16,
  kParallelScale = 17,
  kThickness = 20,
  kEyeAngle = 24,
  kFocalDisk = 25,
  kRotation = 26,
};

// `from_chars` ignores the locale but takes neither blanks nor a plus sign in front, so these are
// removed first: " +12.5" gives 12.5. A piece without a number, or with one that is not finite,
// gives 0 and so still fills its position.
double leadingNumber(std::string_view field) {
  field.remove_prefix(std::min(field.find_first_not_of(" \t\r\n+"), field.size()));
  double value = 0;
  std::from_chars(field.data(), field.data() + field.size(), value);
  return std::isfinite(value) ? value : 0;
}

// Reads up to position 25, so `values` must hold at least `kRotation` numbers. The last three
// calls take three consecutive values each.
void setCamera(vtkCamera& camera, const std::vector<double>& values) {
  camera.SetParallelProjection(values[kParallel] != 0);
  camera.SetUseHorizontalViewAngle(values[kHorizontalAngle] != 0);
  camera.SetViewAngle(values[kViewAngle]);
  camera.SetParallelScale(values[kParallelScale]);
  camera.SetThickness(values[kThickness]);
  camera.SetEyeAngle(values[kEyeAngle]);
  camera.SetFocalDisk(values[kFocalDisk]);
  camera.SetPosition(&values[kPosition]);
  camera.SetFocalPoint(&values[kFocalPoint]);
  camera.SetViewUp(&values[kViewUp]);
}

}  // namespace

std::string getCameraState(const CTarveluneView& view) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  // Adding 0 promotes flags of a small integer type to `int`, so that they are written as digits
  // and not as characters.
  const auto write = [&](auto... values) { ((text << ';' << values + 0), ...); };
  const auto writeThree = [&](const double* v) { write(v[0], v[1], v[2]); };

  vtkCamera& camera = *view.getRenderer()->GetActiveCamera();
  text << kPrefix << static_cast<int>(view.getViewType());
  writeThree(camera.GetPosition());
  writeThree(camera.GetFocalPoint());
  writeThree(camera.GetViewUp());
  writeThree(camera.GetDirectionOfProjection());
  write(camera.GetRoll(), camera.GetParallelProjection(), camera.GetUseHorizontalViewAngle(),
        camera.GetViewAngle(), camera.GetParallelScale(), camera.GetClippingRange()[0],
        camera.GetClippingRange()[1], camera.GetThickness());
  writeThree(camera.GetViewPlaneNormal());
  write(camera.GetEyeAngle(), camera.GetFocalDisk());
  if (const auto* style = view.getArcballStyle()) {
    writeThree(style->getRotation().v().data());
    write(style->getRotation().w());
  }
  return text.str() + '\0';
}

std::vector<std::string> parseCameraFields(std::string_view text) {
  // Whatever stands before the prefix is dropped; a text without the prefix is read from its
  // start.
  if (const size_t prefix = text.find(kPrefix); prefix != text.npos) {
    text.remove_prefix(prefix + kPrefix.size());
  }
  std::vector<std::string> fields;
  std::istringstream pieces{std::string(text)};
  for (std::string field; std::getline(pieces, field, ';');) {
    if (!field.empty()) fields.push_back(field);
  }
  return fields;
}

bool applyCameraState(ViewGroup& views, std::string_view text) {
  std::vector<double> values;
  for (const std::string& field : parseCameraFields(text)) values.push_back(leadingNumber(field));
  // The 26 values before the rotation are enough. The type is checked before it is cast to the
  // enumeration.
  if (values.size() < kRotation || values[kViewType] < 0 || values[kViewType] > 4) return false;
  CTarveluneView* view = views.getViewByType(ViewType{static_cast<int>(values[kViewType])});
  if (!view) return false;

  setCamera(*view->getRenderer()->GetActiveCamera(), values);
  auto* style = view->getArcballStyle();
  if (style && values.size() >= kRotation + 4) {
    const double* q = &values[kRotation];
    // The text holds the quaternion's w last, while `setRotation` is given it first.
    style->setRotation({q[3], q[0], q[1], q[2]});
    emit views.objectLabelsOutdated(false);
  }
  view->updateOrientationLabels();
  // The estimate of a cast of the 3-D view counts the rays between the clipping planes before
  // the render. Rendered here, whole at once, a note's camera restored in a view zoomed into the
  // CT held the window for seconds under a software renderer; the queue casts it in pieces.
  view->fitClippingRange();
  view->requestRender();
  return true;
}
