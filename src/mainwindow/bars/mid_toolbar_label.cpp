/*
 * Splits a long label text near its middle and remembers the position, so that setWrap() can take
 * that break out again before laying the text out anew. A break that came with the text is kept,
 * while further ones become blanks.
 */
#include "mainwindow/bars/mid_toolbar_label.h"

#include <utility>

namespace {

constexpr int kShortestWrapped = 27;

// Behind the blank or comma that is nearest to the middle.
int findBreak(const QString& text) {
  const auto separates = [&](int i) { return text[i] == ' ' || text[i] == ','; };
  // Searches outward from the middle to both sides; text without a blank or comma is cut at the
  // middle.
  for (int i = text.size() / 2; i < text.size(); ++i) {
    if (separates(i)) return i + 1;
    if (separates(text.size() - i - 1)) return text.size() - i;
  }
  return text.size() / 2;
}

}  // namespace

QString MidToolbarLabel::insertLineBreak(QString text) {
  m_breakPos = -1;
  if (const int first = text.indexOf('\n'); first >= 0) {
    return text.replace('\n', ' ').replace(first, 1, '\n');
  }
  if (!m_wrap || text.size() < kShortestWrapped) return text;
  m_breakPos = findBreak(text);
  return text.insert(m_breakPos, '\n');
}

void MidToolbarLabel::setWrappedText(const QString& text) {
  setText(m_lineBreakMode ? insertLineBreak(text) : text);
}

void MidToolbarLabel::setWrap(bool on) {
  if (std::exchange(m_wrap, on) == on) return;
  if (!m_lineBreakMode) {
    setWordWrap(on);
    return;
  }
  QString unbroken = text();
  // Only a break that still stands where insertLineBreak() put it is removed.
  if (m_breakPos >= 0 && unbroken.indexOf('\n') == m_breakPos) unbroken.remove(m_breakPos, 1);
  setWrappedText(unbroken);
}

void MidToolbarLabel::mousePressEvent(QMouseEvent*) { emit clicked(); }

void MidToolbarLabel::enterEvent(QEvent*) {
  if (m_kind == kValue) emit plusMinusOpenSignal(this);
}

void MidToolbarLabel::leaveEvent(QEvent*) {
  if (m_kind == kValue) emit plusMinusCloseSignal(this);
}
