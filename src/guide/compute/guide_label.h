#pragma once

#include <QString>

#include <optional>

/// The text engraved along the longest arch: the label, cut to what the arch holds, then the case
/// id in brackets and the printer's offset in micrometres when there is a printer. None for an arch
/// shorter than 8 mm.
std::optional<QString> composeGuideLabel(const QString& label, const QString& caseId,
                                         std::optional<int> printerOffset, double archLength);

/// The shortest arch, in whole millimetres, that carries the label whole.
int archLengthForWholeLabel(const QString& label, const QString& caseId);
