#include "controls/help_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <utility>

namespace {

constexpr int kTextWidth = 200;
constexpr int kTextPadding = 5;
/// However low its window, a help shows this much of its text.
constexpr int kLeastTextHeight = 80;

}  // namespace

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent), m_title(new QLabel), m_text(new QTextEdit), m_closeButton(new QToolButton) {
  setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
  // It comes up while the user works in a view, which has to keep the keys.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
  setStyleSheet("background-color:#898989; border: 1px solid #4d4c4c;");
  setMouseTracking(true);

  m_title->setObjectName("title");
  m_title->setFont(QFont("Verdana"));
  m_title->setAlignment(Qt::AlignCenter);
  m_title->setMargin(2);

  auto* closeButton = static_cast<QToolButton*>(m_closeButton);
  closeButton->setObjectName("close_btn");
  closeButton->setIcon(QIcon(":/images/Hilfe-Fenster/Hilfe_Close_Btn.png"));
  closeButton->setIconSize({14, 13});
  closeButton->setLayoutDirection(Qt::RightToLeft);
  connect(closeButton, &QToolButton::clicked, this, &HelpWindow::hideAndReset);

  m_text->setObjectName("hilfe_text");
  m_text->setFixedWidth(kTextWidth);
  m_text->setReadOnly(true);
  m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_text->setStyleSheet("padding: 5px; border: none; background-color: #dcdbdb; color:#e2001a;");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(2);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  for (QWidget* part : std::initializer_list<QWidget*>{m_title, m_text, closeButton}) {
    part->setMouseTracking(true);
    layout->addWidget(part);
  }
  updateTitle();
}

void HelpWindow::setMode(Mode mode) {
  m_mode = mode;
  updateTitle();
}

void HelpWindow::setFolded(bool folded) {
  if (std::exchange(m_folded, folded) == folded) return;
  m_text->setVisible(!folded);
  m_closeButton->setVisible(!folded);
  // Folded, it stands beside the menus, no higher than their bar.
  m_title->setMargin(folded ? 0 : 2);
  updateTitle();
  if (!folded && m_textHeight > 0) fitText();
  adjustSize();
}

QString HelpWindow::plainText() const { return m_text->toPlainText(); }

QSize HelpWindow::unfoldedSize() const {
  if (!m_folded) return size();
  const QMargins around = layout()->contentsMargins() + contentsMargins();
  const int spacing = layout()->spacing();
  // The title's margin is that of the open window, and the text as high as it would be fitted.
  const int title = m_title->sizeHint().height() + 2 * (2 - m_title->margin());
  const int rest =
      title + m_closeButton->sizeHint().height() + 2 * spacing + around.top() + around.bottom();
  int text = m_textHeight;
  if (m_mostHeight > 0)
    text = std::clamp(m_mostHeight - rest, std::min(m_textHeight, kLeastTextHeight), m_textHeight);
  return {kTextWidth + around.left() + around.right(), rest + text};
}

void HelpWindow::updateTitle() {
  const QString title = m_mode == kInfo
                            ? QCoreApplication::translate("InfoWindow_Title", "Info")
                            : QCoreApplication::translate("HelpWindow_Title", "Next Step");
  // Folded, the title is all there is to click, and says that there is more; an info, which warns,
  // in the colours of its text.
  m_title->setText(m_folded ? title + QString::fromUtf8(" ▾") : title);
  m_title->setStyleSheet(m_folded && m_mode == kInfo
                             ? "color:#e2001a; background-color:#dcdbdb; border:none;"
                             : "color:#c5c2c2; border:none;");
}

void HelpWindow::setHelpText(const QString& html) {
  m_text->ensurePolished();
  m_text->setHtml(
      "<html><head><style type=\"text/css\">p{ line-height: 50px; }</style></head>"
      "<body style=\"font-style:normal;\">" +
      html + "</body></html>");
  // The field has no width of its own to wrap at until it has been shown.
  m_text->document()->setTextWidth(kTextWidth - 2 * kTextPadding);
  m_textHeight = qRound(m_text->document()->size().height()) + 2 * kTextPadding;
  m_text->verticalScrollBar()->setValue(0);
  fitText();
  show();
}

void HelpWindow::setMostHeight(int height) {
  if (std::exchange(m_mostHeight, std::max(0, height)) == m_mostHeight) return;
  if (m_textHeight > 0) fitText();
}

void HelpWindow::fitText() {
  // Folded, the layout leaves the text out of its height; it is fitted as it opens.
  if (m_folded) return;
  int shown = m_textHeight;
  if (m_mostHeight > 0) {
    // The title, the button and the margins: the text's part as the layout sizes it, which before
    // the first text is the field's own hint, not its height, is left out.
    const QLayoutItem* text = layout()->itemAt(layout()->indexOf(m_text));
    const int around = layout()->sizeHint().height() - text->sizeHint().height();
    shown =
        std::clamp(m_mostHeight - around, std::min(m_textHeight, kLeastTextHeight), m_textHeight);
  }
  // The whole text shows without a bar; one cut to the room scrolls, unless all that the room
  // leaves out is the blank below its last line.
  const int blank = kTextPadding + qCeil(m_text->document()->documentMargin());
  m_text->setVerticalScrollBarPolicy(shown < m_textHeight - blank ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
  m_text->setFixedHeight(shown);
  adjustSize();
}

void HelpWindow::hideAndReset() {
  hide();
  m_command = oxaGuiCommand::NoGuiCommand;
}

void HelpWindow::mousePressEvent(QMouseEvent* event) { m_dragPosition = event->globalPos(); }

void HelpWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  move(pos() + event->globalPos() - m_dragPosition);
  m_dragPosition = event->globalPos();
}
