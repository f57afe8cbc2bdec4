#pragma once

#include <QToolButton>

/// Offers to turn a volume (`cranialCaudal`) or a partner's surfaces upside down.
class CFlipButton : public QToolButton {
  Q_OBJECT

 public:
  explicit CFlipButton(bool cranialCaudal, QWidget* parent = nullptr);
};

/// Shows a small bar with one such button over the 3-D view of `window`, and returns the button.
CFlipButton* createVolumeViewOptionsToolbar(QWidget& window, bool cranialCaudal);
