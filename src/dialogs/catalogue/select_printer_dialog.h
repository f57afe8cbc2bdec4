#pragma once

#include <QDialog>

#include "catalogue/printers/printer_selection.h"

class QComboBox;

namespace zarn {

/// Asks which 3-D printer the drilling template is computed for.
class SelectPrinterDialog final : public QDialog, public ISelectPrinterGui {
  Q_OBJECT

 public:
  explicit SelectPrinterDialog(QWidget* parent = nullptr);

  int exec() override { return QDialog::exec(); }
  void setPrinterItems(const Items& items) override;
  void setCurrentData(const QVariant& data) override;
  QVariant getCurrentData() const override;

 private:
  QComboBox* m_printers;
};

}  // namespace zarn
