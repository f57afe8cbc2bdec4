#include <exception>
#include <iostream>

#include "tools/sample_catalogue/catalogue_maker.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_catalogue CATALOGUE.db SCRIPT.sql...\n";
    return 2;
  }
  try {
    makeCatalogue(argv[1], {argv + 2, argv + argc});
  } catch (const std::exception& error) {
    std::cerr << "make_catalogue: " << error.what() << '\n';
    return 1;
  }
}
