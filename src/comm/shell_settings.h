#pragma once

#include <QString>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>

/// The user's settings as the shell sends them. They only accumulate: a value that a later answer
/// lacks stays.
struct ShellSettings {
  /// Every text setting by key, those of groups too, and "PHIDataControl" as JSON text.
  std::map<QString, QString> values;

  /// The account may design and export templates ("cf_602"). This and the next two count only
  /// inside a group.
  std::optional<bool> cf602Flag;
  std::optional<bool> cf665Flag;
  std::optional<bool> showInsertImplantDetails;
  std::optional<bool> glueModelAndWaxupOption;
  std::optional<unsigned> menuOptions;

  std::optional<QString> predefinedCompany;
  std::optional<QString> predefinedSeries;

  /// "#rrggbb", or empty for a colour that the shell leaves as it is.
  QString upperJawModelColor;
  QString lowerJawModelColor;
  QString upperJawWaxupColor;
  QString lowerJawWaxupColor;

  /// Empty for a key that is absent.
  QString value(const QString& key) const;

  /// Takes in the answer to "getSettings", skipping what has the wrong type.
  void read(const nlohmann::ordered_json& answer);
};
