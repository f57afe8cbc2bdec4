#pragma once

#include <QColor>
#include <array>
#include <string>
#include <vector>

struct NamedColor {
  std::string name;
  QColor color;
};

/// "Orange", and then colours that are named by numbers, in the order of their names as text.
const std::vector<NamedColor>& colorTable();
inline int colorTableSize() { return static_cast<int>(colorTable().size()); }

/// The row whose name is that number, or else "Orange".
const NamedColor& findColorTableEntry(int id);

/// The ids of the colours that new surfaces get in turn.
inline constexpr std::array<int, 9> kSurfaceColorIds{109,  370, 5517, 1235, 2915,
                                                     3255, 151, 1788, 194};
