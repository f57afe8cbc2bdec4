/*
 * Inserts numbered reference pins and the current jaw's brick into a case, and registers the two
 * commands that do so. SafetyPinInsert leads to insertReferenceMarker, which settles on a
 * position, shifts it off pins already there, halves the arrow mesh and stores name and number on
 * the new object. ImportLego first runs SafetyPinInsert where the jaw has fewer than two pins,
 * then goes through getOrCreateBrick. No state is kept here between calls: the count and the next
 * number are read from the document each time, so one insertion must be complete before the next
 * is prepared.
 */
#include "planning/alignment/reference_markers.h"

#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <QCoreApplication>
#include <QCursor>
#include <algorithm>
#include <locale>
#include <sstream>
#include <utility>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/pol_meshes.h"
#include "dialogs/safety_pin_dialog.h"
#include "kernel/archive/placing.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "kernel/nurbs/projection/arch_frame.h"
#include "planning/account_settings.h"
#include "planning/alignment/brick_insertion.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_options.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "slicing/vtk_bounds.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

constexpr int kPartnerEdition = 8;
constexpr int kSafetyPinHelp = 7;
constexpr double kStep = 10;

// Where the object's mesh lies after its placement, less where it lies in its own coordinates.
Point3d placedOffset(const oxaPolyData& object) {
  // Without a mesh there is no box to take a centre from, so the result is a default point.
  if (!object.getMesh()) return {};
  // The centre of the box stands for the whole mesh: a centre of (1, 2, 3) that the placement
  // takes to (11, 12, 3) gives (10, 10, 0). If the placement also turns the mesh, the result
  // depends on where that centre lies and may differ from the matrix's translation.
  const Point3d centre = boxFromBounds(object.getMesh()->GetBounds()).centre();
  return Point3d(placePoint(getObjectUserDataXform(&object), centre) - centre);
}

bool hasReferenceObjectAt(const CTarveluneDoc& doc, const Point3d& position) {
  std::vector<oxaPolyData*> references;
  doc.objects().getReferenceObjects(references);
  return std::ranges::any_of(
      references, [&](const oxaPolyData* object) { return placedOffset(*object) == position; });
}

// Three numbers and nothing else, read without the locale.
std::optional<Point3d> readPoint(const QString& text) {
  std::istringstream stream(text.toStdString());
  // A stream starts with the global locale, which may expect a decimal comma. With the classic one
  // "1.5 2 3" reads alike everywhere, and "1,5 2 3" is refused because the comma stops the second
  // number.
  stream.imbue(std::locale::classic());
  Point3d point;
  // The end is tested with eof() because reading the last number may already have reached it.
  // Trailing blanks are skipped first, so "1 2 3 " passes while "1 2 3 4" does not.
  if (!(stream >> point[0] >> point[1] >> point[2]) || !(stream >> std::ws).eof()) {
    return std::nullopt;
  }
  return point;
}

// A developer gives the pin's place in the coordinates of the jaw's brick, asked again until the
// answer is three numbers. None when there is no brick or the answer is empty.
std::optional<Point3d> askPointInBrick(CTarveluneDoc& doc) {
  const oxaPolyData* brick = doc.objects().getLegoBrick(doc.session().currentJaw());
  if (!brick) return std::nullopt;
  // The first proposal is a prompt, not a point: confirmed unchanged, it fails in readPoint and
  // the question comes again.
  QString answer = QStringLiteral("_debug InsertRefMarke::Set Coordinates in LEGO-System");
  for (;;) {
    const std::optional<QString> given = doc.prompts().askText({.proposal = answer});
    if (!given || given->trimmed().isEmpty()) return std::nullopt;
    // What was typed becomes the next proposal, so a slip can be corrected without entering
    // everything again.
    answer = *given;
    const std::optional<Point3d> inBrick = readPoint(answer);
    if (!inBrick) continue;
    const Point3d global = placePoint(getObjectUserDataXform(brick), *inBrick);
    logfile::diagnostics() << "\nxLEGO=" << (*inBrick)[0] << ' ' << (*inBrick)[1] << ' '
                           << (*inBrick)[2] << "\n global=[" << global[0] << ", " << global[1]
                           << ", " << global[2] << "]\n";
    return global;
  }
}

}  // namespace

SafetyPinName getNextSafetyPinName(const CTarveluneDoc& doc) {
  // Starting from 0 makes the first pin number 1. Gaps are not filled: with markers 1 and 3 left,
  // the next is SafetyPin_4, so a number below the highest is not handed out again.
  int highest = 0;
  for (const oxaPolyData* marker : doc.session().model().getReferenceMarkers(Scope::CurrentVersion))
    highest = std::max(highest, getReferenceNumber(marker));
  return {"SafetyPin_" + QString::number(highest + 1), highest + 1};
}

unsigned countReferenceObjects(const CTarveluneDoc& doc) {
  std::vector<oxaPolyData*> references;
  doc.objects().getReferenceObjects(references);
  return static_cast<unsigned>(references.size());
}

oxaPolyData* insertReferenceMarker(CTarveluneDoc& doc, std::optional<Point3d> position,
                                   bool activate) {
  const std::unique_ptr<CFlatMesh> arrow = loadPolMeshFromResource("slimarrow");
  if (isDeveloperMode()) {
    // A point given here replaces the caller's position; without one, the caller's stays, or the
    // spline decides below.
    if (const auto inBrick = askPointInBrick(doc)) position = inBrick;
  }
  if (!arrow) return nullptr;

  if (!position) {
    if (const auto spline = doc.anatomy().getBiteSplineCurve(false)) {
      // The first pin goes to the patient's right, the second to the left, from whichever end the
      // arch was drawn.
      Vector start = spline->getStartPoint(), end = spline->getEndPoint();
      if (runsFromPatientsLeft(*spline)) std::swap(start, end);
      const unsigned count = countReferenceObjects(doc);
      // The shares run along the straight line between the curve's two end points, not along the
      // curve. With ends at x = 0 and x = 50 the first pin gets x = 10, the second 40 and further
      // ones 25.
      const double share = count == 0 ? 0.2 : count == 1 ? 0.8 : 0.5;
      position =
          Point3d(start[0] + share * (end[0] - start[0]), start[1] + share * (end[1] - start[1]),
                  start[2] + share * (end[2] - start[2]));
    }
  }
  while (position && hasReferenceObjectAt(doc, *position)) *position += Vec3d(kStep, kStep, 0);

  const vtkSmartPointer<vtkPolyData> mesh = meshToPolyData(arrow.get());
  // The marker is drawn at twice its size.
  vtkPoints& points = *mesh->GetPoints();
  // Halving works in place and towards the mesh's own origin: (4, 0, 10) becomes (2, 0, 5). It
  // comes before addPolyData, so the object gets the small mesh and its placement needs no scale.
  for (vtkIdType i = 0; i < points.GetNumberOfPoints(); ++i) {
    const double* p = points.GetPoint(i);
    points.SetPoint(i, 0.5 * p[0], 0.5 * p[1], 0.5 * p[2]);
  }
  const SafetyPinName next = getNextSafetyPinName(doc);
  CaseObjects::Insertion how;
  how.activate = activate;
  how.position = position;
  // Set only if neither the caller, the developer's answer nor a spline gave a position.
  how.placeWhenUnplaced = !position;
  oxaPolyData* pin = doc.objects().addPolyData(mesh, next.name, how);
  if (!pin) return nullptr;
  // The number is stored as an attribute besides being part of the name, so renaming the pin
  // leaves it unchanged.
  setIntAttribute(pin, next.number, "ReferenceNumber");
  pin->setColor(1.0, 0.9, 0.0);
  return pin;
}

oxaPolyData* getOrCreateBrick(CTarveluneDoc& doc, bool activate) {
  const int jaw = doc.session().currentJaw();
  // A brick already there is returned as it is: `activate` and the camera reset concern a newly
  // inserted one only.
  if (oxaPolyData* brick = doc.objects().getLegoBrick(jaw)) return brick;
  if (!insertBrick(doc, activate)) {
    doc.prompts().show(
        {.text = QCoreApplication::translate(
             "Message", "The brick cannot be inserted: its body is not part of this installation."),
         .title = QCoreApplication::translate("Message", "Insert brick"),
         .buttons = QMessageBox::Ok});
    return nullptr;
  }
  if (activate) doc.sliceViews().resetViewCameras(true);
  return doc.objects().getLegoBrick(jaw);
}

void addReferenceMarkerCommands(CTarveluneDoc& doc) {
  CommandRouter& commands = doc.commands();
  // The counter is handed over as a function, so the dialog can ask again after a pin was added.
  // The result of exec() is not read: the guard returns false however the dialog was closed.
  commands.guard(SafetyPinInsert, [&doc](Command&) {
    DlgSafetyPin dialog(doc, [&doc] { return countReferenceObjects(doc); });
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    dialog.move(QCursor::pos() + QPoint(-150, 50));
    doc.help().hideHelpWindow();
    dialog.exec();
    doc.help().showHelpForMode(kSafetyPinHelp);
    return false;
  });
  commands.add({SafetyPinInsert, [&doc](Command& command) {
                  doc.help().hideHelpWindow();
                  const unsigned count = countReferenceObjects(doc);
                  const int limit = doc.session().options().m_nMaxNumRefMarker;
                  // With a limit of 2, counts of 0 and 1 insert and 2 does not. The test for 0
                  // lets a first pin in even where the limit is 0.
                  if (count == 0 || static_cast<int>(count) != limit) {
                    doc.session().SetModifiedFlag(true);
                    if (oxaPolyData* pin = insertReferenceMarker(doc, std::nullopt, false)) {
                      // A command that brings an id gives it to the pin; the id reported
                      // afterwards is read from the pin, so it is right in both cases.
                      if (!command.objectId.isNil())
                        pin->setUuidFromString(ON_UuidToString(command.objectId));
                      command.reportedObjectId = pin->ModelObjectId();
                      if (doc.objects().getLegoBrick(doc.session().currentJaw()))
                        doc.selection().activateObject(pin, false, true);
                      doc.ui().request(Refresh::Render3D);
                    }
                  }
                  doc.help().showHelpIfEnabled(SafetyPinInsert);
                  return Ending::Finish;
                }});
  commands.add({ImportLego, [&doc](Command& command) {
                  doc.session().SetModifiedFlag(true);
                  if (command.objectId.isNil() && doc.account().edition.code() != kPartnerEdition) {
                    // The count is taken once, before either insertion. From 0 both lines run,
                    // from 1 only the first, from 2 neither; counting again in between would skip
                    // the second pin.
                    const unsigned count = countReferenceObjects(doc);
                    if (count < 2) doc.executeCommand(SafetyPinInsert, 2);
                    if (count == 0) doc.executeCommand(SafetyPinInsert, 1);
                  }
                  if (oxaPolyData* brick = getOrCreateBrick(doc, true)) {
                    if (!command.objectId.isNil())
                      brick->setUuidFromString(ON_UuidToString(command.objectId));
                    command.reportedObjectId = brick->ModelObjectId();
                  }
                  return Ending::Finish;
                }});
}
