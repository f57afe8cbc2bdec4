#include "casefile/texts/protected_text.h"

#include "casefile/texts/user_strings.h"
#include "support/settings/settings.h"
#include "support/texts/strings.h"
#include "support/texts/text_cipher.h"

namespace {

QByteArray decipher(const QString& letters) {
  return QByteArray::fromStdString(
      decipherString(letters.toStdString(), kPatientNamePassPhrase.utf8()));
}

QString decodeUtf8(const QByteArray& bytes) {
  return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

}  // namespace

QString protectText(const QString& plain) {
  return QString::fromStdString(cipherString(plain.toStdString(), kPatientNamePassPhrase.utf8()));
}

QString revealText(const QString& letters) { return decodeUtf8(decipher(letters)); }

QString getDicomPatientName(const ON_Object* object) {
  QString text;
  if (getStringAttribute(object, text, "DicomPatientName")) return text;
  if (getStringAttribute(object, text, "DicomPatientNameCr")) return revealText(text);
  return QString::fromUtf8(decipher(attributeText(object, "DicomPatientNameCrUtf8")));
}

void setDicomPatientName(ON_Object* object, const QString& name) {
  setAttribute(object, protectText(name), "DicomPatientNameCrUTF8");
  // The older forms are read first, and would keep the former name alive.
  setAttribute(object, {}, "DicomPatientName");
  setAttribute(object, {}, "DicomPatientNameCr");
}
