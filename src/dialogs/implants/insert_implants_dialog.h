#pragma once

#include <QDialog>
#include <array>
#include <vector>

#include "dialogs/implants/implant_selection.h"
#include "dialogs/implants/implant_slots.h"

class QLabel;
class QModelIndex;
class QTableView;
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
  ~InsertImplantsDlg() override;

  void UpdateTeeth(State state);
  /// 0 upper, 1 lower, 2 none.
  void setInsertMode(int jaw);
  void setFdiNotation();
  void setAmericanNotation();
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
    QTableView* table = nullptr;
    /// What the table's columns take to show every text whole.
    int contentWidth = 0;
  };

  QWidget* makeTeeth(int half);
  QTableView* makeTable(int half);
  /// Wide enough for the whole names, as far as the screen has room.
  void fitTablesToTheirTexts();
  SlotMap& currentSlots() { return m_state.jaw == 0 ? m_slots.first : m_slots.second; }
  void fillSlots();
  void tableClicked(const QModelIndex& index);
  int quadrantOf(int half) const { return (m_state.jaw == 0 ? 1 : 3) + half; }
  /// The tooth that stands at a place of the half, counted from the left.
  static int toothAt(int half, int place) { return half == 0 ? kTeeth - place : place + 1; }
  void refresh();
  void refreshHalf(int half);

  State m_state;
  /// Upper and lower jaw.
  std::pair<SlotMap, SlotMap> m_slots = makeSlotMaps();
  std::array<Half, 2> m_halves;
  QLabel* m_messageLabel;
  QToolButton* m_detailsButton;
  QPushButton* m_predefinedButton;
  QPushButton* m_axialButton;
  QPushButton* m_okButton;
};
