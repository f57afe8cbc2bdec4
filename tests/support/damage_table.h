#pragma once

#include <cstdio>
#include <string>

namespace test {

/// What a reader made of seeded damaged inputs: refused, read and told, read whole with nothing to
/// tell, or read with a loss and no word. A silent loss counts against the reader only where the
/// damage shows in the input; where the input is still a sound one of another content, no reader
/// can see it.
struct DamageTable {
  explicit DamageTable(std::string reader) : reader(std::move(reader)) {}

  void add(bool read, bool told, bool noLoss, bool looksSound) {
    ++count;
    if (!read) {
      ++refused;
    } else if (told) {
      ++this->told;
    } else if (noLoss) {
      ++whole;
    } else {
      ++(looksSound ? silentUnseen : silentWhereSeen);
    }
  }

  void print() const {
    std::printf(
        "%s: %d damaged inputs, %d refused, %d told, %d no loss, %d silent where the damage shows, "
        "%d silent in inputs that still look sound\n",
        reader.c_str(), count, refused, told, whole, silentWhereSeen, silentUnseen);
  }

  std::string reader;
  int count = 0;
  int refused = 0;
  int told = 0;
  int whole = 0;
  int silentWhereSeen = 0;
  int silentUnseen = 0;
};

}  // namespace test
