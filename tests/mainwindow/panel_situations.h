#pragma once

#include "mainwindow/panel/panel_model.h"

namespace test {

/// An implant selected in the implant step of an editable planning, sleeves shown.
inline PanelSituation implantSelected() {
  using enum oxaGuiCommand;
  return {.editState = 2,
          .lastStep = Implants,
          .stepOn = true,
          .activeCommand = Implants,
          .editable = true,
          .hasCurrent = true,
          .hasImplant = true,
          .implantIsCurrent = true,
          .implantCount = 1,
          .sleevesShown = true};
}

/// A scan of the user's own selected in its step.
inline PanelSituation scanSelected() {
  using enum oxaGuiCommand;
  return {.editState = 2,
          .lastStep = PlusButton,
          .stepOn = true,
          .activeCommand = PlusButton,
          .editable = true,
          .hasCurrent = true,
          .kinds = {.userStl = true}};
}

}  // namespace test
