#include "support/services/matrix_serializer.h"

#include <nlohmann/json.hpp>

#include "kernel/base/log.h"

namespace zarn {

MatrixSerializer::MatrixSerializer(const std::string& text) : m_valid(text.empty()) {
  if (text.empty()) return;
  // A matrix is taken whole or not at all: one read in part would place an object wrongly, and
  // nothing would show it.
  try {
    const auto object = nlohmann::json::parse(text);
    if (!object.is_object() || !object.contains("matrix")) return;
    const auto& numbers = object["matrix"];
    if (!numbers.is_array() || numbers.size() != m_matrix.size()) return;
    m_matrix = numbers.get<Matrix>();
    m_valid = true;
  } catch (const nlohmann::json::exception&) {
    logfile::diagnostics() << "Exception in nlohmann/json\n";
  }
}

std::string MatrixSerializer::toJson() const { return nlohmann::json{{"matrix", m_matrix}}.dump(); }

}  // namespace zarn
