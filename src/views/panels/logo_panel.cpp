/*
 * Shows a logo on a flat button in a dialog that `attachTo` turns into a child of a view's frame.
 * The logo is scaled once, at construction. The place is computed from the frame's height at the
 * call, so a resized frame needs `placePanelBottomLeft` again.
 */
#include "views/panels/logo_panel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QPushButton>

#include "views/view.h"

namespace Ui {

class DlgLogoClass {
 public:
  QGridLayout* gridLayout;
  QPushButton* pushButton_Logo;

  void setupUi(QDialog* panel) {
    if (panel->objectName().isEmpty()) panel->setObjectName("DlgLogoClass");
    panel->resize(180, 60);
    gridLayout = new QGridLayout(panel);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setSpacing(0);
    gridLayout->setSizeConstraint(QLayout::SetMaximumSize);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    pushButton_Logo = new QPushButton(panel);
    pushButton_Logo->setObjectName("pushButton_Logo");
    QSizePolicy policy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    policy.setHeightForWidth(pushButton_Logo->sizePolicy().hasHeightForWidth());
    pushButton_Logo->setSizePolicy(policy);
    gridLayout->addWidget(pushButton_Logo, 0, 0, 1, 1);
    retranslateUi(panel);
    QMetaObject::connectSlotsByName(panel);
  }

  void retranslateUi(QDialog* panel) {
    panel->setWindowTitle(QCoreApplication::translate("DlgLogoClass", "DlgLogo"));
    pushButton_Logo->setText(QString());
  }
};

}  // namespace Ui

namespace {

constexpr QSize kLogoSize(200, 30);

}  // namespace

DlgLogo::DlgLogo(const QPixmap& logo, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::DlgLogoClass>()) {
  m_ui->setupUi(this);
  QPushButton& button = *m_ui->pushButton_Logo;
  button.setStyleSheet("background:none; border:none; ");
  if (!logo.isNull()) {
    // A 400 x 100 logo becomes 120 x 30.
    button.setIcon(logo.scaled(kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  button.setIconSize(kLogoSize);
  button.setFocusPolicy(Qt::NoFocus);
}

// Defaulted here because the `unique_ptr` needs the complete `Ui::DlgLogoClass` to delete it.
DlgLogo::~DlgLogo() = default;

void DlgLogo::attachTo(CTarveluneView& view, const QColor& background) {
  // A dialog is a window even when it has a parent, hence both tests. `setParent` hides the panel,
  // which then has to be shown again.
  if (parentWidget() != &view.frame() || isWindow()) {
    setParent(&view.frame(), Qt::Widget | Qt::FramelessWindowHint);
  }
  // Set before the placing, which returns at once without a view.
  m_view = &view;
  placePanelBottomLeft();
  setStyleSheet("DlgLogo { background-color: " + background.name() + "; }");
}

void DlgLogo::placePanelBottomLeft() {
  if (!m_view) return;
  const QWidget& frame = m_view->frame();
  // In a frame 600 px high the top is at 565, which leaves 5 px below the panel.
  setGeometry(36, frame.height() - 35, kLogoSize.width(), kLogoSize.height());
}
