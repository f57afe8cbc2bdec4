#pragma once

#include <QDialog>

class QComboBox;

/// Offers the pilot drills that suit a guide kit.
class QDlgSurgicalKitSelect : public QDialog {
  Q_OBJECT

 public:
  QDlgSurgicalKitSelect(const QString& series, const QString& drillDiameter, QWidget* parent);

  /// The chosen diameter. A series without drills cannot be accepted.
  QString getSelectedKit() const;

 private:
  QComboBox* m_comboBox;
};
