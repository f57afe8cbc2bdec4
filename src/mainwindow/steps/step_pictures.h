#pragma once

#include <QString>

#include "mainwindow/steps/step_table.h"

/// The resource paths of a button's two looks.
struct ButtonPictures {
  QString highlighted;
  QString plain;
};

/// The top toolbar's pair "Button_<name>_on.png" and "Button_<name>_off.png".
ButtonPictures getToolbarPictures(const QString& name);

/// For a step from 1 to `kStepCount`.
ButtonPictures getStepPictures(int step, int processType, Edition edition);
/// Only an entry that can be offered has pictures behind these paths.
ButtonPictures getEntryPictures(StepPosition at, int processType);
