// A catalogue that damage has taken tables or models from says which when it opens: it never
// offers empty lists, or leaves models out one by one, without a word.

#include <gmock/gmock.h>

#include <random>
#include <sstream>

#include "catalogue/pol_meshes.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/support/damage_table.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/thread_starts.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using SilentReaders = ScratchCatalogue;

std::string hexOf(const std::string& bytes) {
  std::string hex;
  for (const unsigned char c : bytes) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    hex += {kDigits[c >> 4], kDigits[c & 15]};
  }
  return hex;
}

/// A cube whose last corner names a vertex beyond its eight.
std::string cubeNamingNoVertex() {
  std::ostringstream out;
  EXPECT_TRUE(test::boxMesh({0, 0, 0}, {1, 1, 1}).writePolStream(out));
  std::string pol = out.str();
  pol.replace(pol.size() - 4, 4, std::string("\x08\0\0\0", 4));
  return pol;
}

TEST_F(SilentReaders, ACatalogueThatLostATableOrModelsSaysWhichOnOpening) {
  open();
  EXPECT_TRUE(prompts.shown.empty()) << prompts.text();
  const std::string code = sql("SELECT order_code FROM implant LIMIT 1").front();
  const std::string sleeve = sql("SELECT order_code FROM sleeve LIMIT 1").front();
  sql("UPDATE implant_model SET polfile = X'" + hexOf(cubeNamingNoVertex()) +
      "' WHERE implant_id = (SELECT id FROM implant WHERE order_code = '" + code + "');" +
      "UPDATE sleeve_model SET polfile = X'00FF' WHERE sleeve_id = (SELECT id FROM sleeve WHERE "
      "order_code = '" +
      sleeve + "');DROP VIEW scanbody_view;DROP TABLE implant_scanbody");
  open();
  ASSERT_EQ(prompts.shown.size(), 1u);
  const std::string text = prompts.text();
  EXPECT_THAT(text, HasSubstr("is damaged"));
  EXPECT_THAT(text, HasSubstr("not offered: the scan bodies that fit each implant."));
  EXPECT_THAT(text, Not(HasSubstr("implant_scanbody")));
  EXPECT_THAT(text, HasSubstr("implant " + code + " (1 of its polygons name no vertex)"));
  EXPECT_THAT(text, HasSubstr("sleeve " + sleeve + " ("));
}

// The check runs beside the opening, which returns at once; its warning comes through the event
// loop, and none comes of a catalogue closed before the check ended.
TEST_F(SilentReaders, TheCheckForDamageLeavesTheOpeningAndWarnsOnlyWhileTheCatalogueIsOpen) {
  sql("DROP VIEW scanbody_view;DROP TABLE implant_scanbody");
  catalogue = buildRepositories({}, prompts, path);
  EXPECT_TRUE(prompts.shown.empty());
  catalogue.survey->wait();
  QCoreApplication::processEvents();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_THAT(prompts.text(), HasSubstr("the scan bodies that fit each implant"));

  prompts.shown.clear();
  catalogue = buildRepositories({}, prompts, path);
  catalogue = {};
  QCoreApplication::processEvents();
  EXPECT_TRUE(prompts.shown.empty()) << prompts.text();
}

// Where the system can start no thread, the check runs in the opening, and its warning comes as
// beside it.
TEST_F(SilentReaders, TheCheckForDamageRunsInTheOpeningWhereNoThreadCanStart) {
  sql("DROP VIEW scanbody_view;DROP TABLE implant_scanbody");
  {
    const test::NoThreadStarts none;
    ASSERT_NO_THROW(catalogue = buildRepositories({}, prompts, path));
    EXPECT_GT(none.refused(), 0);
  }
  QCoreApplication::processEvents();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_THAT(prompts.text(), HasSubstr("the scan bodies that fit each implant"));
}

/// What the catalogue offers, by count: companies, implants and their models' polygons, sleeves.
std::vector<int> offered(const Catalogue& catalogue) {
  std::vector<int> counts;
  for (const QString& company : catalogue.database->getCompanies()) {
    const auto codes = catalogue.database->getOrderCodes(company, "");
    counts.push_back(static_cast<int>(codes.size()));
    for (const QString& code : codes) {
      const auto implant =
          catalogue.implants->getByOrderCode(code.toStdString(), company.toStdString());
      const auto mesh = implant ? readPolMeshFromModel(implant->getModel().get()) : nullptr;
      counts.push_back(mesh ? mesh->getNumberOfPolygons() : -1);
    }
  }
  for (const auto& sleeve : catalogue.sleeves->getByKit(900)) {
    const auto mesh = readPolMeshFromModel(sleeve->getModel().get());
    counts.push_back(mesh ? mesh->getNumberOfPolygons() : -1);
  }
  return counts;
}

// Bytes of the file changed at random, as a disk or a copy changes them.
TEST_F(SilentReaders, NoDamagedCatalogueLosesWhatItOffersWithoutAWord) {
  open();
  const std::vector<int> whole = offered(catalogue);
  ASSERT_GT(whole.size(), 40u);
  catalogue = {};
  const std::string sound = test::readBytes(path.toStdString());
  std::mt19937 random(66);
  test::DamageTable table("catalogue");
  for (int trial = 0; trial < 1000; ++trial) {
    std::string bytes = sound;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int change = 0; change < changes; ++change) {
      bytes[random() % bytes.size()] ^= static_cast<char>(1 << (random() % 8));
    }
    test::writeBytes(path.toStdString(), bytes);
    prompts.shown.clear();
    open();
    const bool refused = !catalogue.database->getCompanies().size() &&
                         prompts.text().find("cannot be opened") != std::string::npos;
    table.add(!refused, !prompts.shown.empty(), offered(catalogue) == whole, false);
  }
  catalogue = {};
  table.print();
  EXPECT_EQ(table.silentWhereSeen, 0);
}

}  // namespace
