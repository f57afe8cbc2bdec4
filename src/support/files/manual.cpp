/*
 * Opens the manual in the wanted language with the desktop's PDF viewer.
 */
#include "support/files/manual.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "support/prompts/user_prompts.h"
#include "support/texts/texts.h"

bool openHelpPdf(const QString& language, UserPrompts& prompts) {
  QString path;
  // The normalized code is tried first, then the code as given. The message therefore names the
  // second path, the last one tried.
  for (const QString& code : {normalizeLanguageCode(language), language}) {
    path = QCoreApplication::applicationDirPath() + "/Tarvelune_" + code + ".pdf";
    if (QFileInfo(path).isReadable()) return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  }
  prompts.infoSlot(
      QCoreApplication::translate("Helpsystem", "pdf file '%1' could not be found.").arg(path));
  return false;
}
