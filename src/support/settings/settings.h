#pragma once

#include <QString>
#include <string>

/// A text of the user's settings that has a fixed default. Any thread may read it.
struct TextSetting {
  const char* key;
  const char* defaultValue;

  QString value() const;
  std::string utf8() const { return value().toStdString(); }
};

// Saved cases and catalogues depend on these defaults: never change them. An installation that sets
// its own keys reads only what was written under the same keys.
inline constexpr TextSetting kCataloguePassword{"Keys/catalogueDatabasePassword",
                                                "d1f06c3e-5b97-41a2-b8d3-2e7c40f9a6b5"};
/// For `cipherString` on patient names.
inline constexpr TextSetting kPatientNamePassPhrase{"Keys/patientName", "vT4#nq8Lw2!xRe"};
/// For `TextScrambler::encipherInPlace`.
inline constexpr TextSetting kScramblerPassPhrase{"Keys/scrambler", "hM7$kd2Zp9&cWy5B"};
/// Completes pass phrases of fewer than 14 characters.
inline constexpr TextSetting kPassPhrasePadding{"Keys/padding",
                                                "Qf3)uJ6s;Xa1=Ng8oV5(Eb0r+Ki4yD7_t"};
/// For `scrambleBuffer`, on the meshes of side files and the texts of partner data.
inline constexpr TextSetting kRecordScramblerKey{
    "Keys/records", "r5!Kd8#Wm2$zTq7&Lx4(Hb9)Vn3*Jf6+Pc1-Gy0/Sa8:Ue5;Zo2=Ni7"};

/// The program's address as case files name it.
inline constexpr TextSetting kWebAddress{"Program/webAddress", ""};
