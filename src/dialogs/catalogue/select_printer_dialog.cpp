/*
 * Fills a combo box with pairs of text and data, and sets or reads the choice by its data, so that
 * callers never handle row numbers.
 */
#include "dialogs/catalogue/select_printer_dialog.h"

#include <QComboBox>

#include "ui_select_printer_dialog.h"

namespace zarn {

SelectPrinterDialog::SelectPrinterDialog(QWidget* parent) : QDialog(parent) {
  // The form may be local: the widgets that setupUi makes are children of the dialog and outlive
  // it.
  Ui_SelectPrinterDialog form;
  form.setupUi(this);
  m_printers = form.comboBox_Printer;
}

void SelectPrinterDialog::setPrinterItems(const Items& items) {
  m_printers->clear();
  for (const auto& [text, itemData] : items) m_printers->addItem(text, itemData);
}

void SelectPrinterDialog::setCurrentData(const QVariant& data) {
  // Data that no entry carries gives index -1, which leaves nothing chosen, and getCurrentData
  // then returns an invalid QVariant.
  m_printers->setCurrentIndex(m_printers->findData(data));
}

QVariant SelectPrinterDialog::getCurrentData() const { return m_printers->currentData(); }

}  // namespace zarn
