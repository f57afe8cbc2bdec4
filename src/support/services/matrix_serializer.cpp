#include "support/services/matrix_serializer.h"

#include <nlohmann/json.hpp>

#include "kernel/base/log.h"

namespace zarn {

MatrixSerializer::MatrixSerializer(const std::string& text) : m_valid(text.empty()) {
  if (text.empty()) return;
  try {
    const auto numbers = nlohmann::json::parse(text).at("matrix");
    if (!numbers.is_array() || numbers.size() != m_matrix.size()) return;
    m_matrix = numbers.get<Matrix>();
    m_valid = true;
  } catch (const nlohmann::json::exception&) {
    logfile::diagnostics() << "Exception in nlohmann/json\n";
  }
}

std::string MatrixSerializer::toJson() const { return nlohmann::json{{"matrix", m_matrix}}.dump(); }

}  // namespace zarn
