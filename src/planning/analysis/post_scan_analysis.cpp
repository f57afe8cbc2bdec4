/*
 * Compares where implants ended up with where they were planned, using an optical scan made after
 * the operation. The import stores that scan under a numbered name; the analysis finds it again by
 * this name, turns it into one prepared mesh and fits a scan abutment to it for one implant after
 * another. The results gather in two texts, one for the clipboard and one for the result file, and
 * a failed fit is counted without stopping the rest. Separately, the active implant can be fitted
 * onto the model scan as an undoable move.
 */
#include "planning/analysis/post_scan_analysis.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <iostream>

#include <vtkPolyData.h>

#include "analysis/deviation_text.h"
#include "analysis/post_scan_fit.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "export/report/pdf_printer.h"
#include "implants/implant.h"
#include "kernel/archive/mesh.h"
#include "kernel/archive/model.h"
#include "kernel/base/log.h"
#include "kernel/modelling/scan_body_fit_mesh.h"
#include "planning/analysis/template_check.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/import/importers.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_xform.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"
#include "support/files/temporary_files.h"
#include "support/gui/clipboard.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

// The import builds the scan's name from this prefix, and both the lookup and the replacement of
// old scans search by it, so the three have to share one constant.
constexpr const char* kPostScanPrefix = "PostScanKessat";

std::vector<oxaPolyData*> postScans(const CTarveluneDoc& doc) {
  return doc.session().model().collectNumberedMeshes(kPostScanPrefix, true);
}

// The object's stored transform is applied during the conversion, so the result can be set
// directly against implant placements.
std::unique_ptr<CFlatMesh> worldMeshOf(const oxaPolyData& object) {
  return polyDataToFlatMesh(object.getMesh(), getObjectUserDataXform(&object));
}

// The name is fixed and the file is later opened with Truncate, so a new analysis replaces the
// text of the last one as long as the temporary path stays the same.
QString resultFilePath() { return getTempPath() + "analyse-results.txt"; }

// While logging: the scan and, where the fit held, the abutment as it was fitted, to look at.
void writeInspectionModel(const CFlatMesh& scan, const CFlatMesh* fitted) {
  ONX_Model model;
  model.AddLayer(u"Default");
  // After a failed fit the second pointer is null; it yields no object, and the model then holds
  // the scan alone.
  for (const CFlatMesh* mesh : {&scan, fitted}) {
    if (std::unique_ptr<ON_Mesh> object = mesh ? flatMeshToOnMesh(mesh) : nullptr)
      model.AddObject(std::move(object));
  }
  model.Write(logfile::debugPath("trackInit.3dm"));
}

// The user's answer, or 0 when the question is cancelled or not answered with a number.
int askCylindrical(UserPrompts& prompts) {
  const std::optional<QString> answer =
      prompts.askText({.question = "is the scan-body cylindrical?", .proposal = "0"});
  bool number = false;
  // An answer of " 1 " counts as 1, while "1.5" or "yes" fails the whole-number parse and ends as
  // 0, the same as a cancelled question.
  const int value = answer ? answer->trimmed().toInt(&number) : 0;
  return number ? value : 0;
}

}  // namespace

PostScanAnalysis::PostScanAnalysis(CTarveluneDoc& doc) : m_doc(doc) {
  // The function may also be emptied: the analysis tests it before the call and then leaves the
  // file unopened.
  openResultFile = openFileWithShell;
}

void PostScanAnalysis::inform(const QString& title, const QString& text) {
  m_doc.prompts().show({.text = text, .title = title});
}

void PostScanAnalysis::importPostScan(int maxTriangles) {
  // The old scans go only once a new one has come in: a cancelled import keeps them.
  std::vector<ON_UUID> old;
  // The ids are noted before the import, because the new scan's name matches the same test and
  // would otherwise be deleted along with the old ones.
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion)) {
    if (getObjectUserDataNameW(object).contains(kPostScanPrefix))
      old.push_back(object->ModelObjectId());
  }
  // This is a notice and not a question: the import starts after it, and cancelling there is the
  // way to keep the old scan.
  if (!postScans(m_doc).empty()) {
    inform("Check-Surface-Post-Scan Kessat already included.",
           "The old surface is deleted once the new one has been imported.");
  }
  if (!m_doc.importers().importMeshFile(QString(kPostScanPrefix) + "-1", maxTriangles)) return;
  // Ids are held instead of pointers, so nothing here depends on an object's address while the
  // import and the deletions change the case.
  for (const ON_UUID& id : old) m_doc.executeCommand(eDeleteObject, kCommandOff, id, NoGuiCommand);
}

// Fits the scan abutment that belongs to one implant and derives the implant's realised placement
// from it. False means that the abutment was sought and not found. An implant without a known
// abutment geometry, or whose fit mesh cannot be made, is passed over with true, so it does not
// count as a failure and adds nothing to the texts.
bool PostScanAnalysis::analyzeImplant(const oxaImplant& implant, const CFlatMesh& scan,
                                      QString& clipboard, QString& file) {
  const ON_Xform planned = implant.getPlacement();
  const int tooth = implant.getFdiNumber();
  // The question comes once per implant. Since cancelling gives 0, it does not end the analysis
  // but goes on with the geometry for 0.
  const int cylindrical = askCylindrical(m_doc.prompts());
  const std::optional<ScanAbutmentGeometry> geometry =
      scanAbutmentGeometryOf(implant.getCompany(), implant.getDiameter(), cylindrical);
  if (!geometry) return true;
  const auto fitMesh = makeScanBodyFitMesh(geometry->diameter, geometry->secondDiameter,
                                           geometry->height, geometry->offset, geometry->openEnds);
  if (!fitMesh) return true;
  // The text takes its height from reportedHeight(), whereas the mesh above is built from height,
  // so the two numbers need not agree.
  const QString line = QString("Fitting Scan Abutment with Geometry with D=%1 D1=%2 h=%3\n")
                           .arg(geometry->diameter)
                           .arg(geometry->secondDiameter)
                           .arg(geometry->reportedHeight());
  file += line + "\n";
  clipboard += "\n" + line;
  if (logfile::isLogging()) {
    // The tooth is padded to three digits: 16 gives "pPinKessat-pre-aligned-016.stl". The name
    // fits the buffer, and snprintf would cut it rather than write past the end.
    char name[64];
    std::snprintf(name, sizeof name, "pPinKessat-pre-aligned-%03i.stl", tooth);
    fitMesh->writeBinaryStl(logfile::debugPath(name));
  }

  // The planned placement goes in as the reference for the search, and the callback keeps the
  // interface responsive while this call is busy.
  const std::optional<FoundScanAbutment> found = findScanAbutment(
      scan, planned, *fitMesh, geometry->rotations, std::cout, [] { keepGuiResponsive(250); });
  if (logfile::isLogging()) writeInspectionModel(scan, found ? &found->abutment : nullptr);
  if (!found) {
    std::cout << "Fitting Pin at Position " << tooth << " failed\n";
    clipboard += QString("\nFitting Pin at position: %1 failed.").arg(tooth);
    return false;
  }
  CaseObjects& objects = m_doc.objects();
  // Results come in without widgets and with their position locked, so they stay where the fit put
  // them. If no object could be added, there is nothing to lock.
  const auto insert = [&](const CFlatMesh& mesh, const char* name, const QColor& color) {
    CaseObjects::Insertion how;
    how.createWidgets = false;
    how.color = color;
    if (oxaPolyData* object = objects.addPolyData(meshToPolyData(&mesh), name, how))
      objects.setPositionLocked(object, true);
  };
  // The clean-up in TemplateCheck::removeCheckObjects finds results by the names "CheckPin" and
  // "CheckImplant"; under another name they would stay in the case at the next analysis.
  insert(found->abutment, "CheckPin", QColor(200, 200, 0, 255));

  const JawAnatomy& anatomy = m_doc.anatomy();
  // Adapts the point type of the check to the one that the anatomy takes. The lambda holds a
  // reference, so it must not be kept beyond the life of the document.
  const ArchLookup arch = [&anatomy](const Point3d& at) {
    return anatomy.archFrameAt(ON_3dPoint(at[0], at[1], at[2]));
  };
  const QString header = QString("\nCheck analyse for Implant position: %1").arg(tooth);
  std::cout << header.toStdString() << '\n';
  // Heights are measured along the implant's axis from its origin: a sleeve distance of 4 and a
  // sleeve length of 5 put the centre at 4 + 2.5 = 6.5, and an implant 8 long has its lower point
  // at -8.
  const double sleeveCentre = implant.getDistSleeve() + implant.getLengthSleeve() / 2;
  const std::string text = printPostScanCheck(
      planned, found->realised, {.upper = 0, .lower = -implant.getLength(), .sleeve = sleeveCentre},
      arch, std::cout);
  clipboard += header + "\n" + QString::fromStdString(text);
  file += header + "\n" + QString::fromStdString(text);
  // The implant's own mesh is placed by the realised transform, so it can be seen beside the
  // implant as planned.
  if (const auto body = polyDataToFlatMesh(implant.mesh.getMesh(), found->realised))
    insert(*body, "CheckImplant", {});
  return true;
}

void PostScanAnalysis::analyzePostScan() {
  const CWaitCursor wait;
  const auto scans = postScans(m_doc);
  std::cout << "Analysis performed at: "
            << QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString() << '\n';
  // Old results go before the scans are counted, so a run that stops below does not leave the
  // figures of an earlier scan standing in the view.
  m_doc.templateCheck().removeCheckObjects();
  // Exactly one scan is accepted: with several it would be open which of them the deviations
  // belong to.
  if (scans.size() != 1) {
    inform("Check-Surface incomplete data.",
           "PostScanKessat scan is missing. To insert the scan, from the menu, choose: ZAZ Study "
           "Precision -> Kessat Import post scan.");
    return;
  }
  // The edges and the spatial hash are built once here and then serve all the implants.
  const auto mesh = prepareScanForPinFits(*scans[0]);
  QString clipboard = planningDeviationsHead(m_doc, m_doc.session().model().getAliasName());
  QString file = clipboard + "\n";
  int failures = 0;
  for (const oxaImplant* implant : m_doc.objects().getImplantList()) {
    if (implant && !analyzeImplant(*implant, *mesh, clipboard, file)) ++failures;
  }
  if (!copyTextToClipboard(clipboard, false))
    m_doc.prompts().infoSlot("putting text to clipboard failed.", {}, false);

  const QString path = resultFilePath();
  QFile result(path);
  // write() returns a count of bytes, so it is compared with the UTF-8 size and not with the
  // length of the string: an "ä" is one character but two bytes. A short write therefore counts as
  // not written.
  const bool written = result.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) &&
                       result.write(file.toUtf8()) == file.toUtf8().size();
  result.close();
  if (failures > 0)
    inform("Check-Surface compute implant position failure.",
           "Some implant positions could not be deduced from the optical scan.");
  inform("Numerical Results in Clipboard",
         written ? QString("Note: results of the numerical check (shown in the console) have been "
                           "copied to the clipboard,  and saved to %1.")
                       .arg(QDir::toNativeSeparators(path))
                 : QString("Note: results of the numerical check (shown in the console) have been "
                           "copied to the clipboard; the result file %1 could not be written: %2")
                       .arg(QDir::toNativeSeparators(path), result.errorString()));
  // The file is opened last, after the notices, and not at all when it is incomplete.
  if (written && openResultFile) openResultFile(path);
}

void PostScanAnalysis::fitCylinderOnHits() {
  CaseObjects& objects = m_doc.objects();
  // The model scan has precedence; the wax-up is taken when there is no model scan, not when the
  // fit on the model scan fails.
  const oxaPolyData* target = objects.getModel();
  if (!target) target = objects.getWaxup();
  oxaImplant* implant = m_doc.selection().getActiveImplant();
  const auto model = target ? worldMeshOf(*target) : nullptr;
  if (!implant || !model || model->getNumberOfPolygons() == 0) {
    m_doc.prompts().infoSlot(
        "No implant was fitted: the fit needs an active implant and the model scan, or a wax-up, "
        "to fit it on.");
    return;
  }
  if (logfile::isLogging()) model->writePolFile(logfile::debugPath("kessat-tr-model.pol"));
  const ON_Xform before = implant->getPlacement();
  const std::optional<ON_Xform> after =
      fitImplantOnModel(*model, before, implant->getLength(), implant->getDiameter(), std::cout);
  // The fit works on a converted copy and returns a placement, so up to this point the implant has
  // not been touched.
  if (!after) {
    m_doc.prompts().infoSlot(
        "The implant could not be fitted: its axis does not pass through an implant-shaped part "
        "of the model scan, or the fit did not hold. Nothing was moved.");
    return;
  }
  // Nothing else here moves the implant: the move rests on this command, which holds both
  // placements and refers to the implant by its id.
  m_doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoXForm>(m_doc, implant->mesh.ModelObjectId(), before, *after));
  m_doc.ui().request(Refresh::RenderAll);
}
