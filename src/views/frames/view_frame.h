#pragma once

#include <QFrame>
#include <vector>

#include "support/commands/gui_command.h"
#include "views/view.h"

class QToolButton;

/// A cell of the main window's grid: a render view with a coloured border and a maximise button.
class ViewFrame : public QFrame, public CTarveluneView {
  Q_OBJECT

 public:
  /// Only notes the state and shows it on the button; the window lays the views out.
  void setMaximized(bool on);
  virtual void retranslate();

 signals:
  void minMaxBtnClicked();

 public slots:
  void minMaxButtonClicked();

 protected:
  struct Traits {
    ViewType type;
    const char* objectName;
    const char* style;
    int minimumWidth;
    int minimumHeight;
    int topInset;
    const char* textContext;
    oxaGuiCommand maximizeCommand;
  };

  ViewFrame(ViewGroup& group, const Traits& traits, QWidget* parent);

  virtual void placeButtons() {}
  /// Lays out what the frame shows over the picture, its buttons and its panels, and keeps its
  /// least size taking the buttons.
  void placePanels() override;
  /// The buttons that `placeButtons` puts in the bottom right corner, shown or not.
  virtual std::vector<const QWidget*> cornerButtons() const { return {}; }
  /// How far from the frame's right edge a corner button reaches, opened where it folds.
  virtual int reachFromRight(const QWidget& button) const { return width() - button.x(); }
  /// Keeps the view wide and high enough for its buttons to show whole, none over another,
  /// however far a splitter is dragged: the corner buttons beside the maximise button, and the
  /// buttons on the picture's top above them, and the panel across the top at its least width.
  /// The panels end beside the buttons; a view lower than they reach cuts them.
  void fitMinimumToButtons();
  void resizeEvent(QResizeEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Traits m_traits;
  QToolButton* m_minMaxButton;
};
