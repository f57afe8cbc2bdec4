#pragma once

#include <QString>
#include <string>
#include <vector>

/// The kits and sleeve systems that have rules of their own. An implant stores its kit as a plain
/// number, and a catalogue may hold numbers beyond these.
namespace oxaSurgicalKit {
enum : int {
  NoKit = 0,
  Travex_Kit = 1,
  Velsa_Kit = 2,
  Astra_Kit = 3,
  Straumann_Kit = 4,
  Yot_Kit = 5,
  Vortal_Kit_Pre2014April = 6,
  Travex = 7,
  Velsa = 8,
  Astra = 9,
  Straumann = 10,
  Yot = 11,
  Thommen_Kit = 12,
  XiVE_Kit = 13,
  Ankylos_Kit = 14,
  Straumann_Kit_2_8 = 15,
  Dentaurum_Kit = 16,
  Steco_6_innen_Kit = 17,
  Steco_10_innen_Kit = 18,
  Nobel_Kit = 19,
  Travex_Lumo = 20,
  Travex_Kit_hungary = 21,
  Steco_5_einzel_Kit = 22,
  Steco_10_einzel_Kit = 23,
  Steco_5_aussen_Kit = 24,
  Steco_6_aussen_Kit = 25,
  Vortal_Sleeve_NoKit = 26,
  Subst_Astra = 27,
  Ulmer_Huelse = 28,
  Ulmer_Huelse_Innen = 29,
  Fix_2mm = 30,
  Fix_2dot5mm = 31,
  Fix_3mm = 32,
  Steco_Nobel_NP = 33,         ///< steco Nobel Biocare NP, M.27.15.D410
  Steco_Nobel_RP = 34,         ///< steco Nobel Biocare RP, M.27.15.D500
  Steco_Nobel_WP = 35,         ///< steco Nobel Biocare WP, M.27.15.D620
  Steco_Vortal = 36,           ///< steco Vortal, M.27.15.D450
  Steco_Ankylos_XiVE_ND = 37,  ///< steco Ankylos-XiVE ND, M.27.15.D448
  Steco_XiVE_WD = 38,          ///< steco XiVE WD, M.27.15.D520
  Steco_Ankylos_WD = 39,       ///< steco Ankylos WD, M.27.15.D490
  Ankylos_SYNcone = 40,        ///< Ankylos sleeve SYNcone 31045490
  TRI_Kit_Pilot_DepthStop_deprecated = 41,
  TRI_Kit_Pilot_NoDepthStop_deprecated = 42,
  TRI_Kit_Final = 43,
  Vortal_pilot_sleeve = 44,
  Steco_Straumann = 45,
  Steco_Straumann_2_8 = 46,
  Steco_Outer_Open = 47,
  FQ_Kit = 48,
  Zarn_3i_Kit = 49,
  FQ_Kit_Narrow = 50,
  Vortal_Kit = 51,
  Vortal_pilot_sleeve_23 = 52,
  Pif_pilot_sleeve = 53,
  Pif_narrow_sleeve = 54,
  Ulmer_Huelse_8452 = 55,
  Zimmer_Kit = 56,
  Zimmer_Pilot_Kit = 57,
  BioHorizons_Kit = 58,
  BioHorizons_Pilot_Kit = 59,
  Osstem_Kit = 60,
  Zarn_3i_Kit_Sleeve = 61,
  Travex_Universal = 62,
  Yot_Narrow_Kit = 63,
  Dentsply_EV_Kit = 64,
  Steco_inner_350_150L6 = 65,
  Steco_inner_350_160L6 = 66,
  Steco_inner_350_200L6 = 67,
  Steco_inner_350_200L10 = 68,
  Steco_inner_350_220L6 = 69,
  Steco_inner_350_235L6 = 70,
  Steco_inner_350_235L10 = 71,
  Steco_inner_350_250L6 = 72,
  Steco_inner_350_280L6 = 73,
  Steco_inner_stop_116L5 = 74,
  Steco_inner_stop_130L5 = 75,
  Steco_inner_stop_200L5 = 76,
  Steco_inner_stop_220L5 = 77,
  Steco_inner_stop_235L5 = 78,
  steco_EV_Kit = 79,
  Thommen_Outer = 80,
  Thommen_Inner = 81,
  KD_sleeve = 82,
  Bego_sleeve = 83,
  SwedenMartina_sleeve = 84,
  Anthogyr_kit_deprecated = 85,
  Dentium_sleeve = 86,
  Dentium_slope_sleeve = 87,
  Dentium_open_sleeve = 88,
  Neoss_kit = 89,
  Anthogyr_pilot_deprecated = 90,
  Medentis_sleeve = 91,
  zarn_3i_japan = 92,
  C_Tech_narrow_sleeve = 93,
  C_Tech_wide_sleeve = 94,
  Travex_Tandel = 95,
  FuturImplantSleeve = 96,
  AlphaBioSleeve = 97,
  BnBKit = 98,
  BnBLateralOpenedSleeves = 99,
  MedentikaKit = 100,
  Dentium_rim_sleeve = 101,
  Osstem_OneGuide_Kit = 102,
  Versah_TeleStop_Kit = 103,
  Versah_C_Guide_Kit = 104,
  THOMMEN_Fully_Guided = 105,
  Merrowin = 106,
  Merrowin_pilot = 107,
  lastEnumSurgicalKit = 108,
  oxaSurgicalKit_Min = NoKit,
  oxaSurgicalKit_Max = lastEnumSurgicalKit,
  oxaDefaultKitNotGivenInDatabase = 199,
};
}  // namespace oxaSurgicalKit

/// The name, below ":/sleeves/", of the sleeve model of a steco kit; empty for any other kit.
std::string getStecoSleeveModelName(int kit);

struct SurgicalKitName {
  int number = oxaSurgicalKit::NoKit;
  QString enumText;
  QString description;
};

/// What the look-ups by name need of the catalogue's kit repository.
class ISurgicalKitNames {
 public:
  virtual ~ISurgicalKitNames() = default;
  virtual std::vector<SurgicalKitName> kitNames() const = 0;
};

/// The kit whose description or enum text equals `name`, failing that the first in which one of
/// them contains it, failing that `NoKit`.
int getSurgicalKitNumber(const ISurgicalKitNames& kits, const QString& name);

/// True for `NoKit` too, which needs no row.
bool hasSurgicalKit(const ISurgicalKitNames& kits, int number);

/// The kit's description, or "NoKit" for a number that the catalogue lacks.
QString getSurgicalKitName(const ISurgicalKitNames& kits, int number);

bool isTSleeveKit(const ISurgicalKitNames& kits, int number);
