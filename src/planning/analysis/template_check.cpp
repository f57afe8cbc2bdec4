/*
 * Checks how far a manufactured template departs from the planning, judged from a surface scan of
 * it. The constructor registers the commands. The import brings the scan in, the fit moves it so
 * that its brick lies on the brick in the case, and the analysis then looks for a pin per implant.
 * The analysis measures the scan where it stands, so the fit has to come before it. Results are
 * check objects in the case and a text for the clipboard; preparing the scan, the head of the text
 * and the clean-up are shared with the post-scan study.
 */
#include "planning/analysis/template_check.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <iostream>

#include <vtkPolyData.h>

#include "analysis/deviation_text.h"
#include "analysis/pin_check.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/pol_meshes.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "implants/implant.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "planning/account_settings.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/compare/point_picking.h"
#include "planning/display/display_state.h"
#include "planning/import/importers.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_xform.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "registration/mesh_fit.h"
#include "storage/case_identity.h"
#include "support/gui/clipboard.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

// Translation is looked up at run time. The tool that collects texts cannot see a text behind a
// variable, so the constants below are marked with QT_TRANSLATE_NOOP, in the context they are
// later looked up with.
QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

constexpr int kCheckSurfaceTriangles = 70000;
// The main window's help text that asks for the scan of the manufactured template.
constexpr int kNoCheckSurfaceHelp = 11;
constexpr const char* kIncompleteTitle =
    QT_TRANSLATE_NOOP("CheckSurfaceTitle", "Check-Surface incomplete data.");
constexpr const char* kIncompleteText = QT_TRANSLATE_NOOP(
    "CheckSurfaceInfo",
    "Either the brick has not been inserted or fitted or the surface scan is missing.");
// The names are matched as parts of an object's name, so "CheckPin" also covers a longer name such
// as "CheckPin-2". It does not cover "CheckPostPinKessat", which therefore has an entry of its
// own.
constexpr const char* kCheckObjectNames[] = {"CheckPin", "CheckImplant", "CheckPostPinKessat",
                                             "CheckPostImplantKessat"};

// The brick is scanned with the template: fitting its scanned faces onto the scan puts the scan
// where the brick stands in the CT.
constexpr MeshFitOptions kBrickFit{.sampleBudget = 500, .pairingDistance = 1.0, .passLimit = 30};

// The commands for the fit and the analysis run when this list is not empty, but both operations
// then insist on exactly one entry.
std::vector<oxaPolyData*> checkSurfaces(const CTarveluneDoc& doc) {
  return doc.session().model().collectNumberedMeshes("CheckSurface", true);
}

// The result is a separate mesh in the coordinates of the case, so building search structures on
// it leaves the object alone.
std::unique_ptr<CFlatMesh> worldMeshOf(const oxaPolyData& object) {
  return polyDataToFlatMesh(object.getMesh(), getObjectUserDataXform(&object));
}

// The partner's pin is thinner and shorter, and stands above its numbered guide.
CheckPinModel partnerPinOf(const oxaImplant& implant) {
  // The top is a height on the implant's axis: guide number 5 puts it at 25.
  return {.radius = 1.1, .length = 16, .top = implant.getGuideNumber() + 20.0};
}

// The pin of the standard kits stands 21 mm above the top of the sleeve.
CheckPinModel standardPinOf(const oxaImplant& implant) {
  // With a sleeve distance of 4 and a sleeve length of 5 the top lies at 4 + 5 + 21 = 30. The
  // radius depends on the kit, the implant and the sleeve.
  return {.radius = standardCheckPinRadius(implant.getSurgicalKitEnum(), implant.getDiameter(),
                                           implant.getInnerRadiusSleeve()),
          .length = 19,
          .top = implant.getDistSleeve() + implant.getLengthSleeve() + 21};
}

}  // namespace

// Has to run before the pins are searched for. It is called once per analysis, and the mesh it
// returns is then passed along for one implant after another.
std::unique_ptr<CFlatMesh> prepareScanForPinFits(const oxaPolyData& scan) {
  // The file name is printed without its folders, and nothing is printed for a scan that has no
  // such attribute.
  if (QString file; getStringAttribute(&scan, file, "imported file name"))
    std::cout << "Scanned STL file name=" << QFileInfo(file).fileName().toStdString() << '\n';
  auto mesh = worldMeshOf(scan);
  mesh->computePolygonEdges();
  // The second value follows the resolution of the scan: a mean edge length of 0.25 gives 4 * 0.25
  // = 1. The edges are therefore computed before this line.
  mesh->buildSpatialHash(1.0, 4 * mesh->getEdgeLengthStatistics().mean());
  return mesh;
}

// Builds the opening that both studies put before their figures. The caller passes the patient's
// name, because the studies take it from different places.
QString planningDeviationsHead(const CTarveluneDoc& doc, const QString& patient) {
  const CaseSession& session = doc.session();
  const QString comment = attributeText(session.model().peekCurrentVersionLayer(), "comment");
  // The four texts are filled in by one call, so a name or comment that holds "%3" stays as typed.
  // The time is local here, while the line that the analysis prints on the console is in UTC.
  return QString("Planing deviations caseID: %1 Name=%2\nVersion: %3\nAnalysis created at:%4\n")
             .arg(session.getCaseID(),
                  patient.isEmpty() ? QString("Unknown Patient Name") : patient,
                  comment.isEmpty() ? QString("unkown Version") : comment,
                  QDateTime::currentDateTime().toString(Qt::TextDate)) +
         "\nanalysis w.r.t biological directions\n"
         "Mesial:\t    the realized position would be more Mesial than the planning\n"
         "Distal:     the realized position would be more Distal than the planning\n"
         "Lingual:    the realized position would be more Lingual than the planning\n"
         "Buccal:     the realized position would be more Buccal than the planning\n"
         "Height with positive value: realized position would not be deep enough\n"
         "Height with negative value: realized position would be deeper than the planning\n";
}

TemplateCheck::TemplateCheck(CTarveluneDoc& doc) : m_doc(doc) {
  // The source of the brick's surface can be exchanged from outside. The fit reports an empty
  // function and an empty mesh as a missing surface.
  brickScanSurface = [] { return loadPolMeshFromResource("brick3002ScanSurface"); };
  // The commands capture this object, so it has to stay at its address for as long as the router
  // may run them. The document's router must exist before this constructor is called.
  addCommands();
}

// Title and text are looked up in two different contexts, so a constant is found just when it was
// marked for the one it is used in.
void TemplateCheck::inform(const char* title, const char* text) {
  m_doc.prompts().show(
      {.text = tr("CheckSurfaceInfo", text), .title = tr("CheckSurfaceTitle", title)});
}

void TemplateCheck::addCommands() {
  CommandRouter& commands = m_doc.commands();
  // The step works as a switch. Turned on, it makes an existing scan the active object and shows
  // the help; turned off, it lets an open point dialog finish its list. The display of the check
  // surface follows the switch either way.
  commands.add({Check,
                [this](Command& command) {
                  m_doc.workflow().openProcessStep(Check, command.on);
                  if (command.on) {
                    if (oxaPolyData* scan = m_doc.objects().getCheckSurface()) {
                      m_doc.selection().activateObject(scan, false, false);
                      m_doc.ui().request(Refresh::MiddleToolbars);
                    }
                    m_doc.help().showHelpIfEnabled(Check);
                  } else if (DlgVCPoints* points = m_doc.pointPicking().pointDialog();
                             points && points->isVisible()) {
                    // Reached when the step is switched off while the point dialog is still on the
                    // screen.
                    points->createPointList();
                  }
                  m_doc.display().setShowCheckSurface(command.on);
                  return Ending::Finish;
                },
                [this] { return m_doc.stepBar().getActiveCommand() == Check; }});

  commands.add(
      {CheckImport, [this](Command&) {
         // Tested first, so that a refusal in a remote session happens before anything is asked or
         // imported.
         if (m_doc.importers().refusedInRemoteSession(
                 "You are bound to a remote session. Please close the remote session to "
                 "import a check surface."))
           return Ending::Stop;
         CaseObjects& objects = m_doc.objects();
         const bool partner = m_doc.account().edition.isFaltrumEdition();
         oxaPolyData* brick = objects.getLegoBrick(m_doc.session().currentJaw());
         // The partner edition places the scan by the brick's transform right after the import, so
         // the brick must already stand. In other editions the scan can come first, because the
         // fit looks for the brick later.
         if (partner && !brick) {
           m_doc.prompts().show({.text = tr("Message",
                                            "Please insert and position the pyramid prior to "
                                            "inserting a model scan."),
                                 .title = tr("Message", "Faltrum"),
                                 .buttons = QMessageBox::Yes});
           return Ending::Stop;
         }
         m_doc.help().showHelpIfEnabled(CheckImport);
         // The import is on the left of the condition, so it runs in all editions, and the
         // placement follows only if it succeeded.
         if (importCheckSurface(kCheckSurfaceTriangles) && partner) {
           // The partner's template is scanned standing on its brick.
           objects.setObjectTransform(objects.getCheckSurface(), getObjectUserDataXform(brick),
                                      ViewType::Unassigned, true);
         }
         // This is also reached after an import that was refused because a check surface is
         // already in the case; that one is then shown.
         m_doc.display().setShowCheckSurface(true);
         m_doc.commands().updateUiAfterCommand(ShowCheck);
         return Ending::Finish;
       }});

  // Wraps a member function as a command that first makes sure there is a scan. Without one it
  // shows the help text that asks for it, and the function is not called.
  const auto needsScan = [this](oxaGuiCommand id, void (TemplateCheck::*run)()) {
    // The id and the member pointer are captured by value, since the command is run long after
    // this lambda's arguments are gone.
    m_doc.commands().add({id, [this, id, run](Command&) {
                            if (checkSurfaces(m_doc).empty()) {
                              m_doc.help().showHelpForMode(kNoCheckSurfaceHelp);
                              return Ending::Finish;
                            }
                            m_doc.help().showHelpIfEnabled(id);
                            // Waiting events are handled for up to 250 ms, so that the help can
                            // appear before the run occupies this thread.
                            QCoreApplication::processEvents(QEventLoop::AllEvents, 250);
                            (this->*run)();
                            return Ending::Finish;
                          }});
  };
  needsScan(CheckFit, &TemplateCheck::fitCheckSurface);
  needsScan(CheckAnalyse, &TemplateCheck::analyseAndKeepActiveImplant);
}

void TemplateCheck::analyseAndKeepActiveImplant() {
  reportPlanningDeviations();
  // The check objects came in beside it: the implant the user works on stays the active one.
  if (oxaImplant* active = m_doc.selection().getActiveImplant())
    m_doc.selection().activateImplant(active, true, false);
  m_doc.ui().request(Refresh::ObjectLabels);
}

// Unlike the post scan, an existing surface is not replaced: the user has to delete it first. This
// keeps the number of check surfaces at the one that the fit and the analysis require.
bool TemplateCheck::importCheckSurface(int maxTriangles) {
  if (!checkSurfaces(m_doc).empty()) {
    inform("Check-Surface-Scan already included.",
           QT_TRANSLATE_NOOP("CheckSurfaceInfo",
                             "Delete the old surface prior to importing a new one"));
    return false;
  }
  // The name has to begin with the text that checkSurfaces() collects by, or the other commands
  // would not find the scan.
  return m_doc.importers().importMeshFile("CheckSurface-1", maxTriangles);
}

void TemplateCheck::fitCheckSurface() {
  CaseObjects& objects = m_doc.objects();
  const auto scans = checkSurfaces(m_doc);
  oxaPolyData* brick = objects.getLegoBrick(m_doc.session().currentJaw());
  // No fit is computed for the partner: the scan simply takes over the transform of its brick. If
  // the brick or a single scan is not there, the positions stay as they are.
  if (m_doc.account().edition.isFaltrumEdition()) {
    if (brick && getObjectUserDataNameW(brick).contains("Faltrum") && scans.size() == 1)
      objects.setObjectTransform(scans[0], getObjectUserDataXform(brick), ViewType::Unassigned,
                                 true);
    return;
  }
  const CWaitCursor wait;
  if (scans.size() != 1 || !brick) {
    inform(kIncompleteTitle, kIncompleteText);
    return;
  }
  oxaPolyData* scan = scans[0];
  objects.setPositionLocked(scan, true);
  // An emptied function gives a null mesh, which is handled below like a surface without polygons.
  std::unique_ptr<CFlatMesh> brickSurface = brickScanSurface ? brickScanSurface() : nullptr;
  if (!brickSurface || brickSurface->getNumberOfPolygons() == 0) {
    inform(kIncompleteTitle, QT_TRANSLATE_NOOP("CheckSurfaceInfo",
                                               "The brick's scan surface is missing, so the "
                                               "check surface cannot be fitted onto the brick."));
    return;
  }
  // The surface comes in the brick's own coordinates. Placing it where the brick stands in the
  // case gives the fit its start and makes the motion it returns a motion in case coordinates.
  transformMesh(*brickSurface, toTransformation(getObjectUserDataXform(brick)));
  // The scan is the fixed side of the fit, so the spatial hash and the derived data are built on
  // it before the call.
  const auto fixed = worldMeshOf(*scan);
  fixed->buildSpatialHash(350);
  fixed->buildDerivedData();
  // The small brick is fitted onto the large scan and not the other way round, so the samples lie
  // on the brick and the rest of the template does not pull on the result.
  const std::optional<MeshFit> fit = MeshMeshBestFit(*brickSurface, *fixed, kBrickFit);
  if (!fit) {
    inform(kIncompleteTitle,
           QT_TRANSLATE_NOOP("CheckSurfaceInfo",
                             "The brick could not be found in the check surface: nothing was "
                             "moved. Is the brick in the scan?"));
    return;
  }
  // The fit brought the brick onto the scan; the scan goes the other way, onto the brick.
  const ON_Xform before = getObjectUserDataXform(scan);
  // The inverse stands on the left because the old transform already takes the scan into the case,
  // where the correction applies. If the fit moved the brick by +2 along x, the scan moves by -2
  // along x.
  const ON_Xform after = toXform(fit->motion.inverse()) * before;
  // The command holds both transforms, so undoing it brings back the position from before the fit.
  m_doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoXForm>(m_doc, scan->ModelObjectId(), before, after));
  m_doc.ui().request(Refresh::RenderAll);
}

// Deletes the results of earlier checks of either study from the current version. It returns true
// whether or not there was anything to delete.
bool TemplateCheck::removeCheckObjects() {
  for (const char* name : kCheckObjectNames) {
    // The list is fetched again for each name, so an object deleted for one name is not met a
    // second time under the next.
    for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion)) {
      if (getObjectUserDataNameW(object).contains(name))
        m_doc.executeCommand(eDeleteObject, kCommandOff, object->ModelObjectId(), NoGuiCommand);
    }
  }
  return true;
}

// Looks for one implant's pin in the prepared scan and, if it is found, inserts the results and
// appends the deviations. False means the pin was not found; the text then gets a line that names
// the tooth, and no objects are added.
bool TemplateCheck::checkImplant(const oxaImplant& implant, const CFlatMesh& scan,
                                 QString& clipboard) {
  const ON_Xform planned = implant.getPlacement();
  const bool partner = m_doc.account().edition.isFaltrumEdition();
  // The edition decides which pin is looked for, and the same model is used for both the axis
  // correction and the search.
  const CheckPinModel pin = partner ? partnerPinOf(implant) : standardPinOf(implant);
  // The partner's pin is first moved onto the pin that the scan shows near the planned axis.
  const C3DTransformation toScannedAxis =
      partner ? computePinAxisCorrection(scan, planned * ON_Xform::Translation({0, 0, pin.top}),
                                         pin.radius)
              : C3DTransformation();
  // For the standard kits the last argument is a default-constructed transformation, so a
  // correction taken from the scan enters just the partner's search.
  const std::optional<FoundCheckPin> found = findCheckPin(scan, planned, pin, toScannedAxis);
  const int tooth = implant.getFdiNumber();
  if (!found) {
    std::cout << "Fitting Pin at Position " << tooth << " failed\n";
    clipboard += QString("\nFitting Pin at position: %1 failed.").arg(tooth);
    return false;
  }
  CaseObjects& objects = m_doc.objects();
  // The partner's results get a colour of their own; in other editions the default of the
  // insertion applies.
  const auto insert = [&](const CFlatMesh& mesh, const char* name) {
    CaseObjects::Insertion how;
    how.createWidgets = false;
    if (partner) how.color = QColor(0, 255, 255, 255);
    if (oxaPolyData* object = objects.addPolyData(meshToPolyData(&mesh), name, how))
      objects.setPositionLocked(object, true);
  };
  // The names given here and below are among those that removeCheckObjects() searches for, which
  // is how the next analysis clears these objects.
  insert(found->pin, "CheckPin");
  if (const auto body = polyDataToFlatMesh(implant.mesh.getMesh(), found->realised))
    insert(*body, "CheckImplant");

  // The deviations are taken at heights on the implant's axis. The origin is 0, the lower point
  // lies at minus the implant's length, and a sleeve distance of 9 with a sleeve length of 5 has
  // its centre at 11.5.
  const double sleeveCentre = implant.getDistSleeve() + implant.getLengthSleeve() / 2;
  const JawAnatomy& anatomy = m_doc.anatomy();
  const ArchLookup arch = [&anatomy](const Point3d& at) {
    return anatomy.archFrameAt(ON_3dPoint(at[0], at[1], at[2]));
  };
  const QString header = QString("\nCheck analyse for Implant position: %1").arg(tooth);
  std::cout << header.toStdString() << '\n';
  // The check gets the console as its stream and also returns a text; the text is what goes into
  // the clipboard, below the same header.
  const std::string text = printCheck(
      planned, found->realised, {.upper = 0, .lower = -implant.getLength(), .sleeve = sleeveCentre},
      arch, std::cout);
  clipboard += header + "\n" + QString::fromStdString(text);
  return true;
}

void TemplateCheck::reportPlanningDeviations() {
  const auto scans = checkSurfaces(m_doc);
  std::cout << "Analysis performed at: "
            << QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString() << '\n';
  // Comes before the test of the scans, so results of an earlier run disappear even if this one
  // cannot start.
  removeCheckObjects();
  if (scans.size() != 1) {
    inform(kIncompleteTitle, kIncompleteText);
    return;
  }
  const CWaitCursor wait;
  // The converted mesh is owned here and lent to the checks by reference, so it has to live until
  // the loop is done.
  const auto mesh = prepareScanForPinFits(*scans[0]);
  const oxaDocument& model = m_doc.session().model();
  // The partner edition takes the patient's name from the first volume, the others from the case's
  // alias. An empty name is replaced by a placeholder in the head.
  QString report = planningDeviationsHead(m_doc, m_doc.account().edition.isFaltrumEdition()
                                                     ? getFirstVolumePatientName(model)
                                                     : model.getAliasName());
  int failures = 0;
  // A pin that is not found raises the count, and the loop goes on, so one bad spot in the scan
  // does not cost the figures of the other implants.
  for (const oxaImplant* implant : m_doc.objects().getImplantList()) {
    if (implant && !checkImplant(*implant, *mesh, report)) ++failures;
  }
  if (!copyTextToClipboard(report, false))
    m_doc.prompts().infoSlot(tr("CheckSurfaceInfo", "putting text to clipboard failed."), {},
                             false);
  // The count just decides whether this notice appears; which teeth failed can be read in the text
  // itself.
  if (failures > 0)
    inform("Check-Surface compute implant position failure.",
           "Some implant positions could not be deduced from the optical scan.");
  inform("Numerical Results in Clipboard",
         "Note: The numerical check results have been pasted to the clipboard.");
}
