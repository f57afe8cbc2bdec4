#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

// The drilling data of BIOMET 3i's navigator kit: order code -> "Short" or "Long" -> any value.

/// The table of the resource ":/CAD/Biomet3iNavigatorParams". Without a usable resource it is null,
/// which has no entries.
nlohmann::json loadNavigatorParams();

/// Null when the table has no such value.
nlohmann::json getNavigatorParam(const nlohmann::json& table, const std::string& orderCode,
                                 const std::string& key);

bool hasNavigatorParams(const nlohmann::json& table, const std::string& orderCode);
