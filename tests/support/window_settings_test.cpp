/*
 * Checks that window settings and geometry survive being written and read back through QSettings,
 * and that unusable stored geometry is corrected on restore. The tests work on persistent stores,
 * so each one sets or removes the keys it depends on before it reads.
 */
#include "support/settings/window_settings.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "tests/support/qt_printers.h"

TEST(WindowSettings, SurviveARunAndTellAnOrderlyEndFromACrash) {
  const auto settings = openWindowSettings();
  QSettings& store = *settings;
  store.remove("");
  WindowSettings first;
  // Must be set before read(), which stores it as endDate. A run that crashes leaves that value
  // behind, while write() at an orderly end replaces it with a later time. The year comes first in
  // the text, so comparing strings compares times.
  first.runStartTime = "2020-01-01 00:00:00.000";
  first.read();
  EXPECT_TRUE(first.useGPURender && first.useHWRender && !first.useSWRender);
  EXPECT_EQ(store.value("endDate").toString(), first.runStartTime);

  first.dcmImportDir = "/ct";
  first.useGPURender = first.useUnicodeTooltips = false;
  first.write();
  EXPECT_GT(store.value("endDate").toString(), first.runStartTime);
  EXPECT_EQ(store.value("DCMImportDir").toString(), "/ct");

  // Only useGPURender was switched off above. A fresh read derives the other two from it: software
  // rendering on, hardware rendering off.
  WindowSettings second;
  second.read();
  EXPECT_EQ(second.dcmImportDir, "/ct");
  EXPECT_TRUE(second.useSWRender && !second.useHWRender && !second.useUnicodeTooltips);
}

TEST(WindowSettings, WindowNeverOpensTinyOrOutOfReach) {
  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  // On a desktop of 1920 × 1080 this gives 1728 × 972, centred at (96, 54).
  const QSize most(desktop.width() * 9 / 10, desktop.height() * 9 / 10);
  const QPoint centred((desktop.width() - most.width()) / 2,
                       (desktop.height() - most.height()) / 2);
  // A width of 50 is raised to 600, and an unreachable position falls back to the desktop's top
  // left corner. QRect's bottomRight() is the last pixel inside, so a window 700 × 450 that ends
  // there starts 699 and 449 before it.
  const struct {
    QVariant size;
    QPoint position;
    QRect expected;
    bool maximised = false;
  } cases[] = {
      {QSize(700, 450), {-20, 10}, {-20, 10, 700, 450}},
      {QSize(50, 450), {9000, 10}, {desktop.topLeft(), QSize(600, 450)}},
      {"wide", {5, 5}, {5, 5, 600, 500}},
      {QSize(640, 480), {5, 5}, {centred, most}},
      // Stored on a larger screen: filling this one would put the frame's width past its edge.
      {desktop.size() + QSize(300, 200), {96, 54}, desktop, true},
      {QSize(desktop.width() - 100, desktop.height()),
       {0, 0},
       {{0, 0}, desktop.size() - QSize(100, 0)},
       true},
      {QSize(700, 450),
       desktop.bottomRight() - QPoint(100, 100),
       {desktop.bottomRight() - QPoint(699, 449), QSize(700, 450)}},
  };
  for (const auto& [size, position, expected, maximised] : cases) {
    openWindowSettings()->setValue("size", size);
    openWindowSettings()->setValue("pos", position);
    QWidget window;
    restoreWindowGeometry(window);
    EXPECT_EQ(window.size(), expected.size());
    // The position may be off by two pixels in all, the size by none.
    EXPECT_LE((window.pos() - expected.topLeft()).manhattanLength(), 2);
    EXPECT_EQ(window.windowState().testFlag(Qt::WindowMaximized), maximised)
        << expected.width() << "x" << expected.height();
  }
}

TEST(WindowSettings, ATextReadsBackAndAMissingKeyIsEmpty) {
  // Clears what an earlier run may have left in the group, so that the key "other" is really
  // missing below.
  QSettings().remove("Study");
  writeSettingText("Study", "lastFolder", "/cases/ä b");
  EXPECT_EQ(readSettingText("Study", "lastFolder"), "/cases/ä b");
  EXPECT_EQ(readSettingText("Study", "other"), "");
  EXPECT_EQ(readSettingText("Elsewhere", "lastFolder"), "");
}
