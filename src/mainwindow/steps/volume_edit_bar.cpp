#include "mainwindow/steps/volume_edit_bar.h"

#include <QCoreApplication>
#include <QToolButton>
#include <utility>
#include <vector>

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
  std::vector<std::pair<QToolButton*, oxaGuiCommand>> buttons;
  for (const BarButton& row : kButtons) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString("volumeEdit%1").arg(static_cast<int>(row.command)));
    button->setText(toolbarText(row.text));
    button->setToolTip(toolbarText(row.tip));
    button->setStyleSheet(kButtonStyle);
    button->resize(button->sizeHint());
    addWidget(button);
    buttons.emplace_back(button, row.command);
  }
  // No grip: the bar stays beside the steps, in the toolbar's own row, so that the other buttons
  // make room for it on a narrow screen instead of lying under it.
  setMovable(false);
  setContentsMargins(0, 0, 0, 0);
  // Whole or not at all: squeezed, a tool bar hides its last buttons behind an extension arrow.
  setFixedSize(sizeHint());
  toolbar.addBesideSteps(this);
  // After the toolbar's own handlers, which close its strip where the bar may wait.
  for (const auto& [button, command] : buttons) {
    connect(button, &QToolButton::clicked, this,
            [&doc, command] { doc.executeCommand(command, kCommandOn); });
  }
}
