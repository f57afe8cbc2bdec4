#include "planning/startup/startup_import.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/texts/protected_text.h"
#include "dialogs/dicom/dicom_dialog.h"
#include "imports/partner/partner_case.h"
#include "imports/partner/prentix_data.h"
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_bounds.h"
#include "planning/case/case_session.h"
#include "planning/display/display_state.h"
#include "planning/import/importers.h"
#include "planning/import/mesh_import.h"
#include "planning/import/partner_order_import.h"
#include "planning/import/volume_import.h"
#include "planning/startup/vendor_case_import.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/volume_rendering.h"
#include "support/files/platform.h"
#include "support/prompts/user_prompts.h"
#include "volume/volume_data.h"

namespace {

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

/// Gives what the user was told.
QString showProblems(CTarveluneDoc& doc, const QString& text, const QStringList& problems,
                     QMessageBox::Icon icon) {
  const QString told = problems.isEmpty() ? text : text + "\n" + problems.join('\n');
  doc.prompts().show({.text = told,
                      .title = tr("QApplication", "Prentix"),
                      .icon = icon,
                      .buttons = QMessageBox::Ok});
  return told;
}

/// The placeholder volume around what the order brought: 2 mm voxels whose grey rises from -128
/// at the first slice to 896 at the last. None, with the user told why and `failure` saying what,
/// around models that no jaw holds: in other units than millimetres they would ask for a volume
/// beyond any memory.
oxaVolumeData* addPlaceholderVolume(CTarveluneDoc& doc, QString& failure) {
  oxaDocument& model = doc.session().model();
  const Box3d box = getCaseBoundingBox(model, Scope::AllVersions);
  const auto extent = box.extent();
  if (const double longest = std::max({extent[0], extent[1], extent[2]}); longest > kLargestJaw) {
    failure = showProblems(
        doc,
        tr("Import",
           "The order's models measure %1 mm along their longest side, and a jaw "
           "measures at most %2 mm: they are in other units than millimetres, or some "
           "of them lie far out.")
            .arg(millimetresBeyond(longest, 0, kLargestJaw), QString::number(kLargestJaw)),
        {}, QMessageBox::Critical);
    return nullptr;
  }
  const auto centre = box.min + extent / 2;
  auto volume = std::make_shared<oxaVolumeData>();
  volume->createLinearTestVolume({extent[0], extent[1], extent[2]}, -128,
                                 {centre[0], centre[1], centre[2]});
  volume->setName(kPlaceholderVolumeName);
  volume->setGreyRanges({-128, 0}, {-128, 0});
  if (!model.addObject(volume, false, kPlaceholderVolumeName)) {
    failure = showProblems(
        doc, tr("Import", "The volume around the order's models could not be added to the case."),
        {}, QMessageBox::Critical);
    return nullptr;
  }
  return volume.get();
}

void tellSplash(CTarveluneDoc& doc, const char* text) {
  doc.application().showSplashMessage(tr("Splash", text));
}

// An order brings no CT: the case is built around its models.
bool importPartnerOrderCase(CTarveluneDoc& doc, const QString& directory, QString& failure) {
  QStringList problems;
  if (!importPrentixOrder(doc, directory + "/", problems)) {
    failure =
        showProblems(doc,
                     tr("QObject", "The given directory(%1) does not contain valid Prentix data.")
                         .arg(directory),
                     problems, QMessageBox::Critical);
    return false;
  }
  if (!problems.isEmpty()) {
    showProblems(doc, tr("Import", "Parts of the order were not imported:"), problems,
                 QMessageBox::Warning);
  }
  tellSplash(doc, "prepare Prentix data");
  oxaVolumeData* volume = addPlaceholderVolume(doc, failure);
  if (!volume) return false;
  doc.session().SetModifiedFlag(true);
  tellSplash(doc, "add Prentix data");
  const oxaPrentixData* order = findPrentixData(doc.session().model());
  if (order) {
    doc.session().setCurrentJaw(order->getJawType());
    std::string orderNo, erpOrderNo, lastName, shipToId, contact, caseType;
    readPrentixOrderInfo(*order, orderNo, erpOrderNo, lastName, shipToId, contact, caseType);
    setDicomPatientName(volume, QString::fromStdString(lastName));
  }
  tellSplash(doc, "Init views");
  initViewsForNewVolume(doc, *volume);
  if (order) {
    // The placeholder is rendered as a volume behind the models, and the bite is laid over them.
    doc.volumeRendering().showVolume();
    doc.anatomy().createOcclusionSplineWidgets(doc.session().currentJaw(), false);
  }
  tellSplash(doc, "Import Prentix done");
  if (doc.session().options().m_bShowDentalSpline) doc.display().setShowDentalSpline(false);
  // There are no slices to read in a placeholder: they follow the object that is chosen.
  doc.sliceViews().setSliceViewMode(kAlongObject);
  doc.importers().createVolumeViewOptionsBar();
  // The views' set-up names a volume's case; this one is the order's.
  doc.session().setFilePath(getDataRoot() + '/' +
                            QDateTime::currentDateTime().toString("yyyy-dd-MM-hh-mm-ss-zzz") +
                            "-prentix-vol.oxa");
  return true;
}

}  // namespace

bool importPrentixCase(CTarveluneDoc& doc, const StartupImport& start, QString* failure) {
  QString failed;
  if (!start.directory.isEmpty() && start.mode == "Prentix") {
    const bool ready = importPartnerOrderCase(doc, start.directory, failed);
    if (failure) *failure = failed;
    return ready;
  }

  oxaDocument& model = doc.session().model();
  const std::size_t objectsBefore = model.m_object_table.size();
  const oxaVolumeData* volume = importVolumeFromDicomDialog(
      doc, {start.directory, start.seriesId, start.hasFRSImport}, failure);
  if (volume) {
    initViewsForNewVolume(doc, *volume);
    // The vendor's planning joins its volume, and the case is made at once.
    if (start.mode == "wendelholm" && !start.directory.isEmpty()) {
      const int jaw = doc.application().readerJawType().value_or(doc.session().currentJaw());
      importWendelholmCase(doc, start.directory + "/", jaw);
      doc.executeCommand(oxaGuiCommand::CreateCase, kCommandToggle);
    }
    return true;
  }
  // What the import brought along without a volume is the user's work.
  if (model.m_object_table.size() > objectsBefore) {
    doc.session().SetModifiedFlag(true);
    return true;
  }
  return false;
}
