/*
 * Swaps the application's two translators, one for the program's texts and one for Qt's own, to
 * another language; either file may be missing without affecting the other.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "support/texts/texts.h"

void Translations::loadTranslations(const QString& languageCode) {
  QCoreApplication::removeTranslator(&m_program);
  QCoreApplication::removeTranslator(&m_qt);
  m_language = normalizeLanguageCode(languageCode);

  const QString programFolder = QCoreApplication::applicationDirPath();
  if (m_program.load(QString("Tarvelune_%1.qm").arg(m_language), programFolder)) {
    QCoreApplication::installTranslator(&m_program);
  }
  // The program's folder comes first, so a file there wins over Qt's own.
  for (const QString& folder :
       {programFolder, QLibraryInfo::location(QLibraryInfo::TranslationsPath)}) {
    if (m_qt.load(QString("qtbase_%1.qm").arg(m_language), folder) ||
        m_qt.load(QString("qt_%1.qm").arg(m_language), folder)) {
      QCoreApplication::installTranslator(&m_qt);
      return;
    }
  }
}
