/*
 * Builds the drilling plan of a six-legged device as an HTML page and has it converted to a PDF in
 * the case's folder. The case is first gathered into one plan, from which positions, selection
 * grid, template check and pictures are all derived. Pins and sleeves are matched by their order,
 * so each step must walk the plan's lists in the same order and skip the same implants. The export
 * runs in two passes: called without configurations it computes them all and lets the user choose,
 * then calls itself with the choice to write the page.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <map>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "catalogue/pol_meshes.h"
#include "dialogs/export/select_printout_dialog.h"
#include "export/report/pdf_printer.h"
#include "export/report/x1_drilling_plan.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/account_settings.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/display/display_state.h"
#include "planning/export/exported_template.h"
#include "planning/export/exports.h"
#include "planning/export/surgical_plan.h"
#include "planning/export/x1_plan_case.h"
#include "planning/implants/implant_bone.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "support/dental/surgical_kits.h"
#include "support/files/files.h"
#include "support/files/platform.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "views/capture.h"

namespace {

constexpr int kScreenshotWidth = 650;
// The edition code for which the selection dialog is built with its flag set.
constexpr int kEditionWithOneConfiguration = 2;

QString message(const char* text) { return QCoreApplication::translate("Message", text); }
QString exportText(const char* text) { return QCoreApplication::translate("Export", text); }

// Hands over the 4 x 4 matrix as 16 consecutive doubles, row after row, starting at its first
// element.
C3DTransformation placementOf(const ON_Object* object) {
  const ON_Xform xform = getObjectUserDataXform(object);
  return C3DTransformation(&xform.m_xform[0][0]);
}

// Where the implant's sleeve stands: its placement moved along its own axis.
C3DTransformation sleevePlacement(const oxaImplant& implant) {
  // The shift comes first, in the implant's own frame, and the implant's placement is applied
  // after it. With a distance of 9 the sleeve's origin is (0, 0, 9) there before it is turned and
  // moved with the implant. In the other order the shift would run along the world's z axis.
  C3DTransformation placement(Matrix3(), Vector(0, 0, implant.getDistSleeve()), {});
  placement.combineWith(placementOf(&implant.mesh));
  return placement;
}

struct KitText {
  int kit;
  const char* text;
};
// Fixed texts by kit number. Several numbers may share one text, as 1 and 21 do; a number missing
// here gives an empty text.
constexpr KitText kKitTexts[] = {{1, "TRAVEX 23mm Drill Length System"},
                                 {21, "TRAVEX 23mm Drill Length System"},
                                 {2, "2VELSA Surgical Kit"},
                                 {3, "Astra Surgical Kit"},
                                 {4, "Strauman Surgical Kit"},
                                 {6, "VORTAL Guide Kit (Pre2014April)"},
                                 {20, "TRAVEX New"},
                                 {44, "VORTAL pilot sleeve (L=4mm,D=2.5mm)"},
                                 {51, "VORTAL Guide Kit"},
                                 {52, "VORTAL pilot sleeve (L=4mm,D=2.7mm)"},
                                 {64, "DENTSPLY Osseospeed EV Kit"},
                                 {79, "steco sleeves for DENTSPLY Osseospeed EV Kit"}};

// The two kits tested first take their text from the kit names or the translations and never reach
// the table.
QString kitTextOf(int kit) {
  if (kit == oxaSurgicalKit::Straumann_Kit_2_8)
    return getSurgicalKitName(ImplantEnvironment::current().kitNames(), kit);
  if (kit == oxaSurgicalKit::Vortal_Sleeve_NoKit) {
    return QCoreApplication::translate(
        "htmlExport-vortal",
        "VORTAL sleeve set to varying height; please check height/length of drill!");
  }
  for (const KitText& entry : kKitTexts)
    if (entry.kit == kit) return QString::fromLatin1(entry.text);
  return {};
}

// Reads the bytes as UTF-8, up to the first null character.
QString decoded(const std::string& text) { return QString::fromUtf8(text.c_str()); }

}  // namespace

// Reads the case once, so that the later steps work on one state of it. The result keeps pointers
// to the case's pins and implants, which must therefore outlive it.
X1PlanCase gatherX1PlanCase(CTarveluneDoc& doc) {
  const CaseSession& session = doc.session();
  X1PlanCase plan;
  plan.lowerJaw = session.isLowerJaw();
  plan.universalNumbers = session.caseInt("DentalNotationScheme") == 2;
  std::vector<oxaPolyData*> references;
  doc.objects().getReferenceObjects(references);
  for (oxaPolyData* pin : references) {
    // A negative reference number becomes 0, the value that stands for a pin without a number.
    const int number = std::max(getReferenceNumber(pin), 0);
    plan.pins.push_back({pin, nullptr, number, true, false, placementOf(pin), {}});
  }
  // Contacts and bone findings are determined once and used twice: unfiltered for the plan's
  // warnings, and by id for each implant's own.
  const std::vector<NerveCanals::Contact> contacts = doc.nerves().contactsNow();
  const std::vector<ImplantOutsideBone> outsideBone = implantsOutsideBone(doc);
  plan.warnings = doc.exports().staleTemplateTexts() + doc.alignment().unmatchedModelTextsOfPlan() +
                  NerveCanals::contactTexts(contacts) + doc.nerves().uncertainCanalTexts() +
                  outsideBoneTexts(outsideBone);
  // These are FDI numbers whatever notation the case uses, so the search below compares them with
  // getFdiNumber() and not with the displayed number. In universal notation FDI 11 is shown as 8,
  // and a search for 8 would miss it.
  const std::vector<int> leftOut = doc.exports().templateDesign().sleevesLeftOut();
  for (oxaImplant* implant : doc.objects().getImplantList()) {
    // FDI quadrants 1 and 2 are the upper jaw. The implant is of the current jaw when upper and
    // lowerJaw differ: a lower implant in a lower jaw plan gives false != true, hence true; an
    // upper one gives true != true, hence false.
    const bool upper = implant->quadrant == 1 || implant->quadrant == 2;
    const int number =
        plan.universalNumbers ? implant->getUniversalToothNumber() : implant->getFdiNumber();
    const ON_UUID id = implant->ModelObjectId();
    X1PlanObject object{
        nullptr,
        implant,
        number,
        upper != plan.lowerJaw,
        false,
        sleevePlacement(*implant),
        NerveCanals::contactTexts(contacts, &id) + outsideBoneTexts(outsideBone, &id)};
    // The template is the current jaw's: the device sets no sleeve that it does not hold.
    object.sleeveLeftOut =
        object.currentJaw && std::ranges::find(leftOut, implant->getFdiNumber()) != leftOut.end();
    // The warning names the tooth in the case's notation, as the rest of the plan does.
    if (object.sleeveLeftOut) plan.warnings << sleeveLeftOutText(number);
    plan.implants.push_back(std::move(object));
  }
  // Without a brick for the current jaw the placement stays as default-constructed.
  if (const oxaPolyData* brick = doc.objects().getLegoBrick(session.currentJaw()))
    plan.brick = placementOf(brick);
  // The front is derived from the spline's two end tangents, so it is meaningful only when
  // hasSpline is set; the export stops where it is not.
  if (const auto spline = doc.anatomy().getBiteSplineCurve(false)) {
    const Vector start = spline->getStartTangent(), end = spline->getEndTangent();
    plan.front =
        frontDirectionOfSpline(Vec3d(start[0], start[1], start[2]), Vec3d(end[0], end[1], end[2]));
    plan.hasSpline = true;
  }
  return plan;
}

// Positions pins and sleeves for each requested configuration. The rows come out in the plan's
// order, on which the grid relies.
std::vector<X1ConfigurationPages> computeX1Configurations(const X1PlanCase& plan,
                                                          const std::set<int>& numbers) {
  std::vector<PositionedObject> pins, sleeves;
  for (const X1PlanObject& pin : plan.pins) pins.push_back({pin.placement, pin.number});
  // Implants of the other jaw and those whose sleeve was left out are skipped, so this list can be
  // shorter than plan.implants.
  for (const X1PlanObject& implant : plan.implants)
    if (positionsSleeve(implant)) sleeves.push_back({implant.placement, implant.number});

  std::vector<X1ConfigurationPages> configurations;
  // Judged by sleeves, not implants: a plan without pins whose implants all lack a sleeve to
  // position gives no pages either.
  if (pins.empty() && sleeves.empty()) return configurations;
  for (const int number : numbers) {
    // A number outside the table is passed over before it can be used as an index.
    if (number < 0 || number >= static_cast<int>(kPlasterConfigurations.size())) continue;
    const ConfigurationPositions positions = positionConfiguration(
        kPlasterConfigurations[number], plan.brick, plan.front, pins, sleeves);
    X1ConfigurationPages pages;
    pages.number = number;
    pages.settings = kPlasterConfigurations[number];
    pages.frontLegs = QString::fromLatin1(legNameForDirection(positions.front));
    for (std::size_t k = 0; k < plan.pins.size(); ++k) {
      X1PlanRow row;
      row.number = plan.pins[k].number;
      row.position = positions.pins[k];
      // The file name must match the one takeX1Pictures saves under, or the page will not find its
      // picture.
      row.screenshot = QStringLiteral("safetypin%1.png").arg(row.number);
      pages.pins.push_back(row);
    }
    // Counts positioned sleeves, not implants. With three implants of which the second is skipped,
    // the third reads positions.sleeves[1].
    std::size_t next = 0;
    for (const X1PlanObject& object : plan.implants) {
      if (!positionsSleeve(object)) continue;
      const oxaImplant& implant = *object.implant;
      X1PlanRow row;
      row.sleeve = true;
      row.number = object.number;
      row.position = positions.sleeves[next++];
      row.screenshot = QStringLiteral("pipl%1.png").arg(row.number);
      row.sleeveLength = implant.getLengthSleeve();
      // The implant stores a radius and a wall thickness, the page shows diameters. A radius of
      // 2.5 and a wall of 0.5 give 5 inside and 2 * 0.5 + 5 = 6 outside, so the inner diameter has
      // to be set first.
      row.innerDiameter = 2 * implant.getInnerRadiusSleeve();
      row.outerDiameter = 2 * implant.getThicknessSleeve() + row.innerDiameter;
      row.company = decoded(implant.getCompany());
      row.series = decoded(implant.getSeries());
      row.kitText = kitTextOf(implant.getSurgicalKitEnum());
      row.warnings = object.warnings;
      pages.sleeves.push_back(row);
    }
    configurations.push_back(std::move(pages));
  }
  return configurations;
}

// The configurations must come from this same plan: cells are filled by order alone, without
// comparing numbers.
PrintoutGrid x1PrintoutGrid(const X1PlanCase& plan,
                            const std::vector<X1ConfigurationPages>& configurations) {
  PrintoutGrid grid;
  for (const X1PlanObject& pin : plan.pins) grid.columns.push_back({false, pin.number, false});
  // Every implant gets a column, even one without a sleeve to position, so that the user sees why
  // it has no status.
  for (const X1PlanObject& implant : plan.implants)
    grid.columns.push_back({true, implant.number, !implant.currentJaw, implant.sleeveLeftOut});
  // Points into the caller's vector, which stays unchanged while the grid is built.
  std::map<int, const X1ConfigurationPages*> byNumber;
  for (const X1ConfigurationPages& pages : configurations) byNumber[pages.number] = &pages;
  for (int row = 0; row < static_cast<int>(kPlasterConfigurations.size()); ++row) {
    // Starts as all dashes, so a configuration that was not computed keeps a complete row of them.
    std::vector<QString> cells(grid.columns.size(), QStringLiteral("-"));
    if (const auto found = byNumber.find(row); found != byNumber.end()) {
      const X1ConfigurationPages& pages = *found->second;
      std::size_t column = 0;
      for (const X1PlanRow& pin : pages.pins) cells[column++] = statusText(pin.position.status);
      std::size_t sleeve = 0;
      for (const X1PlanObject& implant : plan.implants) {
        // The column advances for each implant, the sleeve index only for positioned ones. With
        // two pins and three implants, the second left out, columns 2 and 4 take sleeves[0] and
        // sleeves[1], and column 3 keeps its dash.
        if (positionsSleeve(implant))
          cells[column] = statusText(pages.sleeves[sleeve++].position.status);
        ++column;
      }
    }
    grid.cells.push_back(std::move(cells));
  }
  return grid;
}

namespace {

// Empty once the window's picture is saved; otherwise which one could not be, where, and why.
QString saveWindowPicture(CTarveluneDoc& doc, const QString& picture, int number,
                          const QString& path) {
  QString error;
  if (savePicture(doc.application().grabMainWindowImage(kScreenshotWidth, false), path, 0,
                  &error)) {
    return {};
  }
  // The number fills %1 first; path and error then fill %2 and %3 in one call, so a percent sign
  // followed by a digit in the path is not taken for a placeholder.
  return picture.arg(number).arg(QDir::toNativeSeparators(path), error);
}

// The screenshots of every pin and sleeve, each with its object active, in `folder`. Empty when
// all were saved; otherwise the first that could not be, where, and why.
QString takeX1Pictures(CTarveluneDoc& doc, const X1PlanCase& plan, const QString& folder) {
  // Held until the function returns, so it spans all the pictures.
  const PrintedSideLetters letters(doc);
  DisplayState& display = doc.display();
  // Remembered because the markers are switched on for the pin pictures, whatever the user had
  // set.
  const bool markersShown = doc.session().options().m_bShowRefMarker;
  display.setShowRefMarkers(true);
  QString failure;
  for (const X1PlanObject& pin : plan.pins) {
    // Leaves the loop rather than the function, so that the marker setting is still restored
    // below.
    if (!failure.isEmpty()) break;
    if (!doc.selection().activateObject(pin.pin, true, true))
      logfile::diagnostics() << "could not activate ppd!\n";
    // File names are appended directly, so the folder must end with a separator.
    failure =
        saveWindowPicture(doc,
                          exportText("The picture of the views at safety pin %1 could not be "
                                     "saved as %2: %3"),
                          pin.number, folder + QStringLiteral("safetypin%1.png").arg(pin.number));
  }
  // Restored before the implants' turn: their pictures show the markers as the user had them.
  display.setShowRefMarkers(markersShown);
  for (const X1PlanObject& implant : plan.implants) {
    if (!failure.isEmpty()) break;
    if (!positionsSleeve(implant)) continue;
    if (!doc.selection().activateImplant(implant.implant, true, true))
      logfile::diagnostics() << "could not activate implant!\n";
    failure = saveWindowPicture(
        doc, exportText("The picture of the views at implant %1 could not be saved as %2: %3"),
        implant.number, folder + QStringLiteral("pipl%1.png").arg(implant.number));
  }
  return failure;
}

// Checks the template once and gives every configuration the same result, since the check depends
// on brick, jaw and sleeves but not on the configuration.
void addTemplateChecks(const X1PlanCase& plan, std::vector<X1ConfigurationPages>& configurations) {
  std::vector<CheckedSleeve> sleeves;
  std::vector<int> numbers;
  for (const X1PlanObject& object : plan.implants) {
    if (!positionsSleeve(object)) continue;
    const oxaImplant& implant = *object.implant;
    // Takes the implant's own placement, not the sleeve's stored in the plan, because the distance
    // to the sleeve is passed separately beside it.
    sleeves.push_back({object.number, placementOf(&implant.mesh), implant.getDistSleeve(),
                       implant.getLengthSleeve(), implant.getLength(), implant.getDiameter()});
    // Filled in step with the sleeves, so that entry k of both lists is the same implant.
    numbers.push_back(object.number);
  }
  // A holder that cannot be loaded is logged and does not end the export; the check is then called
  // with a null pointer.
  const std::unique_ptr<CFlatMesh> holder = loadPolMeshFromResource("Q2Holder");
  if (!holder) logfile::diagnostics() << "could not load holder from resource\n";
  const TemplateCheck check = checkTemplate(plan.brick, plan.lowerJaw, sleeves, holder.get());
  for (X1ConfigurationPages& pages : configurations) {
    pages.check = check;
    pages.checkedToothNumbers = numbers;
  }
}

}  // namespace

bool Exports::exportX1DrillingPlan(const std::set<int>& configurations) {
  // An empty set asks for the selection pass, not for a plan without configurations.
  const bool selection = configurations.empty();
  CaseSession& session = m_doc.session();
  const int jaw = session.currentJaw();
  UserPrompts& prompts = m_doc.prompts();
  const QString title = QCoreApplication::translate("x1HTMLTitle", "Drilling Plan");

  // Everything that can stop the plan is checked before anything is written or marked.
  const QString geometryFile = m_doc.storage().getGeometryFilePath();
  // Of use only once the path is known not to be empty, which is tested next.
  const QString caseFolder = QFileInfo(geometryFile).absolutePath();
  if (geometryFile.isEmpty()) {
    prompts.critical(exportText("The drilling plan cannot be printed before the case is saved."),
                     title);
    return false;
  }
  if (!QFileInfo(caseFolder).isWritable()) {
    prompts.critical(exportText("The drilling plan cannot be written into the case's folder %1.")
                         .arg(QDir::toNativeSeparators(caseFolder)),
                     title);
    return false;
  }
  bool brickExists = false;
  // False covers both a missing and an unlocked brick; brickExists tells them apart. An unlocked
  // one needs the user's confirmation and is then locked.
  if (!m_doc.objects().isJawBrickLocked(jaw, &brickExists)) {
    if (!brickExists) {
      prompts.critical(message("Please insert and position the brick"), message("No brick found"));
      return false;
    }
    if (prompts.ask(message("Is brick position ok?"), message("Acknowledge brick position")) !=
        QMessageBox::Yes)
      return false;
    if (!m_doc.objects().setJawBrickLocked(true, jaw))
      prompts.critical(message("Failed to lock jaw reference!"), message("Lock failed"));
  }
  // Gathered after the brick question, so that the plan is built on the position the user has
  // confirmed.
  const X1PlanCase plan = gatherX1PlanCase(m_doc);
  if (!plan.hasSpline) {
    prompts.critical(message("No occlusion spline found"), message("Occlusion spline"));
    return false;
  }

  if (selection) {
    std::set<int> all;
    for (int k = 0; k < static_cast<int>(kPlasterConfigurations.size()); ++k) all.insert(k);
    std::vector<X1ConfigurationPages> computed;
    {
      // The block ends the wait cursor before the selection opens and waits for the user.
      const CWaitCursor wait;
      computed = computeX1Configurations(plan, all);
    }
    const PrintoutGrid grid = x1PrintoutGrid(plan, computed);
    // A chooser that has been set replaces the dialog. Cancelling and choosing nothing both end
    // the export.
    const std::optional<std::set<int>> chosen =
        choosePrintout ? choosePrintout(grid) : askForPrintout(grid);
    if (!chosen || chosen->empty()) return false;
    // The choice is not empty here, so the second call goes on to write and the recursion ends
    // after one step. It runs the checks above again and gathers a new plan.
    return exportX1DrillingPlan(*chosen);
  }

  // The sleeve list and the template check are read off the lengths of the CAD data and the
  // template: the plan holds its implants, not their figures, so these are read after this.
  settleKitSleeveLengths();
  const QString folder = reportFolder();
  QDir().mkpath(folder);
  // The folder is emptied before resources and pictures go in; done later, this would delete them
  // as well.
  deleteFilesMatching(folder, QStringLiteral("*"));
  copyReportResources(folder, false, m_doc.account().edition);

  X1DrillingPlan page;
  {
    const CWaitCursor wait;
    page.configurations = computeX1Configurations(plan, configurations);
    // Needs the pages to exist already, since it only adds its result to them.
    addTemplateChecks(plan, page.configurations);
    if (const QString failure = takeX1Pictures(m_doc, plan, folder); !failure.isEmpty()) {
      prompts.critical(exportText("The drilling plan could not be written."), title, failure);
      return false;
    }
  }
  // One reading of the clock serves the page and the export mark, so the two agree.
  const QDateTime exportTime = QDateTime::currentDateTime();
  page.frame = x1ReportFrame(m_doc, exportTime);
  page.frame.warnings = plan.warnings;

  const QString htmlPath = folder + QStringLiteral("oxaStewartPlan.html");
  QString error;
  // Written last, after the pictures the page refers to. A failure returns before the export is
  // counted or marked.
  if (!replaceFile(htmlPath, QByteArray::fromStdString(writeX1DrillingPlan(page)), &error)) {
    prompts.critical(exportText("The drilling plan could not be written."), title, error);
    return false;
  }

  // Marked only once the plan was written.
  registerExport(0, false, false, 5);
  incrementExportCount();
  markExported(kX1ExportMark, exportTime);
  const QString pdfPath = caseFolder + QStringLiteral("/oxaStewartPlan.pdf");
  m_doc.storage().m_x1PlanFile = pdfPath;
  // True is returned for the written HTML page and says nothing of the PDF, whose outcome reaches
  // reportPrinted through the callback. The callback holds this object, which must still exist
  // when it is called.
  convertHtmlToPdf(htmlPath, pdfPath, false,
                   {.prompts = &prompts,
                    .openFile = planViewer(pdfPath, title),
                    .finished = [this](bool written) { reportPrinted(written); }});
  return true;
}

// No value means the dialog was cancelled; a set, even an empty one, means it was accepted.
std::optional<std::set<int>> Exports::askForPrintout(const PrintoutGrid& grid) {
  DlgSelectPrintout dialog(m_doc.account().edition.code() == kEditionWithOneConfiguration);
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.fillConfigurationTable(grid);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Row numbers serve directly as configuration numbers, because the grid has one row for each
  // configuration in the table's order. A filtered or sorted grid would break this.
  return dialog.selectedRows;
}

// Starts from the surgical plan's frame and replaces only its titles and headings, so a change
// there shows up here too. The export adds the plan's warnings afterwards.
ReportFrame x1ReportFrame(const CTarveluneDoc& doc, const QDateTime& exportTime) {
  ReportFrame frame = surgicalPlanFrame(doc, lockDateText(doc.session(), exportTime));
  frame.pageTitle = QCoreApplication::translate("x1HTMLTitle", "Drilling Plan");
  frame.heading = QCoreApplication::translate("SurgicalHTMLHeader", "DRILLING PLAN");
  frame.firstHeading.clear();
  frame.texts.title = QCoreApplication::translate("SurgicalHTML", "Drilling plan");
  return frame;
}
