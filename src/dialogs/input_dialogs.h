#pragma once

#include <QString>

/// Quick modal questions, over the active window. A text is empty if the user cancels.
namespace InputDialogs {

/// True if the user confirms an entry that begins with a number; `value` gets its whole part.
bool getNumber(const QString& question, int& value);
QString getText(const QString& question, const QString& defaultText, bool hideQuestion = false,
                const QString& title = {});
QString getTextSimple(const QString& text);

}  // namespace InputDialogs
