#pragma once

#include <sstream>
#include <string>

#include "kernel/base/log.h"

namespace test {

/// Collects the diagnostics for as long as it lives.
class CapturedDiagnostics {
 public:
  CapturedDiagnostics() = default;
  ~CapturedDiagnostics() { logfile::setDiagnosticStream(m_former); }

  std::string text() const { return m_text.str(); }

 private:
  std::ostringstream m_text;
  std::ostream& m_former = logfile::setDiagnosticStream(m_text);
};

}  // namespace test
