/*
 * Reads three integers in the classic locale, so that no locale's digit grouping changes how
 * "187,17,206" is split.
 */
#include "catalogue/color_text.h"

#include <array>
#include <locale>
#include <sstream>

namespace catalogue {

ON_Color parseColor(const std::string& text) {
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  std::array<int, 3> rgb{};
  for (int& component : rgb) (stream >> component).ignore();
  return ON_Color(rgb[0], rgb[1], rgb[2]);
}

}  // namespace catalogue
