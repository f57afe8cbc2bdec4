#pragma once

#include <QDialog>
#include <memory>

class CTarveluneView;
class QColor;
namespace Ui {
class DlgLogoClass;
}

/// The edition's powered-by logo on a flat button, which a view lays over the bottom left of its
/// frame so that it is part of a screen print. It takes no input of its own.
class DlgLogo : public QDialog {
  Q_OBJECT

 public:
  /// The logo is scaled to the largest size that fits 200 x 30 with its own proportions; an empty
  /// one leaves the button blank.
  DlgLogo(const QPixmap& logo, QWidget* parent);
  ~DlgLogo() override;

  /// Takes the panel into the view's frame, frameless, on the view's background.
  void attachTo(CTarveluneView& view, const QColor& background);
  /// Null until a view has taken the panel.
  CTarveluneView* view() const { return m_view; }
  /// 200 x 30, 36 px from the frame's left with its top 35 px above the frame's bottom. Nothing
  /// happens before a view has taken the panel.
  void placePanelBottomLeft();

 private:
  std::unique_ptr<Ui::DlgLogoClass> m_ui;
  CTarveluneView* m_view = nullptr;
};
