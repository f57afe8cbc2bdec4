/*
 * Reads and writes the attributes that tell whose case a document is. Values come from the shell
 * or from the case folder's name and go into the document; getCaseInfo gathers them again for
 * display. Most writes pass through updateCaseWide, which leaves the document untouched when there
 * is nothing new to store.
 */
#include "storage/case_identity.h"

#include <QLocale>

#include "casefile/document/document.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/protected_text.h"
#include "comm/shell_interface.h"
#include "storage/case_paths.h"
#include "support/texts/dates.h"
#include "volume/volume_data.h"

namespace {

bool updateCaseWide(oxaDocument& model, const QString& value, const AttributeKey& key) {
  // The order matters: an empty value ends the test first, so it can never clear what is stored.
  // The result is true only if setCaseAttribute reports success as well.
  return !value.isEmpty() && value != model.caseAttributeText(key) &&
         model.setCaseAttribute(value, key, true);
}

}  // namespace

bool hasCaseId(const oxaDocument& model) { return !model.caseAttributeText("caseID").isEmpty(); }

bool isDemoCase(const oxaDocument& model) { return model.caseAttributeText("DemoCase") == "true"; }

bool updateCaseID(oxaDocument& model, const QString& caseId) {
  return updateCaseWide(model, caseId, "caseID");
}

bool updateUserID(oxaDocument& model, const QString& userId) {
  return updateCaseWide(model, userId, "UserID");
}

void adoptCaseIdOfFolder(oxaDocument& model, const QString& caseFile) {
  const QString folder = getCaseFolderName(caseFile);
  // Zero stands for "no number", so a folder without a leading number leaves the id alone. The
  // whole name is stored, not the number: "512-b" gives the id "512-b".
  int number = 0;
  readNumber(folder, number);
  if (number > 0) updateCaseID(model, folder);
}

void adoptShellCaseInfo(oxaDocument& model, const ShellCaseInfo& info, Edition edition) {
  // One edition identifies the patient by name, the others by ID; both end up in the same owner's
  // description.
  const QString& patient = edition.isTravexEdition() ? info.patientName : info.patientID;
  if (!patient.isEmpty()) model.setOwnersDescription(patient);
  if (!info.birthday.isEmpty()) model.setBirthday(info.birthday);
  if (!info.alias.isEmpty()) model.setAliasName(info.alias);
  updateCaseWide(model, info.doctor, "DoctorsName");
  updateCaseWide(model, info.label, "Label");
  // Keys know no letter case, so a version's own "comment" would pass for the stored one.
  if (!info.comment.isEmpty()) model.setCaseAttribute(info.comment, "Comment", true);
}

QString getFirstVolumePatientName(const oxaDocument& model) {
  // Null for a document without a volume, which must be tested before the DICOM fields are read.
  const oxaVolumeData* volume = getVolumeData(model);
  return volume ? getDicomPatientName(volume) : QString();
}

QString getFirstVolumePatientId(const oxaDocument& model) {
  const oxaVolumeData* volume = getVolumeData(model);
  return volume ? getDicomPatientId(volume) : QString();
}

CaseInfo getCaseInfo(const oxaDocument& model, zarn::ICommObject* shell) {
  CaseInfo info;
  const QString patient = model.getOwnersDescription();
  // The description is split at single spaces: "Anna Berg" gives "Anna" and "Berg", and a lone
  // word leaves the second name empty.
  info.firstName = patient.section(' ', 0, 0);
  info.secondName = patient.section(' ', 1, 1);
  // The part after the first comma: "A7,left" gives "left", and an alias without a comma gives
  // nothing.
  info.aliasDetail = model.getAliasName().section(',', 1, 1);
  info.birthday = model.getBirthday();
  // The name of version layer 0 holds the creation time as text; without that layer the date stays
  // empty.
  if (const ON_Layer* caseLayer = model.getVersionLayer(0)) {
    const QDateTime created = parseDateTime(toQString(caseLayer->m_name).toStdString(), false);
    info.creationDate = QLocale::system().toString(created.date(), QLocale::LongFormat);
  }
  if (shell) shell->getUserName(model.caseAttributeText("UserID"), info.ownerName);
  return info;
}
