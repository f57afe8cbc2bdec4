#pragma once

#include <QColor>
#include <QString>
#include <QVector>
#include <QWidget>
#include <map>

class MidToolbarLabel;
class QProgressBar;
class QPushButton;
class QSlider;
struct PanelModel;

/// The row of labels that a middle toolbar shows for the active object, with its opacity slider,
/// progress bar and add-implant button. Both middle toolbars hold one and show the same
/// `PanelModel` through `showModel`; a click on a label reaches the owner as `labelClicked`.
class ObjectPanel : public QWidget {
  Q_OBJECT

 public:
  explicit ObjectPanel(QWidget* parent = nullptr);

  /// The first label with that id; null for none.
  MidToolbarLabel* findLabel(int id) const;
  const QVector<MidToolbarLabel*>& labels() const { return m_labels; }
  QSlider& opacitySlider() const { return *m_opacitySlider; }
  /// Shown while the template is computed; a press on it asks to stop.
  QProgressBar& progressBar() const { return *m_progressBar; }
  /// Off, the labels and buttons take no input whatever the model says, until they are switched
  /// on again; the progress bar stays as it is.
  void setLabelsEnabled(bool enabled);

  /// Shows, hides, enables and disables the parts that the model names; the others stay.
  void showModel(const PanelModel& model);
  /// Writes the texts by label id, and the lock picture for a locked or unlocked object.
  void showTexts(const std::map<int, QString>& texts);
  void showLocked(bool locked);
  /// A picture of the toolbar's folder, or a full resource name that starts with ":"; an empty
  /// name leaves the label as it is.
  void showPicture(int id, const QString& picture);
  /// The swatch in `colour`.
  void setSwatchColour(const QColor& colour);
  /// Moves the slider to the object's opacity without reporting a choice; the tip tells the value
  /// as it is stored, which the slider keeps within 10 to 100.
  void showOpacity(int percent);
  void hideAllPanelLabels();
  void setOpacityToolTip(int value);

 signals:
  void labelClicked(int id);
  /// A value label's plus or minus box is to open or close at it.
  void plusMinusOpenRequested(MidToolbarLabel* label);
  void plusMinusCloseRequested(MidToolbarLabel* label);
  void opacityChosen(int percent);
  void progressBarClicked();
  void addImplantClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void addLabels();
  /// Long texts break into two lines while the row would not fit the room that its parent, the
  /// strip's viewport, gives it in one.
  void fitToRoom();
  QWidget* partOf(int id) const;

  QVector<MidToolbarLabel*> m_labels;
  QSlider* m_opacitySlider;
  QProgressBar* m_progressBar;
  bool m_labelsEnabled = true;
  QPushButton* m_addImplantButton;
};
