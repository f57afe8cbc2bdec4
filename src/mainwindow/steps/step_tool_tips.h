#pragma once

#include <QString>
#include <map>
#include <optional>
#include <set>

#include "mainwindow/steps/step_rules.h"

/// What the top toolbar's tool tips say depends on, read from the document and the step row.
struct ToolTipSituation {
  StepContext context;
  int sliceViewMode = 1;
  /// The coronal view shows the panorama.
  bool panoramaShown = false;
  bool moveAlongMainAxis = false;
  bool rotateAroundAbuAxis = false;
  /// The current version has no layer, or was exported.
  bool versionExported = false;
  /// Part of the case, its planning or its CT, could not be read when it was opened.
  bool caseDamaged = false;
  int caseStatus = 1;
  /// As the case stores them; the tool tip escapes them.
  QString caseStatusComment = "No comment";
  QString lastCaseStatusUser = "No known user";
  /// Step buttons whose step is approved.
  std::set<int> approvedSteps;
  bool plusVisible = false;
  bool buttonsEnabled = true;
};

/// The top toolbar's texts. A step without an entry keeps the tool tip it had.
struct ToolbarToolTips {
  QString save, surfMethod, moveMethod, rotateMethod, locked, caseStatus, sendMessage;
  /// Empty unless purchase orders are on.
  QString createOrder;
  /// The line above the steps.
  QString description;
  std::map<int, QString> steps;
  /// Whether the template step may be clicked, where the tool tips decide it.
  std::optional<bool> templateEnabled;
};

ToolbarToolTips getToolbarToolTips(const ToolTipSituation& situation);
/// Rich text: the comment and the user's name are escaped.
QString getCaseStatusToolTip(int status, const QString& comment, const QString& user);
