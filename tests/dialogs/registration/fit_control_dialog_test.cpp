#include <gmock/gmock.h>

#include <QApplication>
#include <QFontMetrics>

#include "dialogs/registration/fit_control_dialog.h"

namespace {

// The window manager writes the title, with the program's name, beside the window's icon and its
// buttons: while the fit ran, its narrow window showed "Calculate a better ...sition".
TEST(FitControl, TheWindowLeavesRoomForItsWholeTitleWhileItCalculatesAndAfter) {
  const QString name = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName("Tarvelune");
  {
    DlgFitControl dialog(nullptr);
    dialog.show();
    const int title = QFontMetrics(QApplication::font())
                          .horizontalAdvance(QString::fromUtf8(
                              "Calculate a better Object Position \u2014 Tarvelune"));
    EXPECT_GE(dialog.width(), title + 100) << "while it calculates";
    dialog.OnFitFinished(false, "The object did not come to rest.");
    EXPECT_GE(dialog.width(), title + 100) << "once it has ended";
  }
  QGuiApplication::setApplicationDisplayName(name);
}

}  // namespace
