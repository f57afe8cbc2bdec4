#pragma once

#include <QString>

#include "mainwindow/steps/step_table.h"

// What the entries of the sub-menu do and say, whether or not they are offered.

/// `NoGuiCommand` for an entry that the process type does not have.
oxaGuiCommand getSubmenuEntryCommand(StepPosition at, int processType);
QString getEntryToolTip(StepPosition at, int processType, Edition edition);
/// The purpose of an export entry, as the help of that step words it.
QString getExportEntryDescription(StepPosition at, Edition edition);
