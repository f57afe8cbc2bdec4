#include "planning/export/exports.h"

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/document/reduction_guides.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "export/cad/implant_cad_objects.h"
#include "export/cad/planning_cad.h"
#include "export/stl/printer_export.h"
#include "export/stl/template_files.h"
#include "export/stl/transformed_stl.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "implants/kits/required_sleeves.h"
#include "implants/shared_teeth.h"
#include "planning/account_settings.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/export/kept_views.h"
#include "planning/export/service_orders.h"
#include "planning/idle_subjects.h"
#include "planning/implants/kit_mix.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/step_approval.h"
#include "planning/workflow/workflow.h"
#include "support/dental/object_names.h"
#include "support/dental/surgical_kits.h"
#include "support/files/files.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/dates.h"
#include "support/texts/texts.h"
#include "volume/volume_data.h"

namespace {

using enum oxaGuiCommand;

QString exportText(const char* text) { return QCoreApplication::translate("Export", text); }

// The STL's path up to its last "." with ".3dm" in place of its extension.
QString cadPathOf(const QString& stlPath) {
  const int dot = stlPath.lastIndexOf('.');
  const int slash = stlPath.lastIndexOf('/');
  return (dot > slash ? stlPath.left(dot) : stlPath) + QStringLiteral(".3dm");
}

bool hasTriangles(vtkPolyData* mesh) {
  return mesh && mesh->GetNumberOfPolys() + mesh->GetNumberOfStrips() > 0;
}

QString kitMixText() {
  return QCoreApplication::translate(
      "Export",
      "The planning contains a mix of Tandel kit elements with other Travex elements. This is "
      "not allowed. Please change your planning in such a way that either all implants are "
      "using Tandel Kit, or none of the elements is using the Tandel kit.");
}

void showKitMixMessage(UserPrompts& prompts) {
  prompts.infoSlot(kitMixText(), QStringLiteral("Haldo Tandel"), true);
}

QString sharedTeethText(const QString& shared) {
  return exportText("More than one implant stands at these teeth:") + "\n\n" + shared + "\n\n" +
         exportText(
             "The plans and the template show one implant a tooth and would leave the others out. "
             "Delete the implants that do not belong there, or move them to their own teeth, and "
             "export again.");
}

}  // namespace

Exports::Exports(CTarveluneDoc& doc)
    : m_doc(doc), m_serviceOrders(std::make_unique<ServiceOrders>(doc)) {
  addCommands();
  m_reportButtonPause.setSingleShot(true);
  m_reportButtonPause.setInterval(5000);
  // A coarse timer may end the pause a quarter of a second early.
  m_reportButtonPause.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_reportButtonPause, &QTimer::timeout,
                   [this] { m_doc.stepBar().setStepButtonEnabled(Export, true); });
  m_doc.storage().beforeEarlyOrder.add([this] { earlyPurchaseOrder = true; });
}

Exports::~Exports() = default;

IExportedTemplate& Exports::templateDesign() const { return orIdle(subjects.templateDesign); }

QString sleeveLeftOutText(int tooth) {
  return exportText(
             "Implant %1: the template has no sleeve for it: its sleeve support was left out when "
             "the template was calculated. Its sleeve position and drill length count from a "
             "sleeve that the template does not hold.")
      .arg(tooth);
}

void Exports::addCommands() {
  CommandRouter& commands = m_doc.commands();
  commands.add({Export,
                [this](Command& command) {
                  m_doc.help().hideHelpWindow();
                  // What the planning steps drew over the views has no part in the export.
                  DisplayState& display = m_doc.display();
                  display.setShowImplicitPlanes(false);
                  for (const int side : {0, 1}) display.setNerveShown(false, side);
                  m_doc.workflow().openProcessStep(Export, command.on);
                  if (command.on) m_doc.help().showHelpIfEnabled(Export);
                  return Ending::Stop;
                },
                [this] { return m_doc.stepBar().getActiveCommand() == Export; }});
  commands.add({ExportSurgicalPlan, [this](Command&) {
                  if (!mayLeaveForProduction()) return Ending::Stop;
                  m_doc.help().hideHelpWindow();
                  if (!confirmUnapprovedSteps(m_doc, ExportSurgicalPlan)) return Ending::Finish;
                  m_doc.window().setToolbarsEnabled(false);
                  if (!scheduleReportExport() && m_exportAttempted != 0) {
                    m_doc.prompts().infoSlot(exportText("Error: create surgical plan failed."), {},
                                             true);
                  }
                  m_doc.window().setToolbarsEnabled(true);
                  return Ending::Finish;
                }});
  commands.add({ExportX1, [this](Command&) {
                  if (!mayLeaveForProduction()) return Ending::Stop;
                  m_doc.help().hideHelpWindow();
                  if (!confirmUnapprovedSteps(m_doc, ExportX1)) return Ending::Finish;
                  if (m_doc.account().edition.isFaltrumEdition()) {
                    exportFqPlan(false);
                    return Ending::Finish;
                  }
                  m_doc.window().setToolbarsEnabled(false);
                  {
                    // The pictures are taken along each pin and sleeve, each activated in turn:
                    // the user finds the slices and the choice as they were left.
                    const KeptViews kept(m_doc);
                    const int mode = m_doc.session().options().m_nSliceViewMode;
                    if (mode != kAlongObject) m_doc.sliceViews().setSliceViewMode(kAlongObject);
                    exportX1DrillingPlan({});
                    if (mode != kAlongObject) m_doc.sliceViews().setSliceViewMode(mode, true);
                  }
                  m_doc.window().setToolbarsEnabled(true);
                  if (m_doc.objects().isJawBrickLocked(m_doc.session().currentJaw()))
                    m_doc.display().setMoveBrickAllowed(false);
                  m_doc.ui().request(Refresh::RenderAll | Refresh::MiddleToolbars);
                  return Ending::Finish;
                }});
  commands.add({ExportIsoSurface, [this](Command&) {
                  exportIsoSurfaceStl();
                  return Ending::Finish;
                }});
  for (const oxaGuiCommand id : {ExportCAD, ExportStent}) {
    commands.add({id, [this, id](Command&) {
                    if (!mayLeaveForProduction()) return Ending::Stop;
                    if (!exportStentStl(id == ExportStent) && m_exportAttempted != 0)
                      showExportFailure(id == ExportStent);
                    return Ending::Finish;
                  }});
  }
}

void Exports::showExportFailure(bool stent) const {
  // One warning, which names the file that failed and why before it offers the likely cause.
  const QString guess =
      stent ? exportText(
                  "There was an error exporting the stent. Is the export file still open "
                  "in another application?")
            : exportText(
                  "There was an error exporting. Is the export file still open in another "
                  "application?");
  const QString text = m_exportFailure.isEmpty() ? guess : m_exportFailure + "\n\n" + guess;
  m_doc.prompts().show({.text = text, .icon = QMessageBox::Warning, .modal = false});
}

QString Exports::sharedTeethOfVersion() const {
  const CaseSession& session = m_doc.session();
  return describeImplantsSharingTeeth(session.model(),
                                      session.caseInt("DentalNotationScheme") == 2);
}

bool Exports::mayLeaveForProduction() {
  // What could not be read would be missing from the plans and files, and the marks of the export
  // could not be saved.
  if (m_doc.storage().refuseIfDamaged(exportText("Export"))) return false;
  if (!isKit95NotMixed(m_doc.session().model())) {
    showKitMixMessage(m_doc.prompts());
    return false;
  }
  const QString shared = sharedTeethOfVersion();
  if (shared.isEmpty()) return true;
  m_doc.prompts().show({.text = sharedTeethText(shared),
                        .title = exportText("Implants at one tooth"),
                        .icon = QMessageBox::Warning});
  return false;
}

std::optional<QString> Exports::productionRefusalUnasked() const {
  QString why;
  if (!isKit95NotMixed(m_doc.session().model())) {
    why = kitMixText();
  } else if (const QString shared = sharedTeethOfVersion(); !shared.isEmpty()) {
    why = sharedTeethText(shared);
  } else {
    return std::nullopt;
  }
  return why + "\n\n" + exportText("Nothing was written.");
}

// A case id "10805" once diverted both exports to another one; since local cases are numbered
// too, any case could meet it, so every case takes the same road.
bool Exports::exportStentStl(bool stent) {
  // An attempt is this export's: one that stops before a file is chosen blames no open file.
  m_exportAttempted = 0;
  m_exportFailure.clear();
  return stent ? exportTemplate() : exportPlanning();
}

std::optional<TemplateFiles> Exports::collectTemplateFiles() const {
  oxaDocument& model = m_doc.session().model();
  std::vector<oxaPolyData*> stents = model.findObjectsByName(QStringLiteral("Stent"));
  // The other jaw's template is that jaw's to export: it leaves no doubt which one this is.
  const QString otherJaws =
      getStentObjectName(m_doc.session().currentJaw() == kLowerJaw ? kUpperJaw : kLowerJaw);
  std::erase_if(
      stents, [&](const oxaPolyData* stent) { return getObjectUserDataNameW(stent) == otherJaws; });
  if (stents.size() != 1 || !hasTriangles(stents.front()->getMesh())) return std::nullopt;

  TemplateFiles files;
  files.stent = {stents.front()->getMesh(), getObjectUserDataXform(stents.front())};
  files.stentSource = templateSourceOf(stents.front());
  const CaseSession& session = m_doc.session();
  for (const oxaPolyData* surface : model.getPolyDataList(Scope::CurrentVersion)) {
    if (isReferenceObject(session, surface) || !surface->getMesh()) continue;
    if (isModel(session, surface)) {
      files.modelPlacement = getObjectUserDataXform(surface);
      files.modelScan = PlacedSurface{surface->getMesh(), *files.modelPlacement};
    }
  }
  // The guide was written with the model's inverse alone, as if it stood where the scan does.
  // The jaw's own: the other jaw's is printed with the other template.
  for (oxaPolyData* surface : findReductionGuides(model, session.currentJaw() != kLowerJaw)) {
    if (hasTriangles(surface->getMesh())) {
      files.radiologicalGuide = PlacedSurface{surface->getMesh(), getObjectUserDataXform(surface)};
      break;
    }
  }
  return files;
}

std::optional<QString> Exports::templateFileFault() const {
  const std::optional<TemplateFiles> files = collectTemplateFiles();
  if (!files) return std::nullopt;
  return ::templateFileFault(*files);
}

std::optional<QString> Exports::untriedTemplateFileFault() const {
  std::optional<QString> fault = templateFileFault();
  static const QRegularExpression kNothingWritten(QStringLiteral(R"(\s*Nothing was written\.)"));
  if (fault) fault = fault->remove(kNothingWritten).trimmed();
  return fault;
}

bool Exports::exportTemplate() {
  if (!m_doc.account().templateExportEnabled()) return false;
  const std::optional<TemplateFiles> files = collectTemplateFiles();
  if (!files) return false;
  settleKitSleeveLengths();
  if (!confirmTemplateFitsPlanning()) {
    m_exportAttempted = 0;
    return false;
  }

  WindowSettings& settings = m_doc.window().settings();
  const QString proposal =
      settings.cadExportProposal(fileNamePart(m_doc.session().getCaseID()) + jawOfProposedFile() +
                                 QStringLiteral("-Stent.stl"));
  const QString path = m_doc.prompts().chooseFile(
      {.kind = FileRequest::SaveFile,
       .title = QCoreApplication::translate("Export", "Save stent as stl triangle data"),
       .start = proposal,
       .filter = QCoreApplication::translate("Export", "Mesh Files (*.stl)"),
       .parent = m_doc.window().widget()});
  m_exportAttempted = path.isEmpty() ? 0 : 1;
  if (path.isEmpty() || !registerExport(0, false, true, 0)) return false;

  const WrittenFiles written = writeTemplateFiles(*files, path);
  if (written.refused) {
    // A template that is no solid is told why: no open file is to blame.
    m_doc.prompts().show({.text = written.error,
                          .title = exportText("Template Export"),
                          .icon = QMessageBox::Warning});
    m_exportAttempted = 0;
    return false;
  }
  if (!written.ok()) {
    m_exportFailure = written.error;
    return false;
  }
  QStringList warnings;
  // With a template on each jaw, a file beside it under the case's one name is the user's and is
  // kept, but named: either jaw's could be taken for it at the printer.
  if (!jawOfProposedFile().isEmpty()) {
    const QFileInfo earlier(QFileInfo(path).absolutePath() + '/' +
                            fileNamePart(m_doc.session().getCaseID()) +
                            QStringLiteral("-Stent.stl"));
    if (earlier.exists() && earlier != QFileInfo(path))
      warnings << earlierTemplateWarning(earlier.filePath());
  }
  if (!warnings.isEmpty()) {
    m_doc.prompts().show({.text = warnings.join(QStringLiteral("\n\n")),
                          .title = exportText("Template Export"),
                          .icon = QMessageBox::Warning});
  }
  // Only what was written is marked, so that a failed export leaves the version open. The files
  // are written: a save of the marks that fails tells its own reason, and no file is to blame.
  settings.cadExportDir = QFileInfo(path).absolutePath();
  incrementStentExportCount();
  m_exportAttempted = 0;
  return markStentExported(true);
}

// With a template on each jaw, one name for both would propose to print one jaw's template over
// the other's file: each jaw's is proposed under its jaw's name, as the batch export names it.
QString Exports::jawOfProposedFile() const {
  const oxaDocument& model = m_doc.session().model();
  if (!model.findObjectByName(QLatin1String(kStentNames.lower)) ||
      !model.findObjectByName(QLatin1String(kStentNames.upper)))
    return {};
  return m_doc.session().currentJaw() == kLowerJaw ? QStringLiteral("-LJ") : QStringLiteral("-UJ");
}

Exports::TemplateDoubts Exports::templateDoubts(bool withScan) const {
  TemplateDoubts doubts;
  doubts.changes = templateDesign().changesSinceComputation();
  doubts.leftOut = sleevesLeftOutTexts();
  if (withScan) doubts.unmatched = m_doc.alignment().unmatchedModelTexts();
  if (withScan || collectTemplateFiles()) doubts.boreless = borelessTemplateTexts();
  return doubts;
}

bool Exports::TemplateDoubts::empty() const {
  return changes.isEmpty() && leftOut.isEmpty() && unmatched.isEmpty() && boreless.isEmpty();
}

QString Exports::TemplateDoubts::text() const {
  QString text;
  if (!changes.isEmpty()) {
    text = exportText(
               "The template was calculated before these changes to the planning and does not "
               "show them:") +
           "\n- " + changes.join("\n- ") + "\n\n";
  }
  for (const QStringList* texts : {&boreless, &leftOut, &unmatched}) {
    if (!texts->isEmpty()) text += texts->join('\n') + "\n\n";
  }
  return text;
}

std::optional<QString> Exports::templateRefusalUnasked(bool withScan) const {
  const TemplateDoubts doubts = templateDoubts(withScan);
  if (doubts.empty()) return std::nullopt;
  QString text = doubts.text();
  if (!doubts.changes.isEmpty())
    text +=
        exportText("Calculate the template again in the Template step before it is made.") + ' ';
  return text + exportText(
                    "Nothing was written: without a question answered, a template is written only "
                    "where it fits its planning. The export in the window asks whether to write it "
                    "all the same.");
}

bool Exports::confirmTemplateFitsPlanning(bool withScan) {
  const TemplateDoubts doubts = templateDoubts(withScan);
  if (doubts.empty()) return true;
  QString text = doubts.text();
  if (!doubts.changes.isEmpty()) {
    text += exportText(
        "Calculate the template again in the Template step before it is made. Export the earlier "
        "template anyway?");
  } else if (doubts.unmatched.isEmpty() && doubts.boreless.isEmpty()) {
    text += exportText("Export the template without these sleeves anyway?");
  } else {
    text += exportText("Export the template anyway?");
  }
  const PromptAnswer answer = m_doc.prompts().show({.text = text,
                                                    .title = exportText("Template Export"),
                                                    .icon = QMessageBox::Warning,
                                                    .buttons = QMessageBox::Yes | QMessageBox::No,
                                                    .defaultButton = QMessageBox::No});
  return answer.button == QMessageBox::Yes;
}

bool Exports::confirmModelMatched() {
  const QStringList unmatched = m_doc.alignment().unmatchedModelTexts();
  if (unmatched.isEmpty()) return true;
  const PromptAnswer answer = m_doc.prompts().show(
      {.text = unmatched.join('\n') + "\n\n" + exportText("Export the planning anyway?"),
       .title = exportText("Planning Export"),
       .icon = QMessageBox::Warning,
       .buttons = QMessageBox::Yes | QMessageBox::No,
       .defaultButton = QMessageBox::No});
  return answer.button == QMessageBox::Yes;
}

// The STL, the CAD data, the template's sleeves and every printed plan carry one sleeve length,
// and the version is locked and saved with it.
void Exports::settleKitSleeveLengths() {
  CaseSession& session = m_doc.session();
  if (enforceKitSleeveLengths(getImplants(session.model(), Scope::CurrentVersion),
                              &m_doc.prompts()) > 0) {
    session.SetModifiedFlag(true);
  }
}

QStringList Exports::sleevesLeftOutTexts() const {
  const std::vector<int> teeth = templateDesign().sleevesLeftOut();
  if (teeth.empty()) return {};
  const CaseSession& session = m_doc.session();
  const bool universal = session.caseInt("DentalNotationScheme") == 2;
  QStringList texts;
  for (const oxaImplant* implant : getImplants(session.model(), Scope::CurrentVersion)) {
    if (std::ranges::find(teeth, implant->getFdiNumber()) == teeth.end()) continue;
    texts << sleeveLeftOutText(universal ? implant->getUniversalToothNumber()
                                         : implant->getFdiNumber());
  }
  return texts;
}

QStringList Exports::borelessTemplateTexts() const {
  if (!getImplants(m_doc.session().model(), Scope::CurrentVersion).empty()) return {};
  return {exportText(
      "This version has no implants: its template has no bore to guide a drill, and a template "
      "printed from it guides nothing.")};
}

QStringList Exports::staleTemplateTexts() const {
  const QStringList changes = templateDesign().changesSinceComputation();
  if (changes.isEmpty()) return {};
  return {exportText("The template was calculated before these changes to the planning and does "
                     "not show them; calculate it again before it is made:") +
          " " + changes.join(' ')};
}

bool Exports::exportPlanning() {
  // The planning's files hold the template too, beside the implants as they are now: the kits'
  // lengths come first, so that a template computed with another length is found out.
  settleKitSleeveLengths();
  // The planning's scan is asked about as the planning's: without the template, the lab builds one
  // on the scan as the planning places it.
  if ((m_doc.account().templateExportEnabled() && !confirmTemplateFitsPlanning(false)) ||
      !confirmModelMatched()) {
    m_exportAttempted = 0;
    return false;
  }
  WindowSettings& settings = m_doc.window().settings();
  const QString chosen = m_doc.prompts().chooseFile(
      {.kind = FileRequest::Folder,
       .title = exportText("Save planning as stl and Rhino (3dm) data into directory"),
       .start = settings.cadExportDir,
       .parent = m_doc.window().widget()});
  m_exportAttempted = chosen.isEmpty() ? 0 : 1;
  if (chosen.isEmpty()) return true;
  settings.cadExportDir = chosen;

  CaseSession& session = m_doc.session();
  const QString caseId = fileNamePart(session.getCaseID());
  const QString folder =
      chosen + QStringLiteral("/Export-") + caseId + '-' +
      QLocale().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MMM-dd(hh-mm-ss)"));
  const QString name =
      caseId + QStringLiteral("-#V") + QString::number(session.getActiveVersionIndex());
  if (!registerExport(0, true, false, 0)) return false;

  bool dicomCoordinates = false;
  if (m_doc.account().getSetting(QStringLiteral("askDicomExportCoordinates")) == "1") {
    dicomCoordinates =
        m_doc.prompts().ask(exportText("Export in DICOM Coordinates ?"),
                            exportText("DICOM coordinate system")) == QMessageBox::Yes;
  }
  // The planning stands on the mirrored slices; the series' coordinates would put it on the
  // other side of the patient.
  if (const oxaVolumeData* volume = getVolumeData(session.model());
      dicomCoordinates && volume && volume->isMirroredAlongZ()) {
    m_doc.prompts().show(
        {.text = exportText("The CT of this case is mirrored: its slices lie in the reverse of "
                            "the series' order, so the planning would lie on the other side of "
                            "the patient in the DICOM coordinates of the series. Nothing was "
                            "exported; without DICOM coordinates it can be."),
         .title = exportText("DICOM coordinate system"),
         .icon = QMessageBox::Warning});
    m_exportAttempted = 0;
    return false;
  }
  const CWaitCursor waiting;

  const QString stlPath = folder + '/' + name + QStringLiteral("-all.stl");
  // The CAD file's template and guide are judged before anything is written: where its frame
  // differs from the STL files', it may refuse what they hold, and a refusal then leaves no files.
  PlanningCadInput input = planningCadInput(dicomCoordinates);
  ONX_Model cad = buildPlanningCadModel(session.model(), input);
  if (!input.templateFault.isEmpty()) {
    m_doc.prompts().show({.text = input.templateFault,
                          .title = exportText("Planning Export"),
                          .icon = QMessageBox::Warning});
    m_exportAttempted = 0;  // told: no open file is to blame
    return false;
  }
  ON_Xform frame;
  QString error;
  if (!writePlanningStl(stlPath, name, true, dicomCoordinates, frame, error)) {
    m_exportFailure = error;
    return false;
  }
  const QString cadPath = cadPathOf(stlPath);
  if (!writePlanningCadModel(cad, cadPath, &error)) {
    m_exportFailure =
        exportText(
            "The planning's STL files were written to %1, but its CAD file %2 could not be "
            "written: %3")
            .arg(QDir::toNativeSeparators(folder), QFileInfo(cadPath).fileName(), error);
    return false;
  }
  incrementPlanCount();
  incrementExportCount();
  // Written: a save of the marks that fails tells its own reason.
  m_exportAttempted = 0;
  return markPlanningExported() && saveMarksOfLockedVersion();
}

bool Exports::scheduleReportExport() {
  m_doc.stepBar().setStepButtonEnabled(Export, false);
  m_reportButtonPause.start();
  m_exportAttempted = 1;
  if (m_doc.account().edition.isFaltrumEdition()) {
    return exportFqPlan(true);
  }
  return exportSurgicalPlan();
}
