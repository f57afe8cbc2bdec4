/*
 * Keeps the patient's name and ID in the object's string attributes, enciphered when they are
 * stored. Reading a name tries the plain attribute first and then the enciphered ones, while the
 * ID has a single form.
 */
#include "casefile/texts/protected_text.h"

#include "casefile/texts/user_strings.h"
#include "support/settings/settings.h"
#include "support/texts/text_cipher.h"

QString getDicomPatientName(const ON_Object* object) {
  QString text;
  // The presence of a key decides, not its content: an empty text stored here would still end the
  // search.
  if (getStringAttribute(object, text, "DicomPatientName")) return text;
  if (getStringAttribute(object, text, "DicomPatientNameCr")) return revealText(text);
  // Always UTF-8, never taken for Latin-1.
  return QString::fromStdString(
      decipherString(attributeText(object, "DicomPatientNameCrUtf8").toStdString(),
                     kPatientNamePassPhrase.utf8()));
}

QString getDicomPatientId(const ON_Object* object) {
  return revealText(attributeText(object, "DicomPatientIDCrUTF8"));
}

void setDicomPatientId(ON_Object* object, const QString& id) {
  setAttribute(object, protectText(id), "DicomPatientIDCrUTF8");
}

void setDicomPatientName(ON_Object* object, const QString& name) {
  setAttribute(object, protectText(name), "DicomPatientNameCrUTF8");
  // The older forms are read first, and would keep the former name alive.
  setAttribute(object, {}, "DicomPatientName");
  // An empty value removes the key.
  setAttribute(object, {}, "DicomPatientNameCr");
}
