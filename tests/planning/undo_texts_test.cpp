#include "planning/undo/undo_texts.h"

#include <gtest/gtest.h>

#include "casefile/document.h"
#include "casefile/poly_data.h"
#include "casefile/user_data.h"

namespace {

oxaPolyData* addNamed(oxaDocument& model, std::string_view name) {
  const auto surface = std::make_shared<oxaPolyData>();
  if (!name.empty()) attachOxaUserData(surface.get(), name);
  model.addObject(surface);
  return surface.get();
}

TEST(UndoTexts, ObjectsAreTitledByTheirRole) {
  oxaDocument model;
  const struct {
    const char* name;
    const char* title;
  } cases[] = {{"CommonLJ", "Model"}, {"WaxupUJ", "Wax up"},          {"StentLJ", "Template"},
               {"Waxup", "Waxup"},    {"VCSurface-3", "VCSurface-3"}, {"", "Template design"}};
  for (const auto& [name, title] : cases) {
    EXPECT_EQ(undoObjectTitle(model, addNamed(model, name)), title) << name;
  }
  EXPECT_EQ(undoObjectTitle(model, nullptr), "");

  // Once the design is built, a nameless object is not the design.
  addNamed(model, "Stent");
  EXPECT_EQ(undoObjectTitle(model, addNamed(model, "")), "");
}

TEST(UndoTexts, TeethAreNumberedInTheCasesNotation) {
  oxaDocument model;
  EXPECT_EQ(undoToothNumber(model, 3, 6), 36);
  model.setCaseAttribute("1", "DentalNotationScheme", true);
  EXPECT_EQ(undoToothNumber(model, 3, 6), 36);
  model.setCaseAttribute("2", "DentalNotationScheme", true);
  EXPECT_TRUE(isUniversalToothNotation(model));
  // Universal numbers run 1 to 16 along the upper jaw from the patient's right, then back.
  for (const auto& [quadrant, position, universal] :
       {std::tuple{1, 8, 1}, {2, 1, 9}, {3, 6, 19}, {4, 6, 30}}) {
    EXPECT_EQ(undoToothNumber(model, quadrant, position), universal);
  }
}

}  // namespace
