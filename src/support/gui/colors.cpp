/*
 * Turns numbers into display colours from fixed tables. The three palette functions share one
 * lookup that wraps around, so they accept every number, while the template element table has an
 * end and gives no colour beyond it.
 */
#include "support/gui/colors.h"

namespace {

// N comes from the array itself, so the wrap follows the palette's length: with 21 colours, number
// 22 gives 22 % 21 = 1, the second entry. The entries carry no alpha, and this QColor constructor
// ignores it and makes the colour opaque.
template <size_t N>
QColor cyclic(const QRgb (&palette)[N], size_t number) {
  return QColor(palette[number % N]);
}

}  // namespace

QColor surfacePaletteColor(size_t number) {
  static constexpr QRgb kPalette[21] = {0xf29100, 0xddff00, 0x49f23d, 0x00ffff, 0x0077ff, 0xff00ff,
                                        0xb2003c, 0xbf9930, 0xb9bf8f, 0x3df2aa, 0x30acbf, 0x999ccc,
                                        0xe600e6, 0xff80aa, 0xe5e673, 0x77b359, 0xa3d9ca, 0x3698d9,
                                        0x6640ff, 0xe673d6, 0xbf000d};
  return cyclic(kPalette, number);
}

QColor contourPaletteColor(size_t number) {
  static constexpr QRgb kPalette[28] = {0xe4e400, 0x00ff00, 0x00ffff, 0xb0b0ff, 0xff00ff, 0xe4e4e4,
                                        0xb00000, 0xbaba00, 0x00b000, 0x00b0b0, 0x8484ff, 0xb000b0,
                                        0xbababa, 0x870000, 0x878700, 0x008700, 0x008787, 0x4949ff,
                                        0x870087, 0x878787, 0x550000, 0x545400, 0x005500, 0x005555,
                                        0x0000ff, 0x550055, 0x545454, 0xff0000};
  return cyclic(kPalette, number);
}

QColor studyPaletteColor(size_t number) {
  static constexpr QRgb kPalette[40] = {
      0x8c4646, 0x594c16, 0x00b377, 0x1a3866, 0xa65395, 0xcc3600, 0xccff00, 0x739991,
      0x4d5366, 0xff40bf, 0xbf7960, 0xaab386, 0x00cad9, 0x0c0059, 0x401030, 0xe6c3ac,
      0x525943, 0x003c40, 0x120d33, 0xbf0066, 0xff8800, 0x549926, 0x206c80, 0x3000b3,
      0xffbfe1, 0xa66c29, 0x00d93a, 0x3db6f2, 0xb1a3d9, 0x66001b, 0x4c3213, 0x00401a,
      0x007ae6, 0xb380ff, 0x806068, 0xe5b800, 0xb6f2d6, 0x99b4cc, 0xad00d9, 0xff4059};
  return cyclic(kPalette, number);
}

std::optional<std::array<double, 3>> templateElementColor(TemplateElement kind) {
  static constexpr std::array<double, 3> kColors[] = {
      {0, 0, 0},
      {121 / 255.0, 222 / 255.0, 236 / 255.0},
      {182 / 255.0, 161 / 255.0, 0},
      {208 / 255.0, 32 / 255.0, 144 / 255.0},
      {0.708235294117647, 0.85, 0.8080392156862745},
      {201 / 255.0, 1, 229 / 255.0},
      {0, 0.4, 0.4},
      {175 / 255.0, 177 / 255.0, 184 / 255.0},
  };
  // The enumerator's value is the row, so the rows must stay in the order of the enumeration.
  // Value 0 gives black, which is a colour and not "none"; 8 and above give none, as would a
  // negative value, which becomes huge as size_t.
  const auto index = static_cast<size_t>(kind);
  if (index >= std::size(kColors)) return std::nullopt;
  return kColors[index];
}
