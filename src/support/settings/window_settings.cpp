/*
 * Keeps the main window's size, place, folders and rendering choices between runs. Every access to
 * the window's group goes through openWindowSettings, which picks the store, so that the plain
 * text functions and WindowSettings see the same entries. A run constructs WindowSettings, reads
 * it, lets others change its folders and writes it at the end. The window's geometry is stored and
 * restored apart from that, straight from and to the widget.
 */
#include "support/settings/window_settings.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "support/files/platform.h"
#include "support/texts/dates.h"

namespace {

// Pairs each stored key with its member, so that read and write cover the same folders; a new
// folder needs a row here. Renaming a key loses what earlier runs stored under it.
constexpr std::pair<const char*, QString WindowSettings::*> kFolders[] = {
    {"DCMImportDir", &WindowSettings::dcmImportDir},
    {"lastOpenMeshDir", &WindowSettings::lastOpenMeshDir},
    {"scOpenDir", &WindowSettings::scOpenDir},
    {"OpenDemoCaseDir", &WindowSettings::openDemoCaseDir},
    {"cadExportDir", &WindowSettings::cadExportDir},
    {"iplImportDir", &WindowSettings::iplImportDir},
};

// What Qt gives a window that nobody has sized.
constexpr QSize kUnsetSize(640, 480);
// A stored width or height below this is not believed when the window is restored.
constexpr int kSmallestExtent = 100;

QString currentDateTimeText() { return formatDateTime(QDateTime::currentDateTime(), true, true); }

// Tests a point 30 pixels right of and below the window's corner, about where the title bar can be
// grabbed. A window at (-20, -10) is tested at (10, 20) and counts as within reach on a screen
// that starts at (0, 0).
bool isWithinReach(const QPoint& position) {
  const QPoint titleBar = position + QPoint(30, 30);
  return std::ranges::any_of(QGuiApplication::screens(), [&](const QScreen* screen) {
    return screen->geometry().contains(titleBar);
  });
}

}  // namespace

std::unique_ptr<QSettings> openWindowSettings() {
  auto store = qEnvironmentVariableIsEmpty("TARVELUNE_DATA_ROOT")
                   ? std::make_unique<QSettings>()
                   : std::make_unique<QSettings>(
                         QDir(getDataRoot()).filePath("settings/window.ini"), QSettings::IniFormat);
  // The group stays open in the returned store, so callers use bare keys such as "size".
  store->beginGroup(kWindowSettingsGroup);
  return store;
}

// Taken once, so that read and write stamp the same start for this run.
WindowSettings::WindowSettings() : runStartTime(currentDateTimeText()) {}

QString WindowSettings::cadExportProposal(const QString& fileName) const {
  return cadExportDir.isEmpty() ? fileName : cadExportDir + QDir::separator() + fileName;
}

void WindowSettings::read() {
  const auto store = openWindowSettings();
  for (const auto& [key, folder] : kFolders) this->*folder = store->value(key).toString();
  useUnicodeTooltips = store->value("useUnicodeTooltips", true).toBool();
  useGPURender = store->value("useGPURender", true).toBool();
  // The two flags follow from useGPURender, and their stored values are not read. After a read
  // they are opposites, although both start as true.
  useHWRender = useGPURender;
  useSWRender = !useGPURender;
  store->setValue("startDate", runStartTime);
  store->setValue("endDate", runStartTime);
}

void WindowSettings::write() const {
  const auto store = openWindowSettings();
  for (const auto& [key, folder] : kFolders) store->setValue(key, this->*folder);
  store->setValue("useGPURender", useGPURender);
  // Stored as "1" or "0"; toBool takes the text "0" as false, so useUnicodeTooltips, written the
  // same way, survives the round trip.
  store->setValue("useHWRender", QString::number(useHWRender));
  store->setValue("useSWRender", QString::number(useSWRender));
  store->setValue("useUnicodeTooltips", QString::number(useUnicodeTooltips));
  store->setValue("startDate", runStartTime);
  store->setValue("endDate", currentDateTimeText());
}

void restoreWindowGeometry(QWidget& window) {
  const auto store = openWindowSettings();
  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize size = store->value("size", kUnsetSize).toSize();
  // This size doubles as the mark for "nothing stored", so a window stored at exactly 640 x 480 is
  // also laid out anew, and its stored position is not used.
  if (size == kUnsetSize) {
    // Nine tenths of the free desktop, centred: 1920 x 1040 gives 1728 x 936.
    const QSize most(desktop.width() * 9 / 10, desktop.height() * 9 / 10);
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, most, desktop));
    return;
  }

  // Width and height are replaced separately: a stored 80 x 700 becomes 600 x 700.
  QSize restored(size.width() < kSmallestExtent ? 600 : size.width(),
                 size.height() < kSmallestExtent ? 500 : size.height());
  QPoint position = window.pos();
  if (store->contains("pos")) {
    position = store->value("pos").toPoint();
    // Happens, for example, when the screen that the window was on is no longer connected.
    if (!isWithinReach(position)) position = desktop.topLeft();
  }
  // A window stored on a larger screen would hide its own edges, and the exit button with them.
  // Filling the screen is not enough, as the frame comes on top: such a window opens maximised,
  // which the window manager fits frame and all.
  const QScreen* screen = QGuiApplication::screenAt(position + QPoint(30, 30));
  // No screen is found when the tested point lies outside them all; the primary desktop then sets
  // the limits.
  const QRect area = screen ? screen->availableGeometry() : desktop;
  const bool fillsTheScreen =
      restored.width() >= area.width() || restored.height() >= area.height();
  // The size must be cut before the position is, as the position's limits are worked out from it.
  restored = restored.boundedTo(area.size());
  // QRect::right() is left + width - 1, hence the + 1. On an area from 0 to 1919, a window 800
  // wide stored at x = 1500 moves to 1920 - 800 = 1120. A position further left stays.
  position.setX(std::min(position.x(), area.right() + 1 - restored.width()));
  position.setY(std::min(position.y(), area.bottom() + 1 - restored.height()));
  window.resize(restored);
  // With nothing stored and nothing to correct, the window is not moved, which leaves its placing
  // to the window system.
  if (store->contains("pos") || position != window.pos()) window.move(position);
  if (fillsTheScreen) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void storeWindowGeometry(const QWidget& window) {
  const auto store = openWindowSettings();
  // size() leaves out the frame and pos() includes it, just as resize and move expect them when
  // the window is restored.
  store->setValue("size", window.size());
  store->setValue("pos", window.pos());
}

namespace {

std::unique_ptr<QSettings> openGroup(const QString& group) {
  // The window's group may live in the data root's file, so opening it like the others could miss
  // what WindowSettings wrote.
  if (group == QLatin1String(kWindowSettingsGroup)) return openWindowSettings();
  auto store = std::make_unique<QSettings>();
  store->beginGroup(group);
  return store;
}

}  // namespace

void writeSettingText(const QString& group, const QString& key, const QString& value) {
  // The store lives until the end of this statement, and its destructor passes the change on to be
  // saved.
  openGroup(group)->setValue(key, value);
}

QString readSettingText(const QString& group, const QString& key) {
  return openGroup(group)->value(key).toString();
}

bool glVendorStartsWith(const QString& prefix) {
  // While no vendor is stored the text is empty, so a prefix with any letters does not match.
  return openWindowSettings()
      ->value("GL_VENDOR")
      .toString()
      .startsWith(prefix, Qt::CaseInsensitive);
}
