/*
 * Writes each line after two spaces for each indent level.
 */
#include "kernel/archive/text.h"

void ON_TextLog::PrintLine(std::string_view line) {
  for (int i = 0; i < m_indent; ++i) m_stream << "  ";
  m_stream << line << '\n';
}
