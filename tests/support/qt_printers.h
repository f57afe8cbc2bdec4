#pragma once

#include <QRect>
#include <QString>
#include <ostream>

/// Lets GoogleTest show a QString as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

/// And a rectangle as its corner and size.
inline void PrintTo(const QRect& rect, std::ostream* out) {
  *out << rect.x() << ", " << rect.y() << " " << rect.width() << " x " << rect.height();
}
