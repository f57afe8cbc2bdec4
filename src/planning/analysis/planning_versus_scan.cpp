/*
 * Brings a planning case into the frame of the open case and compares the two, either implant by
 * implant or as CT volumes. The link between the frames is the placement of the wax-up, which here
 * stands for the planning's bone. The bone therefore has to be fitted before either comparison, or
 * the results carry its misplacement. Both comparisons open the planning through the same helper,
 * which loads it into a separate document and leaves the open case's model alone.
 */
#include "planning/analysis/planning_versus_scan.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <iostream>
#include <sstream>

#include <vtkPolyData.h>

#include "analysis/deviation_text.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "storage/case_environment.h"
#include "storage/case_paths.h"
#include "storage/case_reading.h"
#include "support/files/temporary_files.h"
#include "support/gui/clipboard.h"
#include "support/prompts/user_prompts.h"
#include "volume/volume_data.h"
#include "volume/volume_record.h"

namespace {

constexpr const char* kNoBone =
    "we need the bone of the planning aligned to this dicom as waxup to proceed";

}  // namespace

void PlanningVersusScan::fitPlanningBone() {
  oxaPolyData* bone = m_doc.objects().getWaxup();
  if (!bone) {
    m_doc.prompts().infoSlot(kNoBone, {}, true);
    return;
  }
  // The comparisons read this object's placement later, so the outcome of the fit decides how the
  // planning is mapped into this case.
  m_doc.alignment().createFitJob(bone);
}

void PlanningVersusScan::fitPlanningImplant() {
  oxaImplant* implant = m_doc.selection().getActiveImplant();
  if (!implant) {
    m_doc.prompts().infoSlot("please activate an implant", {}, true);
    return;
  }
  // Hands over the address of the implant's own mesh, not a copy, so the job works on an object
  // that belongs to the implant.
  m_doc.alignment().createFitJob(&implant->mesh);
}

// Checks for the bone before asking anything, because without its placement the planning could not
// be mapped. The volume is loaded only on request, since the implant comparison needs geometry
// alone.
std::optional<PlanningVersusScan::Planning> PlanningVersusScan::openPlanning(bool withVolume) {
  UserPrompts& prompts = m_doc.prompts();
  const oxaPolyData* bone = m_doc.objects().getWaxup();
  if (!bone) {
    prompts.infoSlot(kNoBone, {}, true);
    return std::nullopt;
  }
  const QString entry =
      prompts
          .askText({.question = "please enter the case number of the planning and its version if "
                                "different from actual version example enter: '7421 3' to "
                                "access version 3 of case 7421, or '7421' to access actual "
                                "version"})
          .value_or(QString());
  // The stream reads from a separate string, and the untouched entry is kept for the error
  // message. "7421 3" gives case 7421 and version 3; "7421" gives version -1. For "abc" the first
  // read fails, the number becomes 0 and the entry is refused.
  QString text = entry;
  QTextStream in(&text);
  int caseNumber = 0, version = -1;
  in >> caseNumber;
  if (in.status() != QTextStream::Ok) caseNumber = 0;
  in >> version;
  if (in.status() != QTextStream::Ok) version = -1;
  if (caseNumber == 0) {
    prompts.infoSlot("invalid caseID", entry, true);
    return std::nullopt;
  }

  // The placement is taken by value at this moment. Moving or refitting the wax-up afterwards does
  // not alter a planning that is already open.
  Planning planning{std::make_unique<oxaDocument>(), caseNumber, getObjectUserDataXform(bone)};
  // A number that fits two patients' cases is named with both folders, not taken for neither.
  QString error;
  const QString file = findCaseFile(QString::number(caseNumber), &error);
  const CaseEnvironment environment = m_doc.storage().environment();
  // The conditions stop at the first failure: no file means no loading, and a volume that fails to
  // load keeps the geometry from being read. The error text then still belongs to the step that
  // failed.
  const bool loaded =
      !file.isEmpty() &&
      (!withVolume || loadVolumeFile(*planning.model, file, {}, environment, error)) &&
      loadGeometryFile(*planning.model, file, environment, error);
  // Without the planning every implant would read as missing from it.
  if (!loaded) {
    // A failed lookup that gives a reason shows just that reason. Otherwise the general message
    // appears, followed by the reason if there is one.
    prompts.infoSlot(
        file.isEmpty() && !error.isEmpty()
            ? error
            : "planning case is not your local disk" + (error.isEmpty() ? QString() : ": " + error),
        {}, true);
    return std::nullopt;
  }
  // Must follow loading. A missing version (-1) or an entered 0 leaves the version that loading
  // made current.
  if (version > 0) planning.model->setCurrentVersion(version);
  return planning;
}

void PlanningVersusScan::analyzePlanningVersusScan() {
  std::optional<Planning> planning = openPlanning(false);
  if (!planning) return;
  // These pointers refer to implants of the planning's document, so the planning has to stay alive
  // until the loop below is done.
  const std::vector<oxaImplant*> planned = getImplants(*planning->model, Scope::CurrentVersion);
  CaseSession& session = m_doc.session();
  std::ostringstream head;
  head << "2/4 Analysis on planning case " << planning->caseNumber << " version #"
       << planning->model->currentLayerIndex() << " and Post case "
       << session.getCaseID().toStdString() << " #" << session.model().currentLayerIndex()
       << "\nAnalysis performed at: "
       << QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString() << '\n';
  UserPrompts& prompts = m_doc.prompts();
  // The heading starts the clipboard text and the loop adds one section per matched implant. A
  // failed copy is reported but does not stop the analysis, whose checks also go to standard
  // output.
  if (!copyTextToClipboard(head.str(), false))
    prompts.infoSlot("could not paste text to clipboard", {}, false);

  const JawAnatomy& anatomy = m_doc.anatomy();
  const ArchLookup arch = [&anatomy](const Point3d& at) {
    return anatomy.archFrameAt(ON_3dPoint(at[0], at[1], at[2]));
  };
  CaseObjects& objects = m_doc.objects();
  // The loop follows this case's implants, so a planned implant whose tooth has no implant here is
  // not visited. Teeth are matched by FDI number, and the first planned implant with that number
  // is used.
  for (const oxaImplant* post : objects.getImplantList()) {
    const int tooth = post->getFdiNumber();
    const auto match = std::ranges::find_if(
        planned, [tooth](const oxaImplant* implant) { return implant->getFdiNumber() == tooth; });
    if (match == planned.end()) {
      prompts.infoSlot(QString("measured implant %1 not found in planning").arg(tooth), {}, true);
      continue;
    }
    // The order matters: the planned placement maps the implant into the planning's frame, and the
    // wax-up's placement then carries it into this case.
    const ON_Xform plannedHere = planning->toThisCase * (*match)->getPlacement();
    const std::string header = "\nCheck analyse for Implant position: " + std::to_string(tooth);
    std::ostringstream text;
    text << header << '\n';
    // With an implant length of 10, a sleeve distance of 9 and a sleeve length of 5, the check
    // runs from -10 to 0 and the sleeve value is 11.5, the middle of the sleeve.
    text << printCheck(post->getPlacement(), plannedHere,
                       {.upper = 0,
                        .lower = -post->getLength(),
                        .sleeve = post->getDistSleeve() + post->getLengthSleeve() / 2},
                       arch, std::cout);
    copyTextToClipboard(text.str(), true);
    // Here the transform is baked into the vertices, so the object is added without a placement of
    // its own. The shape is that of this case's implant, shown where the planned one would be.
    if (const auto body = polyDataToFlatMesh(post->mesh.getMesh(), plannedHere))
      objects.addPolyData(meshToPolyData(body.get()), "2/4-CheckImplant");
  }
}

void PlanningVersusScan::prePostImageFusion() {
  oxaVolumeData* post = getVolumeData(m_doc.session().model());
  if (!post) return;
  UserPrompts& prompts = m_doc.prompts();
  // The difference goes beside the file that was opened. The case's id names no folder: a copy
  // outside the store, or another patient's case in it, may have the same.
  const QFileInfo caseFile(m_doc.session().getFilePath());
  // Both tests are needed: a relative path would depend on the working directory, and an absolute
  // one may name a file that is gone.
  const bool hasFolder = caseFile.isAbsolute() && caseFile.exists();
  std::optional<Planning> planning = openPlanning(true);
  if (!planning) return;
  const oxaVolumeData* pre = getVolumeData(*planning->model);
  if (!pre) return;
  const auto ask = [&prompts](const QString& question) {
    // A dismissed question is answered with "quit", which sets it apart from an empty answer.
    return prompts.askText({.question = question}).value_or("quit");
  };
  const QString folder = hasFolder ? caseFile.absolutePath() : getTempPath();
  QString error;
  // A failure is shown only when it comes with an error text; one without a text ends quietly. The
  // planning's volume belongs to the document opened above, which stays alive through this call.
  if (post->computeDifferenceVolume(*pre, planning->toThisCase, ask, folder, &error)) {
    // A case that was never saved, or whose files are gone, has no folder: the file goes where
    // nobody would look for it.
    if (!hasFolder) {
      prompts.infoSlot(
          QString("The case has no folder: the difference volume is written to %1.")
              .arg(QDir::toNativeSeparators(QDir(folder).filePath("differenceValues.dcm"))));
    }
  } else if (!error.isEmpty()) {
    prompts.warn(error);
  }
}
