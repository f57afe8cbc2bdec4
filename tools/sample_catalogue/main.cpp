/*
 * Hands the command line to one of two jobs; bad usage exits with 2, a `std::exception` from
 * either job with 1.
 */
#include <exception>
#include <iostream>
#include <string_view>

#include "tools/sample_catalogue/catalogue_maker.h"

int main(int argc, char** argv) {
  const bool bodies = argc == 4 && std::string_view(argv[1]) == "--cutting-bodies";
  // Given the option and only one path, argc is 3: without the second test, a catalogue named
  // "--cutting-bodies" would be made.
  if (argc < 3 || (std::string_view(argv[1]) == "--cutting-bodies" && !bodies)) {
    std::cerr << "usage: make_catalogue CATALOGUE.db SCRIPT.sql...\n"
                 "       make_catalogue --cutting-bodies CATALOGUE.db FOLDER\n";
    return 2;
  }
  try {
    if (bodies) {
      writeCuttingBodies(argv[2], argv[3]);
    } else {
      makeCatalogue(argv[1], {argv + 2, argv + argc});
    }
  } catch (const std::exception& error) {
    std::cerr << "make_catalogue: " << error.what() << '\n';
    return 1;
  }
}
