/*
 * Turns the shell's JSON answer into the fields of `ShellSettings`. `read` takes the first object
 * of the "app_settings" list and hands it to `readMembers`, which passes nested objects to
 * `readGroup` and parses two of the text members as JSON of their own. Texts from both levels
 * share the flat map `values`, from which the glue option is derived last.
 */
#include "comm/shell_settings.h"

#include "comm/json_messages.h"

namespace {

QString textOf(const ShellJson& string) {
  return QString::fromStdString(string.get<std::string>());
}

ShellJson parsed(const QString& text) {
  // With exceptions off, malformed text gives a discarded value, neither array nor object, in
  // which the readers find nothing.
  return ShellJson::parse(text.toStdString(), nullptr, false);
}

std::optional<QString> ownText(const ShellJson& object, const char* key) {
  const auto member = object.find(key);
  if (member == object.end() || !member->is_string()) return std::nullopt;
  return textOf(*member);
}

void readPredefinedImplants(const ShellJson& lines, ShellSettings& settings) {
  if (!lines.is_array()) return;
  // Later lines win, field by field: company A with series S, then company B alone, leaves B with
  // S.
  for (const ShellJson& line : lines) {
    if (const auto company = ownText(line, "company")) settings.predefinedCompany = company;
    if (const auto series = ownText(line, "series")) settings.predefinedSeries = series;
  }
}

void readModelColours(const ShellJson& colours, ShellSettings& settings) {
  const auto take = [&](const char* key, QString& colour) {
    if (const auto text = ownText(colours, key); text && !text->isEmpty()) colour = *text;
  };
  take("colorUpperJawModel", settings.upperJawModelColor);
  take("colorLowerJawModel", settings.lowerJawModelColor);
  take("colorUpperJawWaxup", settings.upperJawWaxupColor);
  take("colorLowerJawWaxup", settings.lowerJawWaxupColor);
}

void readGroup(const ShellJson& group, ShellSettings& settings) {
  for (const auto& [key, member] : group.items()) {
    // A flag sent as the number 1 is skipped here; only the text "1" turns it on.
    if (!member.is_string()) continue;
    const QString text = textOf(member);
    if (key == "cf_602") settings.cf602Flag = text == "1";
    if (key == "cf_665") settings.cf665Flag = text == "1";
    if (key == "showInsertImplantDetails") settings.showInsertImplantDetails = text.toInt() != 0;
    settings.values[QString::fromStdString(key)] = text;
  }
}

void readMembers(const ShellJson& members, ShellSettings& settings) {
  for (const auto& [key, member] : members.items()) {
    if (member.is_object()) {
      if (key == "PHIDataControl")
        settings.values["PHIDataControl"] = QString::fromStdString(member.dump());
      readGroup(member, settings);
    } else if (member.is_string()) {
      const QString text = textOf(member);
      if (key == "predefined_implants") readPredefinedImplants(parsed(text), settings);
      if (key == "colorsModelWaxup") readModelColours(parsed(text), settings);
      // Text that is no number gives 0, not an unset option.
      if (key == "menuOptions") settings.menuOptions = text.toUInt();
      settings.values[QString::fromStdString(key)] = text;
    }
  }
}

}  // namespace

QString ShellSettings::value(const QString& key) const {
  const auto found = values.find(key);
  return found == values.end() ? QString() : found->second;
}

void ShellSettings::read(const ShellJson& answer) {
  const ShellJson* list = findAnswerValue(answer, "app_settings");
  if (list && list->is_array() && !list->empty() && list->front().is_object()) {
    readMembers(list->front(), *this);
  }
  // Searches the accumulated map, so an answer without the key derives the same option again from
  // the earlier text.
  if (const auto glue = values.find("MoveModelAndWaxUpSimultaneously"); glue != values.end()) {
    glueModelAndWaxupOption = glue->second == "1";
  }
}
