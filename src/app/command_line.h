#pragma once

#include <QStringList>

#include "support/edition.h"

/// What the command line asks for. Switches are matched by their beginning, in any letter case.
struct CommandLine {
  /// `arguments` is without the program's own path. Nothing behind a batch switch is looked at.
  static CommandLine parse(const QStringList& arguments);

  /// The batch switch with its value; if there is one, the run only answers it.
  QString batchRequest = {};
  /// "-userID=" and "-format=" of the planning's batch exports, before or behind their switch.
  QString userId = {};
  QString format = {};

  QString caseFile = {};
  /// A case was named by id or folder, whether or not its file was found.
  bool namesCase = false;
  QString dicomDirectory = {};
  QString dicomSeriesId = {};
  bool volumeCompare = false;
  int openMode = 1;

  QString pipeName = {};
  QString language = {};
  int splashType = 0;

  /// A partner's start: "Prentix" or "wendelholm".
  QString mode = {};

  bool daemon = false;
  bool skipVolumeView = false;
  bool skipOpenGLCheck = false;
  bool console = false;
  bool showVersion = false;

  Edition edition() const;
};
