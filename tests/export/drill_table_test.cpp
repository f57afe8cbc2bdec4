/*
 * Builds the drill table's HTML from small inputs and the template shipped as a resource, then
 * checks the result. input() supplies the codes and the lookup of descriptions, and rows() reduces
 * the HTML to the cells of each row, so that the order and the content can be compared without the
 * surrounding markup.
 */
#include "export/report/drill_table.h"

#include <gmock/gmock.h>

#include <QFile>
#include <map>
#include <regex>

namespace {

using testing::HasSubstr;

const std::map<QString, QString> kDescriptions = {
    {"D-1", "Pilot drill <2.0>"}, {"D-2", "Twist drill 2.8"}, {"MUA-1", "Multi-unit, straight"}};

DrillTableInput input(const char* drills) {
  return {.implantCode = "IMP-41",
          .abutmentCode = "MUA-1",
          .abutmentDescription = kDescriptions.at("MUA-1"),
          .drillList = drills,
          .describe = [](const QString& code) {
            // An unknown code gives an empty text, not an exception: D-9 keeps its row, with the
            // last cell empty.
            const auto found = kDescriptions.find(code);
            return found == kDescriptions.end() ? QString() : found->second;
          }};
}

std::string shippedTemplate() {
  QFile file(":/IMAGES/drillTableHTMLTemplate");
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

/// The cells of each row, as a reader sees them.
std::vector<std::string> rows(const std::string& table) {
  std::vector<std::string> found;
  // A dot does not match a line break here, so a row is found only if each cell stays on one line;
  // only the first cell may have attributes.
  const std::regex row("<tr><td[^>]*>(.*?)</td><td>(.*?)</td><td>(.*?)</td></tr>");
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row);
       it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1].str() + " | " + (*it)[2].str() + " | " + (*it)[3].str());
  return found;
}

TEST(DrillTable, ImplantAndAbutmentComeFirstThenEachDrillOfTheListWithABox) {
  // An empty string means that the resource could not be opened; stopping here shows that cause
  // before the rows fail to match.
  ASSERT_FALSE(shippedTemplate().empty());
  // Empty pieces of the list make no row: D-1;;D-2; gives two drills, not four.
  const struct {
    const char* list;
    std::vector<std::string> rows;
  } cases[] = {
      {"D-1;;D-2;",
       {"implant | IMP-41 | IMP-41", "Multi-Unit Abutment | MUA-1 | Multi-unit, straight",
        "&#x2610; | D-1 | Pilot drill &lt;2.0&gt;", "&#x2610; | D-2 | Twist drill 2.8"}},
      {"D-2;D-9",
       {"implant | IMP-41 | IMP-41", "Multi-Unit Abutment | MUA-1 | Multi-unit, straight",
        "&#x2610; | D-2 | Twist drill 2.8", "&#x2610; | D-9 | "}},
      {"", {"implant | IMP-41 | IMP-41", "Multi-Unit Abutment | MUA-1 | Multi-unit, straight"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rows(buildDrillTableHtml(input(c.list), shippedTemplate())), c.rows) << c.list;
}

TEST(DrillTable, CatalogueTextsAreEscapedAndATemplateWithoutItsRowsSaysTheTableIsMissing) {
  DrillTableInput odd = input("<b>D-1</b>");
  // %2 must come through as text: chained QString::arg calls would take it for a placeholder.
  odd.implantCode = "O'Neil <b>%2";
  const std::string table = buildDrillTableHtml(odd, shippedTemplate());
  EXPECT_THAT(table, HasSubstr("O&#39;Neil &lt;b&gt;%2"));
  EXPECT_EQ(table.find("<b>"), std::string::npos);

  for (const char* broken : {"", "<table>{{ drill }}</table>", "{% block rows %}{% endblock %}"})
    EXPECT_THAT(buildDrillTableHtml(input("D-1"), broken), HasSubstr("The drill table is missing"))
        << broken;
}

}  // namespace
