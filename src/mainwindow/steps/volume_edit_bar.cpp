#include "mainwindow/steps/volume_edit_bar.h"

#include <QCoreApplication>
#include <QToolButton>
#include <algorithm>

#include "controls/tool_button.h"
#include "mainwindow/steps/step_row.h"
#include "mainwindow/steps/top_toolbar.h"
#include "planning/tarvelune_doc.h"

namespace {

using enum oxaGuiCommand;

QString toolbarText(const char* text) { return QCoreApplication::translate("ToolBar", text); }

constexpr char kBarStyle[] = "QToolBar { background-color: lightgray; }";
constexpr char kButtonStyle[] =
    "QToolButton { border: 1px solid #898989; background-color: #e6e6e6; border-radius: 3px; "
    "margin: 1px; } ";

struct BarButton {
  oxaGuiCommand command;
  const char* text;
  const char* tip;
};

constexpr BarButton kButtons[] = {
    {VolumeEditPreviewVolume, QT_TRANSLATE_NOOP("ToolBar", "Preview"),
     QT_TRANSLATE_NOOP("ToolBar", "Preview Image of Volume")},
    {VolumeEditFinalVolume, QT_TRANSLATE_NOOP("ToolBar", "Final"),
     QT_TRANSLATE_NOOP("ToolBar", "Final Image of Volume")},
};

}  // namespace

VolumeEditBar::VolumeEditBar(CTarveluneDoc& doc, TopToolbar& toolbar) : QToolBar(&toolbar) {
  setObjectName("volumeEditBar");
  setStyleSheet(kBarStyle);
  setWindowTitle(toolbarText("volume edit"));
  for (const BarButton& row : kButtons) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString("volumeEdit%1").arg(static_cast<int>(row.command)));
    button->setText(toolbarText(row.text));
    button->setToolTip(toolbarText(row.tip));
    button->setStyleSheet(kButtonStyle);
    button->resize(button->sizeHint());
    connect(button, &QToolButton::clicked, this,
            [&doc, command = row.command] { doc.executeCommand(command, kCommandOn); });
    addWidget(button);
  }
  // No grip: the bar hangs where it is put, and must fit into the top toolbar whole.
  setMovable(false);
  setContentsMargins(0, 0, 0, 0);
  resize(sizeHint());
  if (const ToolButton* step = toolbar.steps().getStepButton(kVolumeEditStep)) {
    const QPoint corner = step->mapTo(&toolbar, QPoint(0, 0));
    // Beside the button, which closes the editor again: the top toolbar has no room below it, and
    // a child of it is cut where it would reach beyond.
    const int middle = corner.y() + (step->height() - height()) / 2;
    move(corner.x() + step->width() + 4,
         std::max(0, std::min(middle, toolbar.height() - height())));
  }
}
