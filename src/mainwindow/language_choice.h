#pragma once

#include <QPoint>
#include <optional>

class IApplicationServices;

/// Asks for the language of the windows at the mouse, or at `place`, and installs it when one is
/// picked.
void chooseUserInterfaceLanguage(IApplicationServices& application,
                                 std::optional<QPoint> place = std::nullopt);
