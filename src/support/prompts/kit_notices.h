#pragma once

#include <span>

class UserPrompts;

struct KitUse {
  int kit = 0;
  double implantDiameter = 0;
};

/// Tells what must be at hand before surgery with the OsseoSpeed EV kits, if any implant uses one.
void displayStentInformations(UserPrompts& prompts, std::span<const KitUse> implants);

void showTandelKitNotice(UserPrompts& prompts);
void showTandelMixWarning(UserPrompts& prompts);
