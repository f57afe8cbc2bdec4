#pragma once

#include <QColor>
#include <array>

// The colours that surfaces are given by their kind.

/// The colours that user meshes take in turn.
inline const std::array<QColor, 21> kUserMeshPalette = {
    QColor(242, 145, 0),   QColor(221, 255, 0),   QColor(73, 242, 61),   QColor(0, 255, 255),
    QColor(0, 119, 255),   QColor(255, 0, 255),   QColor(178, 0, 60),    QColor(191, 153, 48),
    QColor(185, 191, 143), QColor(61, 242, 170),  QColor(48, 172, 191),  QColor(153, 156, 204),
    QColor(230, 0, 230),   QColor(255, 128, 170), QColor(229, 230, 115), QColor(119, 179, 89),
    QColor(163, 217, 202), QColor(54, 152, 217),  QColor(102, 64, 255),  QColor(230, 115, 214),
    QColor(191, 0, 13)};

/// The numbered colours of the volume-compare surfaces, in the order in which they are handed out.
inline const std::array<QColor, 9> kVCSurfaceColors = {
    QColor(249, 214, 22), QColor(86, 142, 20),  QColor(201, 206, 196),
    QColor(252, 181, 20), QColor(96, 175, 221), QColor(71, 214, 193),
    QColor(247, 127, 0),  QColor(239, 43, 45),  QColor(153, 33, 53)};
inline const QColor kVCSurfaceAColor(0, 81, 186);
