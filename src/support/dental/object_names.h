#pragma once

#include <string>
#include <string_view>

/// An object's role in a case is its name, which has one form for each jaw.
struct JawObjectNames {
  const char* lower;
  const char* upper;

  constexpr const char* forJaw(bool upperJaw) const { return upperJaw ? upper : lower; }
};

inline constexpr JawObjectNames kModelScanNames{"CommonLJ", "CommonUJ"};
inline constexpr JawObjectNames kReferenceBrickNames{"Lego3002LJ", "Lego3002UJ"};
/// The drilling template that the program computes.
inline constexpr JawObjectNames kStentNames{"StentLJ", "StentUJ"};
/// The scan of a template that exists already.
inline constexpr JawObjectNames kTemplateScanNames{"TemplateLJ", "TemplateUJ"};
inline constexpr JawObjectNames kWaxupNames{"WaxupLJ", "WaxupUJ"};
inline constexpr char kFaltrumReferenceName[] = "FaltrumReference";

/// What an object of this name is, in words; the name itself if it has no fixed role.
std::string getObjectDescription(std::string_view name);
