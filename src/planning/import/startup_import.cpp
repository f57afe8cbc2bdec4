#include "planning/import/startup_import.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "dialogs/dicom/dicom_dialog.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/import/vendor_case_import.h"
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
  if (!start.directory.isEmpty() && start.mode == "Prentix") {
    return refusePartnerImport(doc, start.mode);
  }

  oxaDocument& model = doc.session().model();
  const std::size_t objectsBefore = model.m_object_table.size();
  const oxaVolumeData* volume =
      importVolumeFromDicomDialog(doc, {start.directory, start.seriesId, start.hasFRSImport});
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
