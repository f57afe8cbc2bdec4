/*
 * Gathers the current version's implants, with a screenshot and a sketch of each, into a plan,
 * writes that as HTML into a temporary folder and hands it to the PDF conversion, whose result
 * lies beside the case file. The export runs in a fixed order: refuse an unsaved case, register,
 * settle the sleeve lengths, read the lock date, empty the folder, take the pictures, write the
 * HTML, and only then count and mark the export. The frame, folder, picture and printing helpers
 * also serve the Travex plan. Taking pictures changes the active implant and the cameras, so it
 * has to run while KeptViews lives.
 */
#include "planning/export/surgical_plan.h"

#include <vtkCamera.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <array>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/protected_text.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/catalogue.h"
#include "catalogue/makers/navigator_params.h"
#include "comm/shell_interface.h"
#include "export/report/navigator_protocol.h"
#include "export/report/pdf_printer.h"
#include "export/report/surgical_plan.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/implant_lookups.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/export/exports.h"
#include "planning/export/kept_views.h"
#include "planning/implants/implant_bone.h"
#include "planning/selection/selection.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "support/dental/surgical_kits.h"
#include "support/files/files.h"
#include "support/files/platform.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/dates.h"
#include "views/capture.h"
#include "views/implant_view.h"
#include "views/view.h"
#include "views/view_group.h"
#include "volume/volume_data.h"

namespace {

constexpr int kScreenshotWidth = 756;
// The sketch is drawn in a square view of 400 by 400 and its file is asked for at 250, so the two
// can be changed apart.
constexpr int kSketchSize = 400;
constexpr int kSketchFileSize = 250;
constexpr double kZoomPower = 0.6;
/// Beyond either end of the implant, what the slice views show of it.
constexpr double kViewMargin = 7.5;

// Qt finds the translation by context and English text together; changing either shows the English
// text until the translations follow.
QString label(const char* text) { return QCoreApplication::translate("SurgicalHTML", text); }

// The plan goes to the operating room, where the patient is known by name: the name of the CT's
// patient, its parts apart ("Family^Given" reads "Family Given"). The case's public name, which
// is made to hide the patient from those it is shared with, stands in only for a CT without one.
QString printedPatientName(const oxaDocument& model, const oxaVolumeData* volume) {
  // Empty parts leave no gaps: "Family^Given^^" becomes "Family Given" once simplified() has
  // dropped the trailing blanks. A name of nothing but carets ends up empty and so gives way to
  // the alias.
  const QString name =
      volume ? getDicomPatientName(volume).replace('^', ' ').simplified() : QString();
  return name.isEmpty() ? model.getAliasName() : name;
}

// Going through c_str() ends the text at its first zero byte, should the stored string carry one.
QString decoded(const std::string& text) { return QString::fromUtf8(text.c_str()); }

}  // namespace

ReportFrame surgicalPlanFrame(const CTarveluneDoc& doc, const QString& lockedText) {
  const CaseSession& session = doc.session();
  const oxaDocument& model = session.model();
  const AccountSettings& account = doc.account();

  ReportFrame frame;
  frame.pageTitle = QCoreApplication::translate("SurgicalHTMLTitle", "Surgical Plan");
  frame.heading = QCoreApplication::translate("SurgicalHTMLHeader", "SURGICAL PLAN");
  frame.firstHeading = label("Table of all implants");
  frame.edition = account.edition;

  // The volume may be null, for a case without a CT. The name then comes from the case's alias,
  // and the scan date is formatted from an empty text.
  const oxaVolumeData* volume = getVolumeData(model);
  QString patient = printedPatientName(model, volume);
  // Reached only when both the CT's name and the alias are empty.
  if (patient.isEmpty()) patient = QStringLiteral("Unknown Patient Name");
  QString surgeon;
  // Without a shell the name stays empty and the placeholder below is printed.
  if (account.shell) account.shell->getUserName(account.getUserId(), surgeon);
  if (surgeon.isEmpty()) surgeon = QStringLiteral("Unknown Surgeon");
  QString surgery;
  model.getCaseAttribute(surgery, "DateOfSurgery");

  ReportCaseTexts& texts = frame.texts;
  texts.title = label("Surgical plan");
  texts.patient = patient;
  // Case "17" of "Family Given" reads "(17) Family Given".
  frame.patientLine = "(" + session.getCaseID() + ") " + patient;
  texts.caseOwner = surgeon;
  texts.printed = formatDateTime(QDateTime::currentDateTime(), false, false);
  texts.version = QString::number(session.getActiveVersionIndex());
  texts.locked = lockedText;
  texts.birthday = formatReportDate(model.getBirthday());
  texts.scanDate = formatReportDate(volume ? attributeText(volume, "DicomDate") : QString());
  frame.surgeryDate = formatSurgeryDate(surgery);
  // The pointer is tested first because isSampleCatalogue takes a reference. Without a catalogue
  // the plan carries no notice.
  if (const db::IDatabase* catalogue = ImplantEnvironment::current().database();
      catalogue && isSampleCatalogue(*catalogue)) {
    frame.notice = label(
        "Planned with the sample catalogue, which is made up: its implants, sleeves and "
        "drills do not exist. Not for surgery.");
  }
  return frame;
}

namespace {

/// The two views that the pictures zoom onto each implant: the cross-section and the coronal
/// frame, which may show the panorama.
std::array<CTarveluneView*, 2> zoomedViews(const SliceViews& views) {
  // Either entry can be null, so whoever walks the pair has to test it.
  return {views.getSagittalView(), views.getCoronalView()};
}

/// A panorama is drawn in its own unrolled frame, where the patient's coordinates would put the
/// camera beside the image, or beyond its end for the patient's right.
Box3d boundsInView(const CTarveluneView& view, const Box3d& bounds) {
  // Other views share the case's coordinates, so their box passes through unchanged.
  if (!view.isPanorama()) return bounds;
  // Projection can reorder or bend coordinates, so projecting just the minimum and maximum corner
  // would not give the box's extent; all eight corners are projected and enclosed again.
  Box3d unrolled;
  for (const double x : {bounds.min[0], bounds.max[0]}) {
    for (const double y : {bounds.min[1], bounds.max[1]}) {
      for (const double z : {bounds.min[2], bounds.max[2]})
        unrolled.include(view.projectToViewPlane(Point3d(x, y, z)));
    }
  }
  return unrolled;
}

}  // namespace

// Works on the live window: the implant is made active and the cameras are moved first, and the
// grab then takes what the window shows. Nothing is put back here; the caller restores the views.
// The first picture that fails ends the call, so after a failed screenshot no sketch is tried.
QString takePlanPictures(CTarveluneDoc& doc, oxaImplant& implant, const PlanPictures& pictures) {
  if (!doc.selection().activateImplant(&implant, true, false))
    logfile::diagnostics() << "could not activate implant!\n";
  if (doc.session().isLowerJaw()) {
    // One box in the case's coordinates serves both views; boundsInView converts it for a view
    // that shows the panorama.
    const Box3d bounds = implantViewBounds(getObjectUserDataXform(&implant.mesh),
                                           implant.getThickSafetyCylinder(), implant.getLength());
    for (CTarveluneView* view : zoomedViews(doc.sliceViews())) {
      if (view)
        zoomRendererCamera(view->getRenderer(), boundsInView(*view, bounds), true, kZoomPower);
    }
  }
  // The tooth fills %1 first; path and reason then fill %2 and %3 in a single call. Chained calls
  // would search the inserted path again, and a folder named "50%3" would swallow the reason.
  const auto failure = [&pictures](const QString& picture, const QString& path,
                                   const QString& reason) {
    return picture.arg(pictures.tooth).arg(QDir::toNativeSeparators(path), reason);
  };
  // The ordinal names the files, not the tooth, so two implants at the same tooth number keep
  // separate pictures.
  const QString screenshotPath = pictures.folder + screenshotFileName(pictures.ordinal);
  const QString sketchPath = pictures.folder + sketchFileName(pictures.ordinal);
  QString error;
  if (!savePicture(doc.application().grabMainWindowImage(kScreenshotWidth, false), screenshotPath,
                   0, &error)) {
    return failure(
        QCoreApplication::translate("Export",
                                    "The picture of the views at implant %1 could not be saved as "
                                    "%2: %3"),
        screenshotPath, error);
  }

  // The sketch has a view of its own, independent of the slice views' cameras and of the active
  // implant.
  CViewImplant sketch;
  const ON_3dPoint colour = implant.getMeshColor();
  sketch.setImplant(implant.mesh.getMesh(), QColor::fromRgbF(colour.x, colour.y, colour.z),
                    pictures.sketchWidth, pictures.sketchHeight);
  if (!sketch.renderToImage(sketchPath, pictures.sketchFileSize, &error)) {
    return failure(QCoreApplication::translate(
                       "Export", "The sketch of implant %1 could not be saved as %2: %3"),
                   sketchPath, error);
  }
  // An empty text is the sign of success; callers test just for that.
  return {};
}

void keepingViews(CTarveluneDoc& doc, const std::function<void()>& work) {
  // Each picture renders the views: seconds on a slow graphics card, with the window blocked.
  const CWaitCursor busy;
  // Destruction runs in reverse, also when `work` throws: the side letters go off first, then the
  // views are given back, and the busy cursor ends last.
  const KeptViews kept(doc);
  const PrintedSideLetters letters(doc);
  work();
}

// Leaves early, with m_shown still false, when the labels are on already or there are no views.
// The destructor then changes nothing.
PrintedSideLetters::PrintedSideLetters(CTarveluneDoc& doc) : m_doc(doc) {
  const SliceViews& views = doc.sliceViews();
  if (doc.session().options().m_bShowOrientationLabels || !views.hasViews()) return;
  // For the coronal and sagittal views, flipped means turned. For the axial view it is the
  // reverse: flipped gives true != true, so no letters are needed, while unflipped gives false !=
  // true and asks for them. One turned view is enough.
  const ViewGroup& group = views.group();
  // The axial view is seen from the feet unless the user turns it.
  m_shown = std::ranges::any_of(
      std::array{ViewType::Axial, ViewType::Coronal, ViewType::Sagittal},
      [&group](ViewType type) { return group.isViewFlipped(type) != (type == ViewType::Axial); });
  if (m_shown) doc.display().setShowOrientationLabels(true);
}

PrintedSideLetters::~PrintedSideLetters() {
  // Switches off only what the constructor switched on, so labels that the user had chosen stay.
  if (m_shown) m_doc.display().setShowOrientationLabels(false);
}

// Has to run before the first picture is taken, because it deletes whatever the folder holds.
void prepareReportFolder(const QString& folder, Edition edition, bool tandelOnly) {
  QDir().mkpath(folder);
  deleteFilesMatching(folder + "styles", QStringLiteral("*"));
  deleteFilesMatching(folder, QStringLiteral("*"));
  // Copied last, as the deletions above would otherwise take the new files too.
  copyReportResources(folder, tandelOnly, edition);
}

namespace {

// Returns just the names whose copy succeeded, so that the plan lists no scheme picture absent
// from its folder.
QStringList copyDrillSchemePictures(const QString& folder) {
  QStringList copied;
  for (const QString& name : kDrillSchemePictures) {
    if (copyFile(":/images/" + name, folder + name)) copied << name;
  }
  return copied;
}

}  // namespace

Box3d implantViewBounds(const ON_Xform& placement, double safetyRadius, double length) {
  // Measured from the placement's origin both ways: a length of 10 gives 17.5, so the box runs
  // from -17.5 to 17.5 along the axis, whichever side of the origin the implant lies on.
  const double reach = length + kViewMargin;
  Box3d bounds;
  // With a radius of 3, a reach of 17.5 and a tilt of 45 degrees about y, two opposite corners
  // alone could give a height of only about 10.3 either way, where the turned box needs about
  // 14.5.
  for (const double x : {-safetyRadius, safetyRadius}) {
    for (const double y : {-safetyRadius, safetyRadius}) {
      for (const double z : {-reach, reach}) {
        const ON_3dPoint corner = placement * ON_3dPoint(x, y, z);
        bounds.include(Point3d(corner.x, corner.y, corner.z));
      }
    }
  }
  return bounds;
}

// Copies values only and leaves the warnings empty; collectPlan adds them, since they come from
// checks over the whole case. `position` is passed in because the implant can give its number in
// either notation.
SurgicalPlanEntry surgicalPlanEntryOf(const oxaImplant& implant, int ordinal, int position) {
  SurgicalPlanEntry entry;
  entry.ordinal = ordinal;
  entry.position = position;
  entry.pin = implant.isPifFixationPin();
  entry.pinOrMini = implant.isFixationPinOrMini();
  entry.kit = implant.getSurgicalKitEnum();
  entry.tSleeveKit = isTSleeveKit(ImplantEnvironment::current().kitNames(), entry.kit);
  entry.manufacturer = decoded(implant.getCompany());
  entry.series = decoded(implant.getSeries());
  entry.lengthText = decoded(implant.getLengthText());
  entry.diameterText = decoded(implant.getDiameterText());
  entry.orderCode = decoded(implant.getOrderCode());
  entry.surfaceType = decoded(implant.getSurfaceType());
  // Empty parts are dropped: "A;;B" gives two parts, and an implant without an abutment gives an
  // empty list.
  entry.abutmentParts = decoded(implant.getAbutment()).split(';', Qt::SkipEmptyParts);
  implant.appendDrillingPlan(entry.plan);
  entry.sleeveDistance = implant.getDistSleeve();
  entry.sleeveLength = implant.getLengthSleeve();
  entry.commercialDrillLength = implant.getDrillLength();
  entry.activeDrillLength = implant.getPlanDrillLength();
  // The implant stores a radius and the plan prints a diameter: 2.5 becomes 5.
  entry.sleeveOuterDiameter = 2 * implant.getSleeveOuterRadius();
  const ON_3dPoint colour = implant.getMeshColor();
  entry.colour = {colour.x, colour.y, colour.z};
  return entry;
}

// A version that this export locks prints the time of the export; one locked by an earlier
// export keeps the date of its last save before that.
QString lockDateText(const CaseSession& session, const QDateTime& exportTime) {
  const ON_Layer* version = session.model().getCurrentVersionLayer();
  // The last save's date needs both an earlier export and a locked version. A version with the
  // export attribute that is not locked counts like one never exported and prints `exportTime`.
  // This has to be read before markExported changes the version.
  const bool exportedBefore = !version || !attributeText(version, "export").isEmpty();
  // Stays unset, rather than holding an empty text, when the version has no save date, so
  // planDateText can tell the two apart.
  std::optional<QString> lastSave;
  if (const QString stamp = attributeText(version, "lastSaveDate"); !stamp.isEmpty())
    lastSave = stamp;
  return planDateText(lastSave, exportedBefore && session.isVersionLocked(), exportTime);
}

namespace {

// The plan's case, and its implants in tooth order with their pictures taken into `folder`;
// `pictureFailure` says which picture could not be written first, where and why.
SurgicalPlan collectPlan(CTarveluneDoc& doc, const QString& folder, const QString& locked,
                         QString& pictureFailure) {
  const CaseSession& session = doc.session();
  SurgicalPlan plan;
  plan.frame = surgicalPlanFrame(doc, locked);
  // A case without the setting compares unequal to 2 and so uses FDI numbers.
  const bool universal = session.caseInt("DentalNotationScheme") == 2;
  int ordinal = 0;
  bool thommen = false;
  pictureFailure.clear();
  // The pictures render the views, with the window blocked.
  const CWaitCursor busy;
  // Has to live through the whole loop, since each pass grabs the window. It ends on return,
  // before the caller's KeptViews gives the views back.
  const PrintedSideLetters letters(doc);
  // The contacts, the implants outside bone and the sleeves left out are worked out once; the
  // first page and the implants' own pages draw on the same results and cannot disagree.
  const std::vector<NerveCanals::Contact> contacts = doc.nerves().contactsNow();
  plan.frame.warnings =
      doc.exports().staleTemplateTexts() + doc.alignment().unmatchedModelTextsOfPlan();
  plan.frame.warnings << NerveCanals::contactTexts(contacts);
  plan.frame.warnings << doc.nerves().uncertainCanalTexts();
  const std::vector<ImplantOutsideBone> outsideBone = implantsOutsideBone(doc);
  plan.frame.warnings << outsideBoneTexts(outsideBone);
  const std::vector<int> sleevesLeftOut = doc.exports().templateDesign().sleevesLeftOut();
  for (oxaImplant* implant : getImplants(session.model(), Scope::CurrentVersion)) {
    const int position = universal ? implant->getUniversalToothNumber() : implant->getFdiNumber();
    // Counted up before use, so the first implant is number 1 in its file names and its entry.
    ++ordinal;
    const QString failure = takePlanPictures(doc, *implant,
                                             {.tooth = position,
                                              .folder = folder,
                                              .ordinal = ordinal,
                                              .sketchWidth = kSketchSize,
                                              .sketchHeight = kSketchSize,
                                              .sketchFileSize = kSketchFileSize});
    // Keeps the first failure but goes on with the loop; the caller drops the whole plan when this
    // is not empty.
    if (pictureFailure.isEmpty()) pictureFailure = failure;
    plan.entries.push_back(surgicalPlanEntryOf(*implant, ordinal, position));
    const ON_UUID id = implant->ModelObjectId();
    // The implant's id narrows the texts to this implant; the call without an id, above, lists
    // them for the first page.
    plan.entries.back().warnings = NerveCanals::contactTexts(contacts, &id);
    plan.entries.back().warnings << outsideBoneTexts(outsideBone, &id);
    addSleeveLeftOut(plan.frame, plan.entries.back().warnings, sleevesLeftOut, *implant, position);
    const int kit = plan.entries.back().kit;
    // Accumulates over the implants: a single one on any of these three kits brings in the scheme
    // pictures, which are copied once after the loop.
    thommen |= kit == oxaSurgicalKit::Thommen_Kit || kit == oxaSurgicalKit::Thommen_Outer ||
               kit == oxaSurgicalKit::Thommen_Inner;
  }
  if (thommen) plan.schemePictures = copyDrillSchemePictures(folder);
  plan.protocol =
      renderBiomet3iProtocol(buildBiomet3iProtocolData(doc), readBiomet3iProtocolTemplate());
  return plan;
}

}  // namespace

nlohmann::json buildBiomet3iProtocolData(const CTarveluneDoc& doc) {
  const CaseSession& session = doc.session();
  std::vector<ProtocolImplant> implants;
  for (const oxaImplant* implant : getImplants(session.model(), Scope::CurrentVersion)) {
    // Implants of every maker go in. The company and order code travel along, so the selection is
    // left to the function that receives the list.
    implants.push_back({.company = implant->getCompany(),
                        .orderCode = implant->getOrderCode(),
                        .diameter = implant->getDiameterText(),
                        .length = implant->getLengthText(),
                        .kit = implant->getSurgicalKitEnum(),
                        .sleeveDistance = implant->getDistSleeve(),
                        .quadrant = implant->quadrant,
                        .position = implant->position,
                        .universalNumber = implant->getUniversalToothNumber()});
  }
  // Without implants the answer is null at once, and the navigator parameters are not loaded.
  if (implants.empty()) return nullptr;
  // Calls the overload that takes plain values, not itself. A case without a notation setting
  // passes 0.
  return buildBiomet3iProtocolData(implants, loadNavigatorParams(),
                                   session.caseInt("DentalNotationScheme").value_or(0));
}

void addSleeveLeftOut(ReportFrame& frame, QStringList& entryWarnings,
                      const std::vector<int>& sleevesLeftOut, const oxaImplant& implant,
                      int position) {
  // The list is searched by FDI number even when the plan prints universal ones: the upper right
  // central incisor is 11 in FDI and 8 in universal notation, so searching for `position` would
  // miss it.
  if (std::ranges::find(sleevesLeftOut, implant.getFdiNumber()) == sleevesLeftOut.end()) return;
  const QString text = sleeveLeftOutText(position);
  frame.warnings << text;
  entryWarnings << text;
}

// The closing slash matters, since file names are appended directly. The folder is the same for
// each plan, so a new plan replaces the pages of the last.
QString reportFolder() { return getTempFolder() + QStringLiteral("/_pdf/"); }

std::function<bool(const QString&)> Exports::planViewer(const QString& pdfPath,
                                                        const QString& title) {
  // Without a program for PDF files nothing would seem to happen; the user learns where the plan
  // is. The page shown in place of a PDF that failed is named as it is.
  return [this, pdfPath, title](const QString& path) {
    // A showReport that is set takes the place of the shell, and its result alone decides whether
    // the message appears.
    if (showReport ? showReport(path) : openFileWithShell(path)) return true;
    // With a path ending in ".pdf" or ".PDF" the message names `pdfPath`; with the HTML page it
    // names that page itself.
    const bool plan = QFileInfo(path).suffix().compare("pdf", Qt::CaseInsensitive) == 0;
    m_doc.prompts().infoSlot(
        QCoreApplication::translate("Export",
                                    "No program to show the file was found. It was written to %1")
            .arg(QDir::toNativeSeparators(plan ? pdfPath : path)),
        title);
    return false;
  };
}

bool Exports::exportSurgicalPlan() {
  const Edition edition = m_doc.account().edition;
  if (edition.isTravexEdition()) return exportTravexSurgicalPlan();
  // The plan is printed beside the case, so a case without a file gets none, and nothing of it
  // is written or marked.
  const QString geometryFile = m_doc.storage().getGeometryFilePath();
  // Checked before registerExport, so a refused case is not registered either.
  if (geometryFile.isEmpty()) {
    m_doc.prompts().critical(
        QCoreApplication::translate("Export",
                                    "The surgical plan cannot be printed before the case is "
                                    "saved."),
        QCoreApplication::translate("Export", "Surgical Plan"));
    m_exportAttempted = 0;
    return false;
  }
  // A declined registration also returns true, so true does not prove that a plan was printed.
  if (!registerExport(0, true, false, 4)) return true;

  // The plan's sleeve and drilling figures are those of the CAD data and the template.
  settleKitSleeveLengths();
  CaseSession& session = m_doc.session();
  // Taken once, so that the lock date on the pages and the mark on the version come from the same
  // moment.
  const QDateTime exportTime = clock();
  const QString locked = lockDateText(session, exportTime);

  const QString folder = reportFolder();
  prepareReportFolder(folder, edition, false);

  QString error;
  SurgicalPlan plan;
  {
    // This block bounds the time the views are changed: they are back before the HTML is written
    // or a message appears.
    const KeptViews kept(m_doc);
    // Called after KeptViews is set up, so the user's own slice mode is what gets restored.
    showSlicesAlongImplants();
    plan = collectPlan(m_doc, folder, locked, error);
  }

  const QString htmlPath = folder + QStringLiteral("SurgicalPlan.html");
  // After a failed picture the HTML is not written at all; either way `error` holds the reason
  // shown to the user.
  if (!error.isEmpty() ||
      !replaceFile(htmlPath, QByteArray::fromStdString(writeSurgicalPlan(plan)), &error)) {
    m_doc.prompts().critical(
        QCoreApplication::translate("Export", "The surgical plan could not be written."),
        QCoreApplication::translate("Export", "Surgical Plan"), error);
    m_exportAttempted = 0;  // told
    return false;
  }

  // What is marked was written: the version carries the date of the plan and is locked.
  incrementExportCount();
  markExported(kSurgicalPlanExportMark, exportTime);

  // The PDF's name is fixed: a case file in "/cases/a" gives "/cases/a/SurgicalPlan.pdf", which
  // later plans from that folder use again.
  printSurgicalPlan(htmlPath,
                    QFileInfo(geometryFile).absolutePath() + QStringLiteral("/SurgicalPlan.pdf"));
  return true;
}

void Exports::showSlicesAlongImplants() {
  // Nothing to do, and no interface update, when the views follow the implant already.
  if (m_doc.session().options().m_nSliceViewMode == kAlongObject) return;
  m_doc.sliceViews().setSliceViewMode(kAlongObject);
  // The mode was set directly and not through its command, so the command's state in the interface
  // is updated separately.
  m_doc.commands().updateUiAfterCommand(oxaGuiCommand::SurfAlongImplant, true);
}

void Exports::printSurgicalPlan(const QString& htmlPath, const QString& pdfPath) {
  // Stored before the conversion starts, so that the path is in place when the finished callback
  // saves the case.
  m_doc.storage().m_surgicalPlanFile = pdfPath;
  // The outcome arrives through `finished`, not through a return value. The case is saved on the
  // server even when no PDF was written, because the version has been marked by then. The
  // callbacks hold `this`, so the Exports object has to outlive the conversion.
  convertHtmlToPdf(
      htmlPath, pdfPath, true,
      {.prompts = &m_doc.prompts(),
       .openFile = planViewer(pdfPath, QCoreApplication::translate("Export", "Surgical Plan")),
       .finished = [this](bool written) {
         m_doc.storage().saveCaseOnServer({}, true);
         reportPrinted(written);
       }});
}
