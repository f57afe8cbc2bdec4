/*
 * Refills the combo box of a modal dialog with language codes, waits for the answer and loads the
 * translations of the picked code.
 */
#include "mainwindow/language_choice.h"

#include <QComboBox>
#include <QPointer>

#include "dialogs/coordinate_system_chooser.h"
#include "planning/application_services.h"

void chooseUserInterfaceLanguage(IApplicationServices& application, std::optional<QPoint> place) {
  // It would delete itself, but only once the event loop turns again.
  QPointer<DlgSelectCOOSys> chooser = new DlgSelectCOOSys;
  if (place) chooser->comeUpAt(*place);
  chooser->comboBox->clear();
  chooser->comboBox->addItems({"en", "it", "es", "ru", "fr", "de"});
  // The dialog can be destroyed while exec runs its own event loop; the QPointer is then null and
  // nothing more is read from it.
  const bool picked = chooser->exec() == QDialog::Accepted && chooser;
  if (!chooser) return;
  const QString language = chooser->comboBox->currentText();
  delete chooser.data();
  if (picked) application.loadTranslations(language);
}
