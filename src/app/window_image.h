#pragma once

#include <QImage>

class ViewGroup;

/// Side by side or one above the other, on white.
QImage joinImages(const QImage& first, const QImage& second, bool sideBySide, int gap);

/// The four views as they lie in the window, or the one that fills it. Null without views.
QImage pictureOfViews(const ViewGroup& views);
