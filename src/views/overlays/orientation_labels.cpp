/*
 * Keeps two text actors in a renderer and, at each `show`, names the two sides of a slice. Axial
 * names follow from the camera, coronal ones from the viewer's side, and those of the remaining
 * type from side, plane normal and panorama curve. Nothing here follows later changes: a turned
 * camera or a resized view needs another `show`.
 */
#include "views/overlays/orientation_labels.h"

#include <vtkCamera.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>

#include <QCoreApplication>

#include "slicing/slice_curve.h"
#include "widgets/image/image_viewer.h"
#include "widgets/view_label_set.h"

namespace {

constexpr int kMargin = 10;

QString translate(const char* text) { return QCoreApplication::translate("VTK-Orientation", text); }

/// An arch that was drawn from the patient's left to the right has the tongue on its right hand.
bool runsClockwise(vtkParametricSpline& spline) {
  // The sign of the turn between the two half chords decides: points (0, 0), (5, 5), (10, 0) give
  // 5 * -5 - 5 * 5 = -50, hence clockwise.
  const VtkSplineCurve curve(spline);
  return cross(curve.pointAt(0.5) - curve.pointAt(0), curve.pointAt(1) - curve.pointAt(0.5)).z() <
         0;
}

/// The texts on the left and on the right. The volume's x axis points to the patient's left.
std::array<QString, 2> sideNames(ViewType type, const oxaImageViewer& viewer) {
  const auto inOrder = [](bool firstIsLeft, const char* first, const char* second) {
    return std::array{translate(firstIsLeft ? first : second),
                      translate(firstIsLeft ? second : first)};
  };
  if (type == ViewType::Axial) {
    vtkCamera* camera = viewer.GetRenderer()->GetActiveCamera();
    // Up cross normal points to the right of the screen. Up (0, -1, 0) and normal (0, 0, -1) give
    // (1, 0, 0), so L goes on the right.
    const Vec3d right = cross(Vec3d(camera->GetViewUp()), Vec3d(camera->GetViewPlaneNormal()));
    return inOrder(right.x() < 0, QT_TRANSLATE_NOOP("VTK-Orientation", "L"),
                   QT_TRANSLATE_NOOP("VTK-Orientation", "R"));
  }
  // Seen from its other side the slice is mirrored, and its sides change places with it.
  if (type == ViewType::Coronal) {
    return inOrder(viewer.getViewSide() >= 0, QT_TRANSLATE_NOOP("VTK-Orientation", "A"),
                   QT_TRANSLATE_NOOP("VTK-Orientation", "B"));
  }
  const bool clockwise = viewer.getPanoramaSpline() && runsClockwise(*viewer.getPanoramaSpline());
  // Two reversals cancel out: a flipped normal with a negative side reads like neither. Neither of
  // them and no spline puts "Bucc." on the left.
  const bool looksBackAlongArch = viewer.isPlaneNormalFlipped() == (viewer.getViewSide() < 0);
  return inOrder(looksBackAlongArch != clockwise, QT_TRANSLATE_NOOP("VTK-Orientation", "Bucc."),
                 QT_TRANSLATE_NOOP("VTK-Orientation", "Ling."));
}

}  // namespace

OrientationLabels::OrientationLabels(vtkRenderer& renderer) : m_renderer(renderer) {
  for (vtkTextActor* label : m_labels) {
    vtkTextProperty& style = *label->GetTextProperty();
    useFontResource(style, "/images/fonts/NotoSansCJKsc-Regular.otf");
    style.SetFontSize(28);
    style.SetColor(1, 1, 0);
    style.SetBackgroundOpacity(0.25);
    label->PickableOff();
    renderer.AddViewProp(label);
  }
  // A right-justified text ends at its position, so this label grows inwards from the margin.
  m_labels[1]->GetTextProperty()->SetJustificationToRight();
  hide();
}

OrientationLabels::~OrientationLabels() {
  // The renderer holds its own reference to each actor and would go on drawing it.
  for (vtkTextActor* label : m_labels) m_renderer.RemoveViewProp(label);
}

void OrientationLabels::show(ViewType type, const oxaImageViewer& viewer) {
  // Has to come before `sideNames`, which would name the panorama's sides like those of its last
  // case.
  if (type == ViewType::Panorama) return hide();
  const auto names = sideNames(type, viewer);
  const int* size = m_renderer.GetSize();
  for (const int side : {0, 1}) {
    m_labels[side]->SetInput(names[side].toUtf8().constData());
    m_labels[side]->SetPosition(side == 0 ? kMargin : size[0] - kMargin, size[1] / 2);
    m_labels[side]->VisibilityOn();
  }
}

void OrientationLabels::hide() {
  for (vtkTextActor* label : m_labels) label->VisibilityOff();
}
