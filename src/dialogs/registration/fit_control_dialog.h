#pragma once

#include <QDialog>
#include <vector>

class QBoxLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

/// The small window beside a running fit: it shows that the fit runs and lets the user stop it,
/// then tells the outcome and lets the user accept it, cancel it or restart at another grey level.
/// It only shows and asks; whoever runs the fit listens to its signals. Over its parent's window it
/// stands where it covers none of the window's controls, and moves on where it grows over one.
class DlgFitControl : public QDialog {
  Q_OBJECT

 public:
  enum class State { Calculating, Terminating, Finished };

  explicit DlgFitControl(QWidget* parent = nullptr);

  State state() const { return m_state; }
  void setState(State state);
  /// Shows the outcome and the finished layout: a failure after the stop button as cancelled,
  /// any other with its reason when there is one; a fit with a reason kept its place but did not
  /// hold, and shows that instead of success. A reason that is `whole` says itself what to do.
  void OnFitFinished(bool fitOK, const QString& reason = {}, bool whole = false);
  /// Not on the busy indicator that runs while the passes are counted.
  void setValue(int position);
  /// The level that the spin box offers, without `levelEdited`.
  void setThreshholdValue(int level);
  void setLevelRange(int lowest, int highest, int step);
  int level() const;
  QString resultText() const;
  bool areAdvancedOptionsShown() const;

 signals:
  /// The stop button.
  void canceled();
  void restartRequested();
  /// The user typed or stepped to another level.
  void levelEdited(int level);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  /// Stands clear of the window's controls: narrower than its whole title if it must, its texts
  /// in more lines, and at last narrow.
  void placeClear();
  /// Narrow, the stop button stands under the progress bar and the threshold's box and the
  /// restart button under the threshold's label; else each beside the other.
  void setNarrow(bool narrow);
  void arrangeDetails(bool narrow);
  /// The width below which something in it is squeezed.
  int leastWidth() const;
  /// As high as its texts need at `width`.
  QSize sizeAt(int width) const;
  /// Its sizes from its present width down to its least, each as high as its texts need.
  std::vector<QSize> narrowerSizes() const;
  void onAdvancedButtonToggled(bool on);
  void build();
  QGroupBox* buildResultGroup();
  QGroupBox* buildProgressGroup();
  QGroupBox* buildDetailsGroup();

  State m_state = State::Calculating;
  bool m_settingLevel = false;
  QString m_calculatingTitle;
  QString m_successText;
  QString m_canceledText;
  QString m_failedText;
  QString m_retryText;
  QGroupBox* m_resultGroup = nullptr;
  QLabel* m_resultText = nullptr;
  QPushButton* m_cancelButton = nullptr;
  QPushButton* m_acceptButton = nullptr;
  QPushButton* m_advancedButton = nullptr;
  QGroupBox* m_progressGroup = nullptr;
  bool m_placing = false;
  QBoxLayout* m_progressRow = nullptr;
  QProgressBar* m_progressBar = nullptr;
  QPushButton* m_stopButton = nullptr;
  QGroupBox* m_detailsGroup = nullptr;
  QGridLayout* m_detailsGrid = nullptr;
  QSpinBox* m_levelBox = nullptr;
  QPushButton* m_restartButton = nullptr;
};
