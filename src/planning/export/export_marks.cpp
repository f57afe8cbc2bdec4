#include "planning/export/exports.h"

#include <QCoreApplication>
#include <QDateTime>

#include "casefile/document/document.h"
#include "casefile/texts/user_strings.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "support/texts/dates.h"

// What an export leaves in the case: its counts, its dates and the version's lock.

// A version that was exported before is marked again but neither locked nor saved. Where it is
// locked, the user has nothing to save in it and closing asks nothing, so the new date and counts
// would be lost: they are saved as the lock saves them.
bool Exports::saveMarksOfLockedVersion() {
  const CaseSession& session = m_doc.session();
  if (!session.isVersionLocked() || !session.needsSave()) return true;
  return m_doc.storage().saveCase(true, true, true);
}

bool Exports::registerExport(unsigned /*flags*/, bool /*ask*/, bool /*stent*/, int /*exportType*/) {
  // Counting waits for the files: an export that fails is no export.
  return true;
}

int Exports::getExportCount() const {
  const oxaDocument& model = m_doc.session().model();
  int count = 0;
  if (model.getIntAttribute(count, "iExportCount") && count != 0) return count;
  QString mark;
  return model.getCaseAttribute(mark, "export") ? 1 : 0;
}

int Exports::incrementExportCount() {
  if (m_doc.account().isFaltrumEditionWithoutId()) return getExportCount();
  const int count = getExportCount() + 1;
  m_doc.session().model().setCaseAttribute(QString::number(count), "iExportCount", true);
  m_doc.session().SetModifiedFlag(true);
  return count;
}

int Exports::incrementCounter(const char* key) {
  oxaDocument& model = m_doc.session().model();
  const int count = intAttributeOr(model.getVersionLayer(0), key, 0) + 1;
  model.setCaseAttribute(QString::number(count), key, true);
  m_doc.session().SetModifiedFlag(true);
  return count;
}

int Exports::incrementPlanCount() { return incrementCounter("iPlanCount"); }

int Exports::incrementStentExportCount() {
  if (m_doc.account().isFaltrumEditionWithoutId()) return getExportCount();
  incrementExportCount();
  return incrementCounter("iStentExportCount");
}

bool Exports::markStentExported(bool save) {
  ExportMark mark = kStentExportMark;
  mark.save = save;
  return markExported(mark);
}

bool Exports::markExported(const ExportMark& mark, const QDateTime& when) {
  CaseSession& session = m_doc.session();
  oxaDocument& model = session.model();
  ON_Layer* version = model.getCurrentVersionLayer();
  // Taken now, after everything that this export wrote: a mark of the same export made before
  // is not made twice.
  const bool exportedBefore = !version || !attributeText(version, "export").isEmpty();
  if (version)
    setAttribute(version, formatDateTime(when, mark.utc, mark.milliseconds), mark.dateKey);
  if (exportedBefore && !mark.everyTime) return true;

  if (version) {
    setAttribute(version, QStringLiteral("true"), "export");
    if (!exportedBefore) {
      version->m_name += QString::fromLatin1(mark.nameSuffix).toStdU16String();
      QString comment;
      if (mark.lockText && getStringAttribute(version, comment, "comment")) {
        setAttribute(
            version,
            comment + ' ' + QCoreApplication::translate("Export_LockVersion", mark.lockText),
            "comment");
      }
    }
  }
  const int active = session.getActiveVersionIndex();
  model.stampVersionSave(version ? version->m_layer_index : active,
                         m_doc.account().getUserId().toInt());
  return m_doc.storage().versions().setVersionLock(active, mark.save, mark.lock, mark.upload);
}

bool Exports::markPoExport() {
  if (!registerExport(0, false, false, 1)) return false;
  // The order has been placed: that is the export.
  incrementExportCount();
  const ON_Layer* version = m_doc.session().model().getCurrentVersionLayer();
  if (!version || !attributeText(version, "export").isEmpty()) {
    markExported(kPurchaseOrderExportMark);
    // The order has been placed whatever the save says: a failed one tells its own reason.
    saveMarksOfLockedVersion();
    return true;
  }
  ExportMark mark = kPurchaseOrderExportMark;
  if (earlyPurchaseOrder) {
    mark.lockText = "Exported, but not locked (early PO).";
    mark.lock = false;
  }
  earlyPurchaseOrder = false;
  markExported(mark);
  return true;
}
