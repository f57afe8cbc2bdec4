#include "planning/import/startup_import.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "dialogs/dicom/dicom_dialog.h"
#include "planning/case/case_session.h"
#include "planning/import/volume_import.h"
#include "planning/tarvelune_doc.h"
#include "support/prompts/user_prompts.h"

namespace {

bool refusePartnerImport(CTarveluneDoc& doc, const QString& mode) {
  doc.prompts().show({.text = QCoreApplication::translate(
                          "Message", "This program cannot import a partner's case."),
                      .title = mode,
                      .icon = QMessageBox::Critical,
                      .buttons = QMessageBox::Ok});
  return false;
}

}  // namespace

bool importPrentixCase(CTarveluneDoc& doc, const StartupImport& start) {
  // TODO(importPrentixOrder): in the mode "Prentix" the case is built from the partner's order in
  // the directory, around a placeholder volume named "Vortal-dummy".
  // TODO(importWendelholmCase): in the mode "wendelholm" the vendor's planning is added to the
  // volume and the case is created at once. Without it the case would lack that planning.
  if (!start.directory.isEmpty() && (start.mode == "Prentix" || start.mode == "wendelholm")) {
    return refusePartnerImport(doc, start.mode);
  }

  oxaDocument& model = doc.session().model();
  const std::size_t objectsBefore = model.m_object_table.size();
  const oxaVolumeData* volume =
      importVolumeFromDicomDialog(doc, {start.directory, start.seriesId, start.hasFRSImport});
  if (volume) {
    initViewsForNewVolume(doc, *volume);
    return true;
  }
  // What the import brought along without a volume is the user's work.
  if (model.m_object_table.size() > objectsBefore) {
    doc.session().SetModifiedFlag(true);
    return true;
  }
  return false;
}
