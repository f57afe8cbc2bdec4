/*
 * Works out which part of an object the mouse is over in a slice view, and derives highlight,
 * cursor, hint and deletion from it. partAtMouse ranks the parts by geometry alone, and
 * hoveredPart then drops the result where something else has a better claim to the mouse. hover
 * stores the part in m_hovered, which isHighlighted, showCursor and showHoverHint read, so it has
 * to be set before they run. OnKeyPress asks for the part afresh instead of relying on m_hovered.
 */
#include <vtkCommand.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <cmath>
#include <numbers>

#include "support/commands/command_sink.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/texts.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/object_roles.h"
#include "widgets/objects/placements.h"
#include "widgets/objects/rotation_rings.h"
#include "widgets/objects/slice_contour.h"
#include "widgets/objects/slice_space.h"
#include "widgets/slice_lines/slice_line.h"
#include "widgets/viewport.h"
#include "widgets/widget_view.h"

bool oxaBoxWidget::dispatchEvent(vtkObject*, unsigned long event, void*) {
  if (!isAlive() || !m_enabled) return false;
  // Whatever the host or an observer does from here on may remove the widget.
  const vtkSmartPointer<oxaBoxWidget> keptWidget(this);
  // Held on its own, because keeping the widget alive does not stop m_companion from being reset
  // while a handler still uses it.
  const vtkSmartPointer<BoxCompanion> keptCompanion = m_companion;
  if (event == vtkCommand::LeftButtonPressEvent) return OnLeftButtonDown();
  if (event == vtkCommand::LeftButtonReleaseEvent) return OnLeftButtonUp();
  if (event == vtkCommand::MouseMoveEvent) return OnMouseMove();
  // Whatever event remains is treated as a key press, so a newly observed event needs its own test
  // above this line.
  return OnKeyPress();
}

// True outside this renderer's viewport, while another widget or the measuring line has the mouse,
// near the right edge, and while an attachment is being dragged in this view.
bool oxaBoxWidget::isMouseTaken() const {
  const int* position = m_interactor->GetEventPosition();
  return !m_renderer->IsInViewport(position[0], position[1]) || view()->isWidgetActive() ||
         view()->isMeasureLineIdle() || view()->measureLineHandleHit() ||
         view()->isNearRightEdge(position[0], position[1]) ||
         std::ranges::any_of(view()->attachments().all<ObjectAttachment>(),
                             &ObjectAttachment::isDragging);
}

// The one test behind highlight, press and Delete, so that a press takes what was lit.
oxaBoxWidget::Part oxaBoxWidget::partAtMouse(bool withBody) {
  const bool cut = hasAnyContour();
  // From above, an object is within reach although the slice passes over it.
  const bool belowAxial = !cut && withBody && getViewType() == ViewType::Axial &&
                          m_display.widgets().hasContourInOtherView(ViewType::Axial);
  if (!cut && !belowAxial) return Part::None;

  const SliceSpace space(*view());
  const auto onContour = m_contour->pick(space);
  using Claim = BoxCompanion::Claim;
  const Claim claim = m_companion ? m_companion->claimMouse(space, onContour) : Claim::None;
  // The order of these tests is the ranking. A grip beats the contour beneath it, and a mouse on
  // both contour and ring yields Contour. The mesh comes last and is picked only if the caller
  // wants the body.
  if (claim == Claim::Grip) return Part::Grip;
  if (onContour) return Part::Contour;
  if (claim == Claim::Body) return Part::Abutment;
  if (m_rings->isUnderMouse(space)) return Part::Ring;
  return withBody && m_display.pick(space.sightThroughMouse()) ? Part::Body : Part::None;
}

oxaBoxWidget::Part oxaBoxWidget::hoveredPart() {
  // Roles hovered by contour only, such as Model, pass false here, so their mesh is not picked and
  // a slice that misses them yields None.
  const Part part = partAtMouse(!isHoveredByContourOnly(m_state.role));
  if (part == Part::None || isMouseTaken() || isOnSliceLine(*view())) return Part::None;
  // Where objects overlap, the mouse means the active one.
  return !m_state.active && view()->getHoveredActiveObject() ? Part::None : part;
}

// Looser than hoveredPart: it ignores slice lines, other users of the mouse and other objects. A
// drag counts as hovering even when the mouse has left the object.
bool oxaBoxWidget::isActiveAndHovered() {
  return m_state.active && m_contour &&
         (isDragging() || partAtMouse(!isHoveredByContourOnly(m_state.role)) != Part::None);
}

bool oxaBoxWidget::claimsMouse() { return m_state.movable && isActiveAndHovered(); }

void oxaBoxWidget::activateByClick() {
  // A click may have removed the widget by now, and an object that is already the explicitly
  // active one is not activated again.
  if (isAlive() && m_host.getExplicitlyActiveObject() != m_object) m_host.activateByClick(*this);
}

// Without a view there is no cursor or hint to reset, and the result is false.
bool oxaBoxWidget::clearHighlight() { return view() && hover(Part::None); }

// Returns whether part, grip or hint changed. During a drag the hovered part stays frozen, so
// passing over other parts changes nothing.
bool oxaBoxWidget::hover(Part part) {
  if (isDragging()) return false;
  const bool otherPart = std::exchange(m_hovered, part) != part;
  if (otherPart) showCursor();
  const bool otherGrip =
      m_companion && m_companion->hoverGrip(part == Part::Grip || part == Part::Abutment);
  // The hint stands first so that || cannot skip it: its text may have to change while the part
  // stays the same.
  return showHoverHint() || otherPart || otherGrip;
}

// Rings and grips do not light up the object itself. A Model under its contour lights up only if
// it is movable, whereas an Implant does so either way.
bool oxaBoxWidget::isHighlighted() const {
  if (m_hovered != Part::Contour && m_hovered != Part::Body && m_hovered != Part::Abutment) {
    return false;
  }
  return m_state.movable || !isHoveredByContourOnly(m_state.role);
}

void oxaBoxWidget::showCursor() {
  PointerShape shape = PointerShape::Arrow;
  if (m_hovered == Part::Ring) {
    shape = PointerShape::Turn;
  } else if (isHighlighted() && m_state.selectable) {
    // Move is shown where the object is movable and already the explicitly active one; a
    // selectable object short of that gets the hand.
    const bool grabs = m_state.movable && m_host.getExplicitlyActiveObject() == m_object;
    shape = grabs ? PointerShape::Move : PointerShape::Hand;
  }
  // The setting for default cursors replaces Move and Turn by the arrow but leaves the hand.
  const bool plain = m_state.options.useDefaultMouseCursors && shape != PointerShape::Hand;
  view()->setPointerShape(plain ? PointerShape::Arrow : shape, this);
}

QString oxaBoxWidget::objectName(bool capitalised) const {
  const QString kind = m_host.getObjectKindName(*m_object, capitalised);
  // Trimming removes the blank that is left over when either the kind or the tooth number is
  // empty.
  return (m_companion ? kind + " " + m_companion->toothNumber() : kind).trimmed();
}

bool oxaBoxWidget::showHint(const QString& text, std::optional<double> value) {
  // The tooth buttons have hints of their own.
  const bool silent =
      m_companion && getViewType() == ViewType::Axial && m_state.options.toothNotationEnabled;
  // What a drag's hint tells, of the distance or the angle, is read beside the object, not over
  // it; the mouse holds the object.
  return m_hint.show(*view(), PointerHint::kObject, silent ? QString() : text, value,
                     isDragging() ? shownBox() : std::nullopt);
}

// The result is in display pixels. There is none without a contour.
std::optional<DisplayBox> oxaBoxWidget::shownBox() const {
  if (!m_contour || !isAlive()) return std::nullopt;
  const SliceSpace space(*view());
  vtkRenderer& renderer = *view()->getRenderer();
  DisplayBox shown;
  const auto include = [&](const Point3d& onSlice) {
    const Point3d pixel = worldToDisplay(renderer, onSlice);
    shown.include({pixel.x(), pixel.y()});
  };
  // The object's box where it is dragged to, as the slice shows it,
  const Box3d box = m_display.computeBoundingBox(false);
  // The three bits of the counter choose max or min per axis: corner 5, binary 101, takes max x,
  // min y and max z. An empty box skips the loop and leaves the rings alone to set the result.
  for (int corner = 0; corner < 8 && !box.isEmpty(); ++corner) {
    const Point3d at((corner & 1 ? box.max : box.min).x(), (corner & 2 ? box.max : box.min).y(),
                     (corner & 4 ? box.max : box.min).z());
    include(space.toSlice(placePoint(GetTransform(), at)));
  }
  // and the rings about its pivot, out to their outer edge.
  const Point3d pivot =
      isWindowCenterRotation() ? space.windowCenter() : space.toSlice(getRotationCenter());
  const double reach = RotationRings::kOuterShare * ringRadius(space);
  const Vec3d u = space.across(Vec3d()), v = cross(space.normal(), u);
  // Sixteen points lie 22.5 degrees apart. Between two of them the circle bulges by less than 2 %
  // of its radius, since cos(11.25°) is about 0.981, which is close enough for placing a hint.
  constexpr int kRound = 16;
  for (int step = 0; step < kRound; ++step) {
    const double turn = 2 * std::numbers::pi * step / kRound;
    include(pivot + reach * (std::cos(turn) * u + std::sin(turn) * v));
  }
  return shown;
}

bool oxaBoxWidget::showHoverHint() {
  if (m_hovered == Part::Ring) {
    return showHint(
        (isRotatingAboutAbutmentAxis()
             ? QCoreApplication::translate("VTK-ObjectWidget", "Rotate around abutment axis of ")
             : QCoreApplication::translate("VTK-ObjectWidget", "Rotate ")) +
        objectName(false));
  }
  const bool onObject = m_hovered == Part::Contour || m_hovered == Part::Abutment ||
                        (m_hovered == Part::Body && m_companion);
  // The object that a press would drag shows no name; one that is not yet explicitly active, or
  // not movable, does.
  if (!onObject || (m_state.movable && m_host.getExplicitlyActiveObject() == m_object)) {
    return showHint({});
  }
  const QString name = objectName(true);
  return showHint(m_state.locked && !name.isEmpty()
                      ? name + " (" + QCoreApplication::translate("VTK-ObjectWidget", "locked") +
                            ")"
                      : name);
}

// An empty question means that there is nothing to delete: OnKeyPress then leaves the key to
// others. With a companion this is so unless the object is active and has a tooth number.
QString oxaBoxWidget::deletionQuestion() const {
  if (!m_companion) {
    const QString kind = objectName(true);
    return QCoreApplication::translate("VTK-ObjectWidget", "Delete object") +
           (kind.isEmpty() ? "" : " " + kind + "?");
  }
  const QString tooth = m_companion->toothNumber();
  if (!m_state.active || tooth.isEmpty()) return {};
  return QCoreApplication::translate("VTK-ObjectWidget", "Delete implant ") + tooth +
         (m_state.options.dentalNotationScheme == 2 ? " ?" : "?");
}

bool oxaBoxWidget::OnKeyPress() {
  const char* key = m_interactor->GetKeySym();
  if (!key || std::string_view(key) != "Delete") return false;
  // Brings the widget up to date first, so that the part is tested against the present state.
  refresh();
  const Part part = hoveredPart();
  // The body of an object without a companion is not enough to delete it; the mouse has to be on
  // its contour or a ring.
  if (part == Part::None || (part == Part::Body && !m_companion)) return false;
  const QString question = deletionQuestion();
  if (question.isEmpty()) return false;
  if (m_state.locked) {
    m_host.prompts().infoSlot(getMessageText(MessageId::msg_ObjectUnlockBeforeDelete),
                              getMessageText(MessageId::msg_ObjectLocked_title), true);
    // The key counts as handled although nothing is deleted, as the user has been told why.
    return true;
  }
  // Read before the question is asked: the object may be gone by the time the user answers, which
  // is also why isAlive() is tested again before the command.
  const ON_UUID id = m_object->ModelObjectId();
  if (m_host.prompts().ask(question, QCoreApplication::translate("VTK-ObjectWidget", "Delete?")) !=
      QMessageBox::Yes)
    return false;
  if (isAlive()) m_host.commands().executeCommand(oxaGuiCommand::eDeleteObject, 0, id);
  return true;
}
