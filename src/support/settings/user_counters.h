#pragma once

#include <QString>

/// Numbers that the program keeps for each user, such as how often a company was chosen.
struct UserCounters {
  QString userId = "356";

  /// 0 when there is none.
  int readUserSetting(const QString& group, const QString& key) const;
  /// 0 removes the entry. An empty key is ignored.
  void writeUserSetting(const QString& group, const QString& key, int value) const;
  void incrementUserSetting(const QString& group, const QString& key) const {
    writeUserSetting(group, key, readUserSetting(group, key) + 1);
  }
};

inline constexpr char kImplantCompanyUses[] = "Implant Company:";
inline constexpr char kImplantSeriesUses[] = "Implant Series:";
