// One implant of a lab's order placed absurdly far out is named, and takes no other axis with it.

#include <gtest/gtest.h>
#include <vtkPolyData.h>

#include <sstream>

#include "imports/partner/prentix_data.h"

namespace {

std::string implantAt(const std::string& x) {
  return R"({"Position":{"@x":")" + x +
         R"(","@y":"0","@z":"0"},"Direction":{"@x":"0","@y":"0","@z":"1"},)"
         R"("Kit":{"ID":{"@value":"1"},"Name":{"@value":"Fubo 4.3"},"System":{"@value":"Fubo"}}})";
}

TEST(SilentDrops, AnImplantOfTheOrderFarOutIsNamedAndTheOthersKeepTheirAxes) {
  for (const char* far : {"4294967295", "1e20", "-2500", "1e308"}) {
    SCOPED_TRACE(far);
    oxaPrentixData data;
    std::istringstream in(R"({"a.3ox":{"O":{"Implants":{"ToothIndex":[)" + implantAt("0") + "," +
                          implantAt(far) + "," + implantAt("20") + "]}}}}");
    ASSERT_TRUE(data.readJson(in));
    QStringList problems;
    const auto axes = data.buildScrewAxisMesh(problems);
    ASSERT_NE(axes, nullptr);
    double bounds[6];
    axes->GetBounds(bounds);
    // The tubes at 0 and 20 mm, 1.2 mm round and capped at both ends.
    EXPECT_NEAR(bounds[0], -1.2, 0.01);
    EXPECT_NEAR(bounds[1], 20 + 1.2, 0.01);
    EXPECT_NEAR(bounds[5], 15 + 1.2, 0.01);
    // Each tube keeps its own vertices: none was welded into another.
    EXPECT_GT(axes->GetNumberOfPoints(), 100);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("position 2") && problems[0].contains("damaged"))
        << problems[0].toStdString();
  }
}

}  // namespace
