#pragma once

#include <QString>
#include <string>

/// Puts a line feed and `text` on the clipboard, behind what it holds when `append` is set and in
/// its place otherwise. False when the application has no clipboard.
bool copyTextToClipboard(const QString& text, bool append);
bool copyTextToClipboard(const std::string& text, bool append);
