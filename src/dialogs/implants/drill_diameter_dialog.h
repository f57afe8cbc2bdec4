#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class oxaImplant;

/// Offers the pilot drills that suit the size class of an implant's series. Not modal: it deletes
/// itself once it is closed, either way.
class QDlgSurgicalKitSelect : public QDialog {
  Q_OBJECT

 public:
  explicit QDlgSurgicalKitSelect(QWidget* parent = nullptr);

  /// Offers the drills of the implant, the current one first chosen; without a drill that matches,
  /// the widest. Without an implant the dialog changes nothing.
  void showAbutmentSelectDialog(oxaImplant* implant, int command);

  /// The chosen diameter; empty for a series without size class.
  QString getSelectedKit() const;

  /// Asked on Ok: an implant that may not change keeps its drill. Without it, any may.
  std::function<bool(const oxaImplant&)> mayChange;

 public slots:
  /// Gives the implant the chosen drill; with none offered the implant keeps its own.
  void accept() override;
  void reject() override;

 signals:
  /// The implant has another drill: the toolbar of `command` and the implant's widgets are stale.
  void drillDiameterChanged(oxaImplant& implant, int command);

 private:
  QComboBox* m_comboBox;
  oxaImplant* m_implant = nullptr;
  int m_command = 0;
};
