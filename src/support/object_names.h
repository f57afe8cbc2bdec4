#pragma once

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
