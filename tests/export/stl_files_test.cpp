#include <gtest/gtest.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "export/stl/printer_export.h"
#include "export/stl/template_files.h"
#include "export/stl/transformed_stl.h"

namespace {

TEST(StlFileNames, NamesFromTheCaseCannotLeadThePathElsewhere) {
  const std::pair<QString, QString> cases[] = {
      {"4711", "4711"},      {"../../etc/x", ".._.._etc_x"},
      {"..", "_"},           {"C:\\temp", "C__temp"},
      {"a\nb", "a_b"},       {"", "_"},
      {"Form 3+", "Form 3+"}};
  for (const auto& [given, safe] : cases)
    EXPECT_EQ(fileNamePart(given), safe) << given.toStdString();
}

TEST(StlFileNames, ThePrinterAndTheGuideNameTheirFiles) {
  EXPECT_EQ(printerStentPath("/cases/A17", "Form3", 2), "/cases/A17/A17Form32-Stent.stl");
  EXPECT_EQ(printerStentPath("/cases/A17", "", 2), "/cases/A17/A17-Stent.stl");
  EXPECT_EQ(printerStentPath("/cases/A17", "../up", 0), "/cases/A17/A17.._up0-Stent.stl");
  EXPECT_EQ(radiologicalGuidePath("/out/case.stl.stl"), "/out/case-rguide.stl-rguide.stl");
}

TEST(StlFileNames, NothingIsWrittenWithoutANameOrTriangles) {
  QString error;
  EXPECT_FALSE(writeTransformedStl(vtkSmartPointer<vtkPolyData>::New(), "", nullptr, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(writeTransformedStl(nullptr, "/tmp/none.stl", nullptr, &error));
}

}  // namespace
