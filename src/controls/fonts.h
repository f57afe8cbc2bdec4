#pragma once

#include <QString>

class QWidget;

/// The installed font file that serves for a font of "/images/fonts/"; empty when there is none.
QString getFontFile(const QString& resourceName);

/// Makes the fonts of the labels known to Qt.
void registerApplicationFonts();

/// QT_SCALE_FACTOR, but at least 1.
double getQtScaleFactor();

/// The font sizes that suit the screen on which the main window opens.
class FontController {
 public:
  /// Stands for a system without a screen.
  static constexpr double kNoScreen = -1;

  FontController();
  /// For a screen of that many device pixels across, or `kNoScreen`.
  explicit FontController(double screenWidth);

  void applyApplicationFont() const;
  /// Gives all widgets below `root` the size that belongs to their class.
  void applyFonts(QWidget* root, bool largeLabels = false) const;
  void setFontSize(QWidget* widget, int nominalSize) const;

 private:
  void applyFontByClass(QWidget* widget, bool largeLabels) const;

  bool m_pixelSizing = false;
  int m_appPixelSize = 11;
};
