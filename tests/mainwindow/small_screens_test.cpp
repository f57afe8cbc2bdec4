// The window on the screens that labs use, not only on a wide one: each control of the top toolbar
// lies whole inside it and under no other, with the volume editor's bar open or not.
#include <QAbstractButton>
#include <QLabel>

#include "controls/click_label.h"
#include "mainwindow/steps/step_row.h"
#include "mainwindow/steps/volume_edit_bar.h"
#include "tests/mainwindow/window_fixture.h"

namespace {

using enum oxaGuiCommand;

class SmallScreens : public WindowTest, public testing::WithParamInterface<QSize> {
 protected:
  SmallScreens() {
    // As wide as the editions' logos are drawn on the toolbar.
    QPixmap logo(177, 68);
    logo.fill(Qt::darkCyan);
    window->stepBar().toolbar().controls().labelLogo->setPixmap(logo);
    doc.account().settings.cf602Flag = true;
    doc.account().settings.cf665Flag = true;
    doc.account().settings.values["hasPlusSign"] = "1";
    provide({PlusButton, Reference, Occlusion, Segmentation, NerveDetection, Implants, Export,
             Check, PRWaxup, PRCommon, StentDesign, VolumeEdit});
    window->resize(GetParam());
    settle();
  }

  QRect place(const QWidget& widget) const {
    return {widget.mapTo(window.get(), {}), widget.size()};
  }

  /// The buttons shown on the top toolbar, those of bars laid over it included.
  std::vector<QWidget*> toolbarControls() const {
    std::vector<QWidget*> controls;
    for (QWidget* child : toolbar.findChildren<QWidget*>()) {
      const bool control =
          qobject_cast<QAbstractButton*>(child) || qobject_cast<ClickLabel*>(child);
      if (control && child->isVisibleTo(window.get())) controls.push_back(child);
    }
    return controls;
  }

  /// Every pair of controls that overlap, and every control that reaches beyond the toolbar.
  std::vector<std::string> faults() const {
    std::vector<std::string> found;
    const QRect strip = place(toolbar);
    const auto name = [](const QWidget* w) { return w->objectName().toStdString(); };
    const std::vector<QWidget*> controls = toolbarControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const QRect a = place(*controls[i]);
      if (!strip.contains(a)) found.push_back(name(controls[i]) + " is cut by the toolbar");
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        if (a.intersects(place(*controls[j]))) {
          found.push_back(name(controls[i]) + " and " + name(controls[j]) + " overlap");
        }
      }
    }
    return found;
  }

  TopToolbar& toolbar = window->stepBar().toolbar();
};

TEST_P(SmallScreens, NoButtonOfTheTopToolbarIsCoveredOrCut) {
  ASSERT_EQ(window->size(), GetParam());
  ASSERT_TRUE(toolbar.steps().isStepButtonVisible(kVolumeEditStep));
  EXPECT_THAT(faults(), testing::IsEmpty());

  doc.window().showVolumeEditToolBar(true);
  settle();
  const auto* bar = toolbar.findChild<VolumeEditBar*>();
  ASSERT_TRUE(bar && bar->isVisible());
  EXPECT_THAT(faults(), testing::IsEmpty());
  // A squeezed tool bar hides its last buttons behind an arrow.
  for (const oxaGuiCommand command : {VolumeEditPreviewVolume, VolumeEditFinalVolume}) {
    const auto* button =
        bar->findChild<QAbstractButton*>(QString("volumeEdit%1").arg(static_cast<int>(command)));
    EXPECT_TRUE(button && button->isVisible()) << static_cast<int>(command);
  }

  doc.window().showVolumeEditToolBar(false);
  settle();
  EXPECT_THAT(faults(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreens,
                         testing::Values(QSize(1920, 1080), QSize(1440, 900), QSize(1366, 768),
                                         QSize(1280, 1024)),
                         [](const auto& info) {
                           return std::to_string(info.param.width()) + "x" +
                                  std::to_string(info.param.height());
                         });

}  // namespace
