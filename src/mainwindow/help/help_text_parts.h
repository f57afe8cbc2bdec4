#pragma once

// What the numbered helps and the steps' helps share.

#include <QCoreApplication>
#include <QString>
#include <optional>

#include "mainwindow/help/help_texts.h"

namespace help_text {

inline QString tr(const char* text) { return QCoreApplication::translate("HelpWindow", text); }

/// The first text for the standard edition, the second for the one that plans with Guide Number
/// Cylinders and a pyramid.
inline QString tr(const HelpSituation& s, const char* standard, const char* faltrum) {
  return tr(s.edition.isFaltrumEdition() ? faltrum : standard);
}

inline bool smallPictures(const HelpSituation& s) { return s.devicePixelRatio == 1.0; }

/// How to position the active object, or to unlock it first; empty when there is none to position
/// in this step.
QString positioningHelp(const HelpSituation& s);

/// The text of a tool that says the same whatever the case; none for any other command.
std::optional<QString> toolHelp(oxaGuiCommand command, const HelpSituation& s);

}  // namespace help_text
