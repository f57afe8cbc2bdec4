/*
 * Checks the wording an undo step shows: an object's title, a tooth's number, and the deletion and
 * insertion texts that combine them. Each test builds its own document, because titles and numbers
 * depend on what that document holds and on its case attributes.
 */
#include "planning/undo/undo_texts.h"

#include <gtest/gtest.h>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"

namespace {

// The returned pointer is not owning: the local reference ends here, so it is good only while the
// model keeps the object. An empty name attaches no user data at all.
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
  // Objects pile up in one model, so the nameless case, coming last, shows that "StentLJ" does not
  // count as the built design.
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
  // With no attribute set the number is quadrant times ten plus position: 3 * 10 + 6 = 36. Scheme
  // "1" gives the same.
  EXPECT_EQ(undoToothNumber(model, 3, 6), 36);
  model.setCaseAttribute("1", "DentalNotationScheme", true);
  EXPECT_EQ(undoToothNumber(model, 3, 6), 36);
  model.setCaseAttribute("2", "DentalNotationScheme", true);
  EXPECT_TRUE(isUniversalToothNotation(model));
  // Universal numbers run 1 to 16 along the upper jaw from the patient's right, then back.
  for (const auto& [quadrant, position, universal] :
       {std::tuple{1, 8, 1}, {2, 1, 9}, {3, 6, 19}, {4, 6, 30}}) {
    // Positions count outwards from the midline, so the odd quadrants run backwards: 9 - 8 = 1 and
    // 25 - 6 = 19, but 8 + 1 = 9 and 24 + 6 = 30.
    EXPECT_EQ(undoToothNumber(model, quadrant, position), universal);
  }
}

// An implant is named by its tooth, whether the step holds the implant or only its body.
TEST(UndoTexts, DeletingOrInsertingAnImplantNamesItsTooth) {
  oxaDocument model;
  const auto implant = std::make_shared<oxaImplant>(4, 6);
  model.addObject(implant);
  // This copy is never added to the model; it shares the body's id, and the tooth must be found
  // without the implant's own pointer.
  oxaPolyData copyOfBody;
  copyOfBody = implant->mesh;
  copyOfBody.setUuidFromString(ON_UuidToString(implant->mesh.ModelObjectId()));
  for (const ON_Object* object :
       {static_cast<const ON_Object*>(implant.get()), static_cast<const ON_Object*>(&copyOfBody)}) {
    EXPECT_EQ(undoDeletionText(model, object), "the deletion of implant '46'");
    EXPECT_EQ(undoInsertionText(model, object), "the insertion of implant '46'.");
  }
  // The same implant now reads 24 + 6 = 30, so the text follows the notation at the time of the
  // call.
  model.setCaseAttribute("2", "DentalNotationScheme", true);
  EXPECT_EQ(undoDeletionText(model, implant.get()), "the deletion of implant '30'");

  const oxaPolyData* scan = addNamed(model, "CommonLJ");
  EXPECT_EQ(undoDeletionText(model, scan), "the deletion of object 'Model'.");
  EXPECT_EQ(undoInsertionText(model, scan), "the insertion of object 'Model'.");
}

}  // namespace
