#pragma once

#include <QStringList>
#include <optional>

#include "support/settings/edition.h"

/// What the command line asks for. Switches are matched by their beginning, in any letter case.
struct CommandLine {
  /// `arguments` is without the program's own path. Nothing behind a batch switch is looked at.
  static CommandLine parse(const QStringList& arguments);

  /// The batch switch with its value; if there is one, the run only answers it.
  QString batchRequest = {};
  /// "-userID=" and "-format=" of the planning's batch exports, before or behind their switch; the
  /// first of each counts.
  QString userId = {};
  QString format = {};

  QString caseFile = {};
  /// A case was named by id or folder, whether or not its file was found.
  bool namesCase = false;
  /// The switch that named it, with its value as given, as "-openCase=4711".
  QString caseNamedBy = {};
  QString dicomDirectory = {};
  QString dicomSeriesId = {};
  bool volumeCompare = false;
  int openMode = 1;

  QString pipeName = {};
  QString language = {};
  int splashType = 0;

  /// A partner's start: "Prentix" or "wendelholm".
  QString mode = {};
  /// "-importWendelholmJawType": 0 for "UpperJaw", 1 for any other value; unset without it.
  std::optional<int> readerJawType = {};
  bool geometricImplantToJawFilter = false;
  /// The case file found for the id of "-iOS=".
  QString iosCaseFile = {};
  /// The shell's web service, from "-domain="; empty keeps the setting's.
  QString shellBaseAddress = {};

  bool daemon = false;
  bool skipVolumeView = false;
  bool skipOpenGLCheck = false;
  bool console = false;
  bool showVersion = false;
  /// The crash breadcrumbs of the switches that were read, in their order, to be shown once the
  /// program can show them.
  QStringList crumbs = {};
  /// The switches that the program does not know, as they were given: they are ignored, and told.
  QStringList unknownSwitches = {};
  /// Why a switch that was read took nothing, a sentence each, to be told on standard error.
  QStringList refusals = {};

  Edition edition() const;
  /// The mode of a CT vendor's export started from its reader.
  bool isWendelholmMode() const { return mode == "wendelholm"; }
};

/// Whether the arguments ask for the text of `commandLineHelp` and nothing else.
bool asksForHelp(const QStringList& arguments);
/// What the program takes on its command line, for standard output.
QString commandLineHelp();

/// The rest of the first argument that begins with `prefix` in any letter case, or empty; `found`
/// tells an empty value from none.
QString getArgumentValue(const QStringList& arguments, const QString& prefix,
                         bool* found = nullptr);
