/*
 * Parses the navigator table from a resource and looks values up in it, with JSON null standing
 * for whatever is absent, be it the table, the order code or the key.
 */
#include "catalogue/makers/navigator_params.h"

#include <nlohmann/json.hpp>

#include "kernel/base/log.h"
#include "support/files/resources.h"

nlohmann::json loadNavigatorParams() {
  const QByteArray text = readResourceBytes(":/CAD/Biomet3iNavigatorParams");
  if (text.isEmpty()) return nullptr;
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& error) {
    // Damaged text ends in the same null as a missing resource, but leaves a trace in the log.
    logfile::diagnostics() << "The navigator parameters are damaged: " << error.what() << '\n';
    return nullptr;
  }
}

nlohmann::json getNavigatorParam(const nlohmann::json& table, const std::string& orderCode,
                                 const std::string& key) {
  // The checks must come first, since operator[] on a const JSON object requires the key to exist.
  // On a null table contains() is false, so the lookup ends here.
  if (!table.contains(orderCode) || !table[orderCode].contains(key)) return nullptr;
  return table[orderCode][key];
}

bool hasNavigatorParams(const nlohmann::json& table, const std::string& orderCode) {
  return table.contains(orderCode);
}
