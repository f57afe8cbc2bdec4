/*
 * Keeps a patient's name as an enciphered user string and reads it back from one of three keys.
 * Writing fills the UTF-8 key and clears the other two, because reading tries the plain key first,
 * then the older enciphered one, and the UTF-8 one last.
 */
#include "volume/patient_name.h"

#include "kernel/archive/object.h"
#include "support/settings.h"
#include "support/text_cipher.h"
#include "volume/dicom/charset.h"

namespace {

constexpr char16_t kPlain[] = u"DicomPatientName";
constexpr char16_t kEnciphered[] = u"DicomPatientNameCr";
constexpr char16_t kEncipheredUtf8[] = u"DicomPatientNameCrUTF8";

}  // namespace

void setDicomPatientName(ON_Object& object, const QString& name) {
  const std::string letters = cipherString(name.toStdString(), kPatientNamePassPhrase.utf8());
  object.SetUserString(kEncipheredUtf8, ON_wString(letters.begin(), letters.end()));
  // The older forms are read first, and would keep the former name alive.
  object.SetUserString(kPlain, {});
  object.SetUserString(kEnciphered, {});
}

QString getDicomPatientName(const ON_Object& object) {
  ON_wString text;
  if (object.GetUserString(kPlain, text)) return QString::fromStdU16String(text);
  if (!object.GetUserString(kEnciphered, text)) object.GetUserString(kEncipheredUtf8, text);
  // Narrows each character to the byte that setDicomPatientName widened.
  const std::string letters(text.begin(), text.end());
  return decodeDicomText(decipherString(letters, kPatientNamePassPhrase.utf8()).c_str());
}
