// The Travex edition's surgical plan from the case: the implants with their Travex kits and
// sleeves, or their abutments and drill tables when the whole case is on the Tandel kit.

#include "export/report/travex_plan.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "export/report/drill_table.h"
#include "export/report/travex_articles.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/implant_lookups.h"
#include "planning/account_settings.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/export/exports.h"
#include "planning/export/surgical_plan.h"
#include "planning/implants/implant_bone.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "support/dental/surgical_kits.h"
#include "support/files/files.h"
#include "support/prompts/user_prompts.h"

namespace {

// A tall sketch, three to four, where the general plan uses a square one.
constexpr int kSketchWidth = 360;
constexpr int kSketchHeight = 480;
constexpr int kSketchFileSize = 180;

QString decoded(const std::string& text) { return QString::fromUtf8(text.c_str()); }

/// At least one implant that is no fixation pin, and every such implant on the Tandel kit.
bool allImplantsUseTandelKit(const std::vector<oxaImplant*>& implants) {
  // Tells "all on Tandel" from "nothing to judge": a case of pins alone, or without implants, ends
  // with false.
  bool any = false;
  for (const oxaImplant* implant : implants) {
    // Pins are passed over before the kit is looked at. A pin on another kit beside a Tandel
    // implant still gives true, while a second implant on another kit gives false.
    if (implant->isPifFixationPin()) continue;
    if (implant->getSurgicalKitEnum() != oxaSurgicalKit::Travex_Tandel) return false;
    any = true;
  }
  return any;
}

QString describe(const QString& code) {
  return ImplantEnvironment::current().getCatalogText(code, QStringLiteral("Description"));
}

// Fills the plain values first, because the article lookups further down read the kit, series, pin
// and sleeve length back from the entry. The warnings are left to the caller.
TravexPlanEntry entryOf(const oxaImplant& implant, int ordinal, int position) {
  TravexPlanEntry e;
  e.ordinal = ordinal;
  e.position = position;
  e.pin = implant.isPifFixationPin();
  e.kit = implant.getSurgicalKitEnum();
  e.manufacturer = decoded(implant.getCompany());
  e.series = decoded(implant.getSeries());
  e.lengthText = decoded(implant.getLengthText());
  e.diameterText = decoded(implant.getDiameterText());
  e.orderCode = decoded(implant.getOrderCode());
  e.surfaceType = decoded(implant.getSurfaceType());
  e.abutmentParts = decoded(implant.getAbutment()).split(';', Qt::SkipEmptyParts);
  e.abutmentCode = decoded(implant.getOrderCodeAbutment());
  // Needs the abutment's order code from the line before as its key into the catalogue.
  e.abutmentDescription = describe(e.abutmentCode);
  e.length = implant.getLength();
  e.sleeveDistance = implant.getDistSleeve();
  e.sleeveLength = implant.getLengthSleeve();
  // Twice the inner radius, so 2.5 prints as 5. The outer radius is not printed from here; it goes
  // into the facts for the article lookup.
  e.sleeveDiameter = 2 * implant.getInnerRadiusSleeve();
  const TravexImplantFacts facts{.kit = e.kit,
                                 .series = e.series,
                                 .fixationPin = e.pin,
                                 .sleeveLength = e.sleeveLength,
                                 .sleeveOuterRadius = implant.getSleeveOuterRadius()};
  // The return value is the article's code; the name field is handed over to be filled by the same
  // lookup, so code and name belong to one article.
  e.kitCode = getTravexKit(facts, e.kitName);
  e.sleeveCode = getTravexSleeve(facts, e.sleeveName);
  // An implant without drills keeps an empty table, which saves building one with no rows.
  if (!getImplantDrillList(implant).isEmpty()) e.drillTable = buildDrillTableHtml(implant);
  return e;
}

}  // namespace

// Runs in place of the general plan for this edition and keeps its order: check the file,
// register, settle, collect, write, then mark and print. The collecting is its own, since the
// entries and the page writer differ.
bool Exports::exportTravexSurgicalPlan() {
  UserPrompts& prompts = m_doc.prompts();
  const QString title = QCoreApplication::translate("Export", "Surgical Plan");
  const QString geometryFile = m_doc.storage().getGeometryFilePath();
  if (geometryFile.isEmpty()) {
    prompts.critical(QCoreApplication::translate(
                         "Export", "The surgical plan cannot be printed before the case is saved."),
                     title);
    m_exportAttempted = 0;
    return false;
  }
  // A declined registration ends the export quietly, with nothing written, and still counts as
  // true.
  if (!registerExport(0, true, false, 0)) return true;

  CaseSession& session = m_doc.session();
  // The kits' sleeve lengths are settled before anything is printed, so that the summary, the
  // detail pages and the locked version say the same.
  settleKitSleeveLengths();
  // One list serves both the Tandel decision and the loop over the pictures, so the layout and the
  // entries rest on the same implants.
  const std::vector<oxaImplant*> implants = getImplants(session.model(), Scope::CurrentVersion);
  const bool allTandel = allImplantsUseTandelKit(implants);

  const QDateTime exportTime = QDateTime::currentDateTimeUtc();
  TravexPlan plan;
  plan.allTandel = allTandel;
  plan.frame = surgicalPlanFrame(m_doc, lockDateText(session, exportTime));
  // Replaces the title that surgicalPlanFrame has set; a plan wholly on Tandel gets none.
  plan.frame.texts.title =
      allTandel ? QString() : QCoreApplication::translate("SurgicalHTML", "Surgical plan");
  const QString caseId = session.getCaseID();
  const QString patientId = session.model().getProtectedAttribute("PatientID");
  // Case "17" with patient ID "P4" prints "(17) P4"; without a patient ID it prints "17" alone,
  // without brackets.
  plan.frame.texts.patientId = patientId.isEmpty() ? caseId : "(" + caseId + ") " + patientId;
  session.model().getCaseAttribute(plan.frame.physician, "DoctorsName");

  const QString folder = reportFolder();
  // Needs allTandel, which selects the resources, and has to come before the pictures, which go
  // into the folder it empties.
  prepareReportFolder(folder, m_doc.account().edition, allTandel);
  const bool universal = session.caseInt("DentalNotationScheme") == 2;
  QString error;
  const std::vector<NerveCanals::Contact> contacts = m_doc.nerves().contactsNow();
  const std::vector<ImplantOutsideBone> outsideBone = implantsOutsideBone(m_doc);
  // Assigns the whole list, so it has to stand before the loop, where addSleeveLeftOut appends to
  // it.
  plan.frame.warnings = staleTemplateTexts() + m_doc.alignment().unmatchedModelTextsOfPlan() +
                        NerveCanals::contactTexts(contacts) + m_doc.nerves().uncertainCanalTexts() +
                        outsideBoneTexts(outsideBone);
  const std::vector<int> sleevesLeftOut = templateDesign().sleevesLeftOut();
  // The lambda may refer to the locals here because keepingViews runs it before returning. `plan`,
  // `error` and the views are settled once the call is over.
  keepingViews(m_doc, [&] {
    // Inside the callback, so that the change of slice mode is undone with the rest of the views.
    showSlicesAlongImplants();
    int ordinal = 0;
    for (oxaImplant* implant : implants) {
      ++ordinal;
      const int position = universal ? implant->getUniversalToothNumber() : implant->getFdiNumber();
      const QString failure = takePlanPictures(m_doc, *implant,
                                               {.tooth = position,
                                                .folder = folder,
                                                .ordinal = ordinal,
                                                .sketchWidth = kSketchWidth,
                                                .sketchHeight = kSketchHeight,
                                                .sketchFileSize = kSketchFileSize});
      // Holds on to the first failure while the remaining implants are still gone through; the
      // check after the loop then gives up the plan.
      if (error.isEmpty()) error = failure;
      plan.entries.push_back(entryOf(*implant, ordinal, position));
      const ON_UUID id = implant->ModelObjectId();
      // Assigned before addSleeveLeftOut, which appends; the other way round the sleeve's warning
      // would be lost from the implant's page.
      plan.entries.back().warnings =
          NerveCanals::contactTexts(contacts, &id) + outsideBoneTexts(outsideBone, &id);
      // Takes the position for the text only; the implant is matched by its FDI number.
      addSleeveLeftOut(plan.frame, plan.entries.back().warnings, sleevesLeftOut, *implant,
                       position);
    }
  });

  const QString htmlPath = folder + QStringLiteral("SurgicalPlan.html");
  // The error is tested first, so a plan with a missing picture never reaches the disk as HTML.
  if (!error.isEmpty() ||
      !replaceFile(htmlPath, QByteArray::fromStdString(writeTravexPlan(plan)), &error)) {
    prompts.critical(
        QCoreApplication::translate("Export", "The surgical plan could not be written."), title,
        error);
    m_exportAttempted = 0;
    return false;
  }

  // Counted and marked only now that the HTML exists; the failures above return before this.
  incrementExportCount();
  markExported(kSurgicalPlanExportMark, exportTime.toLocalTime());
  // Shares the general plan's printing, with the same PDF name beside the case file, and returns
  // true without waiting on whether the PDF itself succeeded.
  printSurgicalPlan(htmlPath,
                    QFileInfo(geometryFile).absolutePath() + QStringLiteral("/SurgicalPlan.pdf"));
  return true;
}
