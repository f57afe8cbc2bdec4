// The FQ edition's plans from the case: the lab's milling coordinates of the current jaw's
// implants in the frame of that jaw's brick, and the surgeon's plan.

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "export/cad/plan_helpers.h"
#include "export/report/fq_plan.h"
#include "export/report/pdf_printer.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "kernel/base/vector.h"
#include "planning/account_settings.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/export/exported_template.h"
#include "planning/export/exports.h"
#include "planning/export/surgical_plan.h"
#include "planning/implants/implant_bone.h"
#include "planning/objects/case_objects.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "support/files/files.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"

namespace {

// Turns the current version's implants into a plan page in the report folder, locks the version,
// and has the page printed to a PDF beside the case. The helpers build one entry per implant, add
// the coordinates on the brick for the lab's plan, and find a file name free in both folders.
// exportFqPlan first runs through the conditions that can refuse a plan, then collects entries and
// warnings, writes the page, marks and locks, and starts the PDF last. One export time serves the
// lock date text, the file name and the mark, so the three agree.
QString message(const char* text) { return QCoreApplication::translate("Message", text); }

FqPoint pointOf(const Vector& v) { return {v[0], v[1], v[2]}; }

// Quadrants 1 and 2 are the upper jaw; every other value counts as lower. The result is compared
// with `upperJaw` of the current jaw, which is jaw 0.
bool inUpperJaw(const oxaImplant& implant) {
  return implant.quadrant == 1 || implant.quadrant == 2;
}

QString colourName(const oxaImplant& implant) {
  const ON_3dPoint colour = implant.getMeshColor();
  // The components are fractions from 0 to 1, and name() gives "#rrggbb": (1, 0, 0) becomes
  // "#ff0000".
  return QColor::fromRgbF(colour.x, colour.y, colour.z).name();
}

FqPlanEntry entryOf(const oxaImplant& implant, bool universal) {
  FqPlanEntry entry;
  // The number is in the notation of the plan, so it is for display only: FDI 11 becomes 8 in
  // universal notation. Lookups by tooth have to ask the implant for its FDI number again.
  entry.position = universal ? implant.getUniversalToothNumber() : implant.getFdiNumber();
  entry.length = implant.getLengthRounded();
  entry.guideNumber = implant.getGuideNumber();
  entry.guideDrillLength = implant.getGuideDrillLength();
  entry.size = fqSizeTexts(QString::fromUtf8(implant.getSeries().c_str()));
  entry.colour = colourName(implant);
  return entry;
}

void addMilling(FqPlanEntry& entry, const oxaImplant& implant, const ON_Xform& brick,
                bool upperJaw) {
  // Takes length and guide number from the entry, so entryOf must have filled it before. The pose
  // thus rests on the same rounded length that the entry carries.
  entry.pose =
      fqMillingPose(brick, implant.getPlacement(), entry.length, entry.guideNumber, upperJaw);
  Vector top, rotations, apexInBrick, topInBrick;
  getNestMachineParameters(implant, brick, top, rotations, apexInBrick, topInBrick);
  entry.machine = {.top = pointOf(top),
                   .rotations = pointOf(rotations),
                   .topInBrick = pointOf(topInBrick),
                   .apexInBrick = pointOf(apexInBrick)};
}

/// The plan's name: its export time in UTC, to the millisecond and of fixed width, so that the
/// plans of a case sort by age. A time that a plan in one of the folders has already is passed by.
QString timedBaseName(QDateTime time, const QString& kind, const QStringList& folders) {
  // A time of 14:07:09.012 gives a name with "_140709_012" before the kind; the leading zeros keep
  // the order by name the same as the order by time.
  const auto nameAt = [&kind](const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd_HHmmss_zzz")) + kind;
  };
  // A file of any extension takes the name, since page and PDF share it but lie in different
  // folders. A folder that does not exist lists nothing and so takes no name.
  const auto taken = [&](const QString& name) {
    return std::ranges::any_of(folders, [&name](const QString& folder) {
      return !QDir(folder).entryList({name + QStringLiteral(".*")}, QDir::Files).isEmpty();
    });
  };
  while (taken(nameAt(time))) time = time.addMSecs(1);
  return nameAt(time);
}

}  // namespace

bool Exports::exportFqPlan(bool surgical) {
  m_exportAttempted = 0;
  const AccountSettings& account = m_doc.account();
  // Any other edition ends here without a message.
  if (!account.edition.isFaltrumEdition()) return false;
  CaseSession& session = m_doc.session();
  CaseObjects& objects = m_doc.objects();
  UserPrompts& prompts = m_doc.prompts();
  const int jaw = session.currentJaw();
  const bool upperJaw = jaw == 0;
  const oxaPolyData* brick = objects.getLegoBrick(jaw);
  if (!brick) {
    prompts.critical(message("Please insert and position the pyramid"),
                     message("Pyramid not found"));
    return false;
  }
  // The PDF goes into the folder of this file, so a case without one has no place for the plan.
  const QString geometryFile = m_doc.storage().getGeometryFilePath();
  if (geometryFile.isEmpty()) {
    prompts.critical(QCoreApplication::translate(
                         "Export", "The plan cannot be printed before the case is saved."),
                     QCoreApplication::translate("x1HTMLTitle", "Faltrum Plan"));
    return false;
  }
  if (!registerExport(0, true, false, 0)) return false;

  // Everything that can stop the plan is settled before anything is written or marked: the lab
  // mills, and the surgeon reads, the version that was locked.
  if (!surgical && !objects.isJawBrickLocked(jaw)) {
    // Asked only for the milling plan, whose coordinates are relative to the brick, and only until
    // the brick is locked. Any answer but Yes ends the export before a page is written.
    if (prompts.ask(message("Is the pyramid position ok?"),
                    message("Confirm the pyramid position")) != QMessageBox::Yes)
      return false;
    if (!objects.setJawBrickLocked(true, jaw))
      prompts.critical(message("Failed to lock jaw reference!"), message("Lock failed"));
  }
  // Only the presence of the curve is tested; nothing of it goes into the plan.
  if (!getBiteSplineCurve(session.model(), false)) {
    prompts.critical(message("No occlusion spline found"), message("Occlusion spline"));
    return false;
  }

  const CWaitCursor wait;
  const QDateTime exportTime = QDateTime::currentDateTimeUtc();
  FqPlan plan;
  plan.surgical = surgical;
  plan.universalNotation = session.caseInt("DentalNotationScheme") == 2;
  plan.caseId = session.getCaseID();
  plan.edition = account.edition;
  {
    const ReportFrame frame = surgicalPlanFrame(m_doc, lockDateText(session, exportTime));
    plan.texts = frame.texts;
    plan.surgeryDate = frame.surgeryDate;
  }
  const ON_Xform brickPlacement = getObjectUserDataXform(brick);
  const std::vector<oxaImplant*> implants = getImplants(session.model(), Scope::CurrentVersion);
  // With implants at 14 and 36 and the lower jaw current, the surgeon's plan lists both and the
  // milling plan only 36. With 36 alone and the upper jaw current, neither plan lists any.
  const bool jawHasImplants = std::any_of(
      implants.begin(), implants.end(), [&](const auto* i) { return inUpperJaw(*i) == upperJaw; });
  // Contacts, bone and missing sleeves are worked out once for the whole version; the loop then
  // picks out each implant's own by its object id or FDI number.
  const std::vector<NerveCanals::Contact> contacts = m_doc.nerves().contactsNow();
  const std::vector<ImplantOutsideBone> outsideBone = implantsOutsideBone(m_doc);
  const std::vector<int> sleevesLeftOut = templateDesign().sleevesLeftOut();
  plan.warnings = staleTemplateTexts() + m_doc.alignment().unmatchedModelTextsOfPlan() +
                  m_doc.nerves().uncertainCanalTexts();
  for (const oxaImplant* implant : implants) {
    // The nest holds this jaw's brick: an implant of the other jaw has no coordinates on it.
    if (!jawHasImplants || (!surgical && inUpperJaw(*implant) != upperJaw)) continue;
    plan.entries.push_back(entryOf(*implant, plan.universalNotation));
    FqPlanEntry& entry = plan.entries.back();
    if (!surgical) addMilling(entry, *implant, brickPlacement, upperJaw);
    const ON_UUID id = implant->ModelObjectId();
    entry.warnings = NerveCanals::contactTexts(contacts, &id) + outsideBoneTexts(outsideBone, &id);
    // The search uses the FDI number, while the text names the position in the plan's notation.
    if (std::ranges::find(sleevesLeftOut, implant->getFdiNumber()) != sleevesLeftOut.end())
      entry.warnings << sleeveLeftOutText(entry.position);
  }

  const QString folder = reportFolder();
  QDir().mkpath(folder);
  copyReportResources(folder, false, account.edition);
  const QString caseFolder = QFileInfo(geometryFile).absolutePath();
  const QString baseName = timedBaseName(
      exportTime,
      surgical ? QStringLiteral("_oxaFQPlan_Surgical") : QStringLiteral("_oxaFQPlan_Milling"),
      {folder, caseFolder});
  const QString htmlPath = folder + baseName + QStringLiteral(".html");
  QString error;
  if (!replaceFile(htmlPath, QByteArray::fromStdString(writeFqPlan(plan)), &error)) {
    prompts.critical(QCoreApplication::translate("Export", "The plan could not be written."),
                     QCoreApplication::translate("x1HTMLTitle", "Faltrum Plan"), error);
    return false;
  }

  // What is marked was written. The first FQ plan of a version marks it for production; every
  // one locks the version and saves the case.
  const ON_Layer* version = session.model().getCurrentVersionLayer();
  // Without an id the plan is neither counted nor given its export date, but the version is still
  // locked below.
  const bool withoutId = account.isFaltrumEditionWithoutId();
  if (!withoutId) {
    // Counted before the mark, which would otherwise count as an export of its own.
    incrementExportCount();
    // The mark sets this date, so a later plan of the same version finds it filled and keeps the
    // first date. The mark itself does not save; the lock that follows does, and so has to come
    // after it.
    if (version && attributeText(version, "FQexportdate").isEmpty())
      markExported(kFqPlanExportMark, exportTime);
  }
  m_doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), true, true, false);

  const QString pdfPath = caseFolder + '/' + baseName + QStringLiteral(".pdf");
  (surgical ? m_doc.storage().m_surgicalPlanFile : m_doc.storage().m_x1PlanFile) = pdfPath;
  // Returning true means that the page was written, not the PDF: its outcome arrives later through
  // `reportPrinted`. The callback holds `this`, so the object must outlive the printing.
  convertHtmlToPdf(
      htmlPath, pdfPath, true,
      {.prompts = &prompts,
       .openFile = planViewer(pdfPath, QCoreApplication::translate("x1HTMLTitle", "Faltrum Plan")),
       .finished = [this](bool written) { reportPrinted(written); }});
  return true;
}
