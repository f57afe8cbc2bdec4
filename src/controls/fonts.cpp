/*
 * Finds font files on the system and sizes fonts by the width of the screen. The constructor
 * settles whether sizes count as pixels or points, and `applyApplicationFont` and `applyFonts`
 * follow that choice. `applyFonts` walks the widget tree, where `applyFontByClass` picks the size
 * by widget class.
 */
#include "controls/fonts.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "support/settings/window_settings.h"

namespace {

constexpr double kPixelsPerNominalSize = 1.375;

/// None when the system has no screen.
std::optional<double> widthOfMainWindowScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QVariant position = openWindowSettings()->value("pos");
  if (screen && position.isValid()) {
    // A stored position that lies on no screen falls back to the first one.
    screen = QGuiApplication::screens().first();
    for (QScreen* candidate : QGuiApplication::screens()) {
      // The offset still finds the screen of a window slightly past its corner: (-8, -8) is tested
      // as (22, 22).
      if (candidate->geometry().contains(position.toPoint() + QPoint(30, 30))) screen = candidate;
    }
  }
  if (!screen) return std::nullopt;
  // Physical pixels: 1280 at a ratio of 1.5 counts as 1920.
  return screen->size().width() * screen->devicePixelRatio();
}

bool isAnyOf(const QWidget* widget, std::initializer_list<const char*> classes) {
  return std::ranges::any_of(classes, [&](const char* name) { return widget->inherits(name); });
}

}  // namespace

QString getFontFile(const QString& resourceName) {
  QStringList candidates;
  // Candidates run from special to general and the first that exists wins: a name with "-It" tries
  // the italic face before the regular one.
  if (resourceName.contains("CJK")) candidates << "opentype/noto/NotoSansCJK-Regular.ttc";
  if (resourceName.contains("-It")) candidates << "truetype/noto/NotoSans-Italic.ttf";
  if (resourceName.contains("andika")) candidates << "truetype/andika/Andika-Regular.ttf";
  candidates << "truetype/noto/NotoSans-Regular.ttf"
             << "truetype/dejavu/DejaVuSans.ttf";
  for (const QString& candidate : candidates) {
    const QString path = "/usr/share/fonts/" + candidate;
    if (QFileInfo::exists(path)) return path;
  }
  return {};
}

void registerApplicationFonts() {
  for (const char* name : {"MyriadPro-Regular.otf", "MyriadPro-It.otf", "andika-R.ttf"}) {
    QFontDatabase::addApplicationFont(getFontFile(QString("/images/fonts/") + name));
  }
}

double getQtScaleFactor() {
  // An unset or unreadable variable converts to 0, which is raised to 1, as is a factor below 1.
  return std::max(1.0, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
}

// Without a screen the application font keeps its 11 pixels, but the others are sized in pixels.
FontController::FontController() : FontController(widthOfMainWindowScreen().value_or(kNoScreen)) {}

FontController::FontController(double screenWidth) : m_pixelSizing(screenWidth >= 1400) {
  if (screenWidth == kNoScreen) {
    m_pixelSizing = true;
  } else if (m_pixelSizing) {
    // A width of 1920 gives 15 pixels, 1600 or 3840 gives 13; below 1400 this is not reached and
    // sizes stay in points.
    m_appPixelSize = screenWidth >= 1850 && screenWidth < 2600 ? 15 : 13;
  }
}

void FontController::applyApplicationFont() const {
  if (!m_pixelSizing) return;
  QFont font = QApplication::font();
  font.setPixelSize(m_appPixelSize);
  QApplication::setFont(font);
}

void FontController::applyFonts(QWidget* root, bool largeLabels) const {
  static const QStringList kOwnFonts{"aboutTitleLabel", "aboutVersionLabel", "aboutCopyrightLabel",
                                     "aboutUrlLabel", "aboutLicenseLabel"};
  if (!root) return;
  for (QWidget* child : root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Skips the whole subtree of such a label, not just its own font.
    if (kOwnFonts.contains(child->objectName())) continue;
    applyFontByClass(child, largeLabels);
    applyFonts(child, largeLabels);
  }
}

void FontController::applyFontByClass(QWidget* widget, bool largeLabels) const {
  // Combo boxes get only their height here; their font follows in the last branch.
  if (isAnyOf(widget, {"QPushButton", "QComboBox"})) widget->setFixedHeight(22);
  if (widget->inherits("QPushButton")) {
    widget->setSizePolicy(QSizePolicy::Fixed, widget->sizePolicy().verticalPolicy());
    setFontSize(widget, 11);
  } else if (isAnyOf(widget, {"QLabel", "QTextEdit", "QGroupBox", "QCheckBox", "QRadioButton"})) {
    setFontSize(widget, largeLabels ? 12 : 8);
  } else if (isAnyOf(widget,
                     {"QLineEdit", "QSlider", "QComboBox", "QDialogButtonBox", "QPlainTextEdit"})) {
    setFontSize(widget, 8);
  }
}

void FontController::setFontSize(QWidget* widget, int nominalSize) const {
  if (!widget) return;
  QFont font = widget->font();
  if (m_pixelSizing) {
    // The cast drops the fraction: 8 gives 11 pixels, 11 gives 15 and 12 gives 16.
    font.setPixelSize(static_cast<int>(nominalSize * kPixelsPerNominalSize));
  } else {
    font.setPointSize(nominalSize);
  }
  widget->setFont(font);
}
