#pragma once

#include <QWidget>
#include <vector>

class ICommandSink;
class QComboBox;
class QToolButton;

/// The buttons and the list of view directions in the corner of the 3-D view.
class VolumeViewButtonsBar : public QWidget {
  Q_OBJECT

 public:
  enum IconType { kBoneIcon = 1, kClippingIcon = 4, kSettingsIcon = 5 };

  VolumeViewButtonsBar(ICommandSink& commands, QWidget* parent);

  QToolButton* increaseBoneLevelButton() const { return m_increase; }
  QToolButton* hideDICOMButton() const { return m_bone; }
  QToolButton* autoClippingButton() const { return m_clipping; }
  QToolButton* viewSettingsButton() const { return m_settings; }
  QToolButton* reduceBoneLevelButton() const { return m_reduce; }

  /// A partner's order has no volume, so only the list stays.
  void updateForState(bool editing, bool hasPrentixData);
  /// Where the view is too low for the bar to leave its picture in sight, the bar folds to an
  /// arrow at its right end, which opens it over the picture and folds it again. Made foldable,
  /// it is folded; made whole again, it shows everything and the arrow goes.
  void setFoldable(bool foldable);
  bool isFolded() const { return m_folded; }
  QToolButton* foldButton() const { return m_fold; }
  /// Its width opened, whether it is folded now or not.
  int unfoldedWidth() const;
  /// `kind` is 1 to 3 for the bone (volume, hidden, surface), else 1 for on. False for another
  /// type.
  bool setViewBarButtonIcon(int type, int kind);
  /// 1 is the bone's button, 2 the clipping and 3 the settings button. False for another number.
  bool setButtonToolTip(int button, const QString& text);
  void setIncreaseBoneLevelToolTip(const QString& text);
  void setReduceBoneLevelToolTip(const QString& text);
  /// All but the bone's button.
  void enableButtons(bool enabled = true);
  void disableButtons() { enableButtons(false); }
  void retranslateViewTypes();
  /// Shows the direction 1 to 6 in the list, without choosing it; others change nothing.
  void showViewDirection(int direction);

 signals:
  /// The bar took another width as it folded or opened.
  void foldToggled();

 public slots:
  void defaultViewActivated(int iVal);

 private:
  QToolButton* addButton(const QString& name, const QString& picture, const QSize& size,
                         const char* toolTip);
  void addViewTypes();
  void toggleFolded();
  void showItems();
  /// The items that the bar shows opened, for the case that it shows.
  std::vector<QWidget*> openedItems() const;

  ICommandSink& m_commands;
  QToolButton* m_increase;
  QToolButton* m_bone;
  QToolButton* m_clipping;
  QToolButton* m_settings;
  QToolButton* m_reduce;
  QComboBox* m_viewTypes;
  QToolButton* m_fold = nullptr;
  bool m_editing = true;
  bool m_hasPrentixData = false;
  bool m_foldable = false;
  bool m_folded = false;
};
