#pragma once

#include <nlohmann/json.hpp>

using QueryJson = nlohmann::ordered_json;

/// One line of raw UTF-8. What an old case holds that is no UTF-8 becomes a replacement character.
inline std::string jsonText(const QueryJson& value) {
  return value.dump(-1, ' ', false, QueryJson::error_handler_t::replace);
}
