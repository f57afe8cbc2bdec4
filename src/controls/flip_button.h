#pragma once

#include <QToolButton>

/// Offers to turn a volume (`cranialCaudal`) or a partner's surfaces upside down.
class CFlipButton : public QToolButton {
  Q_OBJECT

 public:
  explicit CFlipButton(bool cranialCaudal, QWidget* parent = nullptr);

  /// 0 and 1 by turns, a turn each call; 0 at first.
  int toggleState() { return m_state ^= 1; }
  void resetState() { m_state = 0; }

 private:
  int m_state = 0;
};

/// Shows a small bar with one such button over the 3-D view of `window`, and returns the button.
CFlipButton* createVolumeViewOptionsToolbar(QWidget& window, bool cranialCaudal);
