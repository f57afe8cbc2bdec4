#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <set>
#include <vector>

namespace Ui {
class DlgSelectPrintoutClass;
}

/// The outcome of the drilling plan's selection pass: one row per plaster configuration, one
/// column per safety pin or implant, each cell the status word of that position ("ok", "fail",
/// "unreachable", or "-" where it was not evaluated).
struct PrintoutGrid {
  struct Column {
    bool implant = false;
    /// The implant's tooth number in the case's notation, or the pin's reference number.
    int number = 0;
    /// An implant of the other jaw, which this plan does not set.
    bool otherJaw = false;
    /// An implant whose sleeve the template does not hold, which this plan does not set either.
    bool sleeveLeftOut = false;
  };
  std::vector<Column> columns;
  /// Row by row, each as long as `columns`.
  std::vector<std::vector<QString>> cells;
};

/// The row offered first: the one with the most "ok" cells, ties to the lower row; 0 without rows.
int preselectedPrintoutRow(const PrintoutGrid& grid);

/// Shows the grid and lets the user choose the configurations to print.
class DlgSelectPrintout : public QDialog {
  Q_OBJECT

 public:
  /// With `singleSelection` one row may be chosen, otherwise each click toggles a row.
  explicit DlgSelectPrintout(bool singleSelection, QWidget* parent = nullptr);
  ~DlgSelectPrintout() override;

  void fillConfigurationTable(const PrintoutGrid& grid);

  /// The chosen rows, filled by `accept`.
  std::set<int> selectedRows;

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void updateOkButton();
  std::set<int> rowsOfSelection() const;

  std::unique_ptr<Ui::DlgSelectPrintoutClass> m_ui;
};
