#pragma once

#include <QTranslator>

/// The installed language. Where its files are missing, the texts stay English.
class Translations {
 public:
  void loadTranslations(const QString& languageCode);
  const QString& language() const { return m_language; }

 private:
  QString m_language = "en";
  QTranslator m_program;
  QTranslator m_qt;
};
