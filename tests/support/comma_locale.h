#pragma once

#include <clocale>
#include <cstdlib>
#include <locale>
#include <stdexcept>

#include "tests/support/test_files.h"

/// Switches the C and C++ locales to German, with its decimal comma, while it lives. The locale is
/// compiled on the spot, since few machines have it installed.
class CommaLocale {
 public:
  CommaLocale() {
    test::runCommand("localedef -i de_DE -f ISO-8859-1 '" + (m_folder / "de_DE").string() + "'");
    setenv("LOCPATH", m_folder.path().c_str(), 1);
    const bool found = std::setlocale(LC_NUMERIC, "de_DE");
    unsetenv("LOCPATH");
    if (!found) throw std::runtime_error("cannot compile a German locale");
    m_previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
  }

  ~CommaLocale() {
    std::locale::global(m_previous);
    std::setlocale(LC_NUMERIC, "C");
  }

 private:
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };

  test::ScratchFolder m_folder;
  std::locale m_previous;
};
