#pragma once

#include <QDialog>
#include <array>
#include <vector>

#include "dialogs/implants/implant_selection.h"

class QLabel;
class QTableWidget;
class QToolButton;
class SlotToolButton;

/// The tooth chart of one jaw, without the third molars. It changes nothing itself: it signals what
/// the user asks for and shows what it is then given.
class InsertImplantsDlg : public QDialog {
  Q_OBJECT

 public:
  struct State {
    /// 0 upper, 1 lower. With any other the teeth cannot be clicked.
    int jaw = 2;
    bool americanNotation = false;
    std::vector<PlacedImplant> implants = {};
    ImplantSelection predefined = {};
  };

  explicit InsertImplantsDlg(QWidget* parent);

  void UpdateTeeth(State state);
  /// False takes the tables away, with the button that brings them back.
  void setDetailsVisible(bool visible);

 signals:
  void implantPositionClicked(int quadrant, int tooth);
  void deleteImplantRequested(int quadrant, int tooth);
  void unlockImplantRequested(int quadrant, int tooth);
  void predefinedImplantRequested();
  /// The dialog hides itself after this.
  void switchToAxileView();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  static constexpr int kTeeth = 7;

  /// The left half of the chart, or the right.
  struct Half {
    std::array<SlotToolButton*, kTeeth> buttons{};
    QTableWidget* table = nullptr;
  };

  QWidget* makeTeeth(int half);
  QTableWidget* makeTable(int half);
  int quadrantOf(int half) const { return (m_state.jaw == 0 ? 1 : 3) + half; }
  /// The tooth that stands at a place of the half, counted from the left.
  static int toothAt(int half, int place) { return half == 0 ? kTeeth - place : place + 1; }
  void refresh();
  void refreshHalf(int half);

  State m_state;
  std::array<Half, 2> m_halves;
  QLabel* m_messageLabel;
  QToolButton* m_detailsButton;
  QPushButton* m_predefinedButton;
  QPushButton* m_axialButton;
  QPushButton* m_okButton;
};
