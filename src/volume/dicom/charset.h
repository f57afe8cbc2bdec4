#pragma once

#include <QDate>
#include <QString>
#include <string>

#include "volume/dicom/data_set.h"

/// Decodes header texts in the repertoire that a Specific Character Set names.
class DicomCharsetDecoder {
 public:
  /// The element's value: one defined term, several joined by backslashes, or a codec's name.
  void setCharacterSet(const QString& value) { m_characterSet = value; }

  /// The Qt codec in which a text begins.
  bool findCodecName(QString& name) const;

  /// Follows ISO 2022 escape sequences. False, with the decoded text as it was, when no codec fits.
  bool decode(const std::string& bytes);
  QString decodedText() const { return m_decodedText; }

 private:
  QString m_characterSet;
  QString m_decodedText;
};

/// For bytes of an unknown repertoire: UTF-8 when they are valid as such, else Latin-1.
QString decodeDicomText(const char* bytes);

/// An element's text in the header's own character set; nothing when the element is absent.
std::optional<QString> decodeDicomElement(const DicomDataSet& header, DicomTag tag);

/// "Anon Patient" when the header has no such element.
QString patientNameOf(const DicomDataSet& header);

/// Reads YYYYMMDD, and the older YYYY.MM.DD; anything else gives an invalid date.
QDate parseDicomDate(const std::string& text);
