#pragma once

#include <QString>
#include <string>

class CTarveluneDoc;

/// The volume that a case built from a partner's order, which brings no CT, is made around.
inline constexpr char kPlaceholderVolumeName[] = "Vortal-dummy";

/// What the command line says about a start without a case file.
struct StartupImport {
  /// "Prentix" for a partner's order, "wendelholm" for a CT vendor's export; else empty.
  QString mode = {};
  QString directory = {};
  /// The series that is taken without asking, if it is there.
  std::string seriesId = {};
  bool hasFRSImport = false;
};

/// Builds the case of a start with a directory: from a partner's order, or else from the CT or
/// picture that the user chooses below the directory. Returns whether a case is ready; if not,
/// the user was told why or cancelled, and the program should end. `failure`, where given, then
/// holds what the user was told of a failure; after a cancellation it stays empty.
bool importPrentixCase(CTarveluneDoc& doc, const StartupImport& start, QString* failure = nullptr);
