/*
 * Passes personal texts as UTF-8 bytes through the string cipher and back; both directions share
 * one pass phrase, so changing it leaves stored texts unreadable.
 */
#include "support/texts/personal_texts.h"

#include "support/settings/settings.h"
#include "support/texts/strings.h"
#include "support/texts/text_cipher.h"

QString protectText(const QString& plain) {
  return QString::fromStdString(cipherString(plain.toStdString(), kPatientNamePassPhrase.utf8()));
}

QString revealText(const QString& letters) {
  const QByteArray bytes = QByteArray::fromStdString(
      decipherString(letters.toStdString(), kPatientNamePassPhrase.utf8()));
  return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}
