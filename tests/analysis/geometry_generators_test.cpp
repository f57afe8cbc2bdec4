/*
 * Drives the geometry generator command through scripted answers to its text prompt. A JSON sleeve
 * definition yields a calibration plate file and two surfaces, a blank answer builds sleeve parts
 * for the implants in the case, and a cancel leaves the surfaces alone. Object counts by name show
 * that repeated runs replace their earlier results.
 */
#include "planning/analysis/geometry_generators.h"

#include <gmock/gmock.h>

#include <QFile>

#include "casefile/objects/poly_data.h"
#include "implants/implant.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/analysis/studies.h"
#include "tests/analysis/study_case.h"
#include "tests/support/captured_diagnostics.h"

namespace {

using testing::HasSubstr;

constexpr char kPlainSleeve[] =
    R"({"Sleeve": {"holeR": 2.0, "bodyR": 2.5, "L": 5.0, "rimHeight": 0, "rimR": 0}})";

class CalibrationPlateCommand : public StudyCase {
 protected:
  GeometryGenerators& generators = doc.studies().generators;
};

TEST_F(CalibrationPlateCommand, ADefinitionGivesThePlateAndReplacesItsBoreAndSleeve) {
  const test::CapturedDiagnostics quiet;
  // The second run finds the surfaces of the first; counts of 1 prove they were replaced, not
  // added to.
  for (int run = 0; run < 2; ++run) {
    prompts.texts = {QString(kPlainSleeve)};
    generators.testGeometryGenerators();
    ASSERT_FALSE(generators.platePath.isEmpty()) << prompts.text();
    EXPECT_TRUE(QFile::exists(generators.platePath));
    EXPECT_EQ(countNamed("SleeveBoreGeo"), 1);
    EXPECT_EQ(countNamed("SleeveGeo"), 1);
  }
  EXPECT_TRUE(prompts.textRequests.at(0).multiline);
  EXPECT_EQ(prompts.textRequests.at(0).title, "drop json content here");
  EXPECT_THAT(prompts.textRequests.at(0).proposal.toStdString(), HasSubstr("\"rimR\": 4.1"));

  // A definition without a sleeve is named, and nothing is written.
  prompts.texts = {QString(R"({"Sleeve": {"bodyR": 2.5}})")};
  // This sleeve lacks holeR and L. The path left by the successful runs must be cleared, or it
  // would pass for the result of this one.
  generators.testGeometryGenerators();
  EXPECT_TRUE(generators.platePath.isEmpty());
  EXPECT_THAT(prompts.text(), HasSubstr("No calibration plate is written"));
}

TEST_F(CalibrationPlateCommand, ACancelChangesNothingAndAnEmptyTextTakesTheImplants) {
  const test::CapturedDiagnostics quiet;
  ASSERT_TRUE(insertSample(3, 6));
  const auto surfaces = session.model().getPolyDataList(Scope::CurrentVersion).size();
  // No value means the prompt was cancelled, which differs from an empty text.
  prompts.texts = {std::nullopt};
  generators.testGeometryGenerators();
  EXPECT_EQ(session.model().getPolyDataList(Scope::CurrentVersion).size(), surfaces);

  // Blanks alone count as empty. The truly empty text that follows takes the same way, and the
  // count of supports stays at 1.
  prompts.texts = {QString("  ")};
  generators.testGeometryGenerators();
  EXPECT_EQ(countNamed("SleeveSupport-36"), 1) << prompts.text();
  EXPECT_EQ(countNamed("SleeveBore-36"), 1);
  prompts.texts = {QString("")};
  generators.testGeometryGenerators();
  EXPECT_EQ(countNamed("SleeveSupport-36"), 1);
}

}  // namespace
