/*
 * Carries the data of a new case from the model to the form, back into the model and on into the
 * request for the shell. presetFromCase fills the form, applyToCase writes the user's entries to
 * the model, and creationRequestOf builds the request from both. applyToCase has to come before
 * creationRequestOf, which takes the owner's description from the model.
 */
#include "storage/new_case.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "casefile/document/document.h"
#include "comm/shell_interface.h"
#include "storage/case_identity.h"
#include "support/texts/dates.h"
#include "support/texts/strings.h"
#include "volume/volume_data.h"

namespace {

// Any number other than 0 counts as set.
bool getCaseFlag(const oxaDocument& model, const AttributeKey& key) {
  int value = 0;
  model.getIntAttribute(value, key);
  return value != 0;
}

// Without a chosen jaw the text is empty; 0 gives the upper jaw and any other number the lower.
QString jawText(int jaw) {
  if (jaw == NewCaseForm::kNoJawChosen) return {};
  return jaw == 0 ? QCoreApplication::translate("Miscellaneous", "UJ")
                  : QCoreApplication::translate("Miscellaneous", "LJ");
}

QString customCodeOf(const QString& caseType, const oxaDocument& model, int jaw) {
  // A dummy volume has no series to name, so "series" stays empty, as it does without a volume.
  const oxaVolumeData* volume = hasDummyVolume(model) ? nullptr : getVolumeData(model);
  // ordered_json keeps the keys in the order written here. The detour of the name through QString
  // replaces bytes that are not valid UTF-8, on which dump() would throw.
  const nlohmann::ordered_json code = {
      {"type", caseType.toStdString()},
      {"series", volume ? QString::fromStdString(volume->getName()).toStdString() : ""},
      {"jt", jaw == 1                           ? "LowerJaw"
             : jaw == NewCaseForm::kNoJawChosen ? "UndefinedJaw"
                                                : "UpperJaw"}};
  return QString::fromStdString(code.dump());
}

QString aliasOf(const NewCaseForm& form) {
  // The public name "A7" with the ID "4711" becomes "A7, ID:4711". An ID that could give the
  // patient away is left out, and so is an empty one.
  const bool withId = !form.edition.isTravexEdition() && !form.patientId.isEmpty() &&
                      !isPatientIdRevealing(form.patientId, form.patientName);
  return withId ? form.publicName + ", ID:" + form.patientId : form.publicName;
}

}  // namespace

void presetFromCase(NewCaseForm& form, const oxaDocument& model) {
  QString initials;
  splitPersonName(getFirstVolumePatientName(model), form.firstName, form.patientName, initials);
  // The series' own ID, which the user may keep or change; a partner's order sets its own later.
  form.patientId = getFirstVolumePatientId(model);
  // After a creation that failed, the case holds the date as the user wrote it.
  const QString birthday = model.getBirthday();
  // Only a text of exactly eight digits, such as "19800131", is taken for a DICOM date;
  // "31.01.1980" stays as it is.
  const bool isDicomDate = birthday.contains(QRegularExpression(R"(\A\d{8}\z)"));
  form.birthday = isDicomDate ? formatDicomDate(birthday) : birthday;
  form.autoUpload = getCaseFlag(model, "AutoUpload");
  form.autoShare = getCaseFlag(model, "AutoShareCaseWithServiceCenter");
}

QString systemIdOf(const NewCaseForm& form) {
  if (!form.caseIdOverride.isEmpty()) return form.caseIdOverride;
  // A case made on 5 March 2024 at 14:07 gets "20240305-1407". With the first name "Ann", the
  // family name "Lee" and initials allowed, it becomes "ALE-20240305-1407".
  const QString stamp = form.creationTime.toString("yyyyMMdd-hhmm");
  const QString initials = form.firstName.left(1) + form.patientName.left(2);
  if (initials.isEmpty() || !form.phiOptions.add3LetterInitials) return stamp;
  return initials.toUpper() + '-' + stamp;
}

void applyToCase(const NewCaseForm& form, oxaDocument& model) {
  constexpr bool kCaseWide = true;
  // The jaw letters must stay last and follow a space, because withJawLetters looks for them
  // there. Without a jaw the text ends in that space.
  model.setOwnersDescription(form.patientName + ' ' + form.firstName + ' ' + jawText(form.jaw));
  model.setBirthday(form.birthday);
  // Enciphered alone: a plain copy would put the patient in the clear in every file of the case.
  model.setAliasName(form.publicName);
  model.setProtectedAttribute(form.patientId, "PatientID");
  model.setCaseAttribute(form.surgeryDateTime.toString("dd.MM.yyyy HH:mm"), "DateOfSurgery",
                         kCaseWide);
  if (form.hasPartnerOrder) model.setCaseAttribute("true", "bPrentix", kCaseWide);
}

// `jawBefore` goes only into the custom code, while the jaw type comes from the form.
CaseCreation creationRequestOf(const NewCaseForm& form, const oxaDocument& model, int jawBefore) {
  const QString description = model.getOwnersDescription();
  CaseCreation request{.patientName = form.phiOptions.sendNameToServer ? description : QString(),
                       .ownerDescription = description,
                       .alias = aliasOf(form),
                       .birthDate = form.birthday,
                       .saveServer = form.autoUpload,
                       .shareServiceCenter = form.autoShare,
                       .woxCode = form.woxCode,
                       .customCode = customCodeOf(form.caseType, model, jawBefore),
                       .patientID = form.patientId,
                       .jawType = form.jaw == 1 ? "LJ" : "UJ"};
  // The shell unescapes these once more than JSON asks for.
  for (QString* text : {&request.patientName, &request.ownerDescription, &request.alias,
                        &request.birthDate, &request.patientID}) {
    // Changes only the copies in the request, so the model and the form keep the plain texts.
    // `customCode`, which is JSON itself, is not among them.
    escapeDoubleQuotes(*text);
  }
  return request;
}

bool isPatientIdRevealing(const QString& patientId, const QString& familyName) {
  // The test for an empty name is needed because every text contains the empty string.
  return (!familyName.isEmpty() && patientId.contains(familyName, Qt::CaseInsensitive)) ||
         patientId.contains(QRegularExpression("[^0-9-]{4}"));
}

// Exchanges the jaw at the end of a description: "Lee Ann UJ" with jaw 1 becomes "Lee Ann LJ".
// With no jaw chosen the letters go and the space stays, as applyToCase writes it. A description
// without jaw letters comes back unchanged.
QString withJawLetters(const QString& description, int jaw) {
  for (const int other : {0, 1}) {
    const QString letters = ' ' + jawText(other);
    if (description.endsWith(letters))
      return description.chopped(letters.size()) + ' ' + jawText(jaw);
  }
  return description;
}
