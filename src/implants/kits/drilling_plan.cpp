// How each kit states its drill in the surgical plan.

#include <QCoreApplication>
#include <map>

#include "casefile/texts/user_strings.h"
#include "catalogue/domain/entities.h"
#include "catalogue/makers/straumann_drills.h"
#include "implants/drilling_plan_record.h"
#include "implants/kits/kit_table.h"
#include "implants/kits/maker_conditions.h"

namespace {

using namespace oxaSurgicalKit;
using catalogue::toMicrometres;
using Facts = const ImplantFacts&;
using Plan = DrillingPlanRecord&;

/// Without the dust that sums of tenths leave, which would print as "3.55271e-15".
QString number(double millimetres) {
  // Rounds to a millionth of a millimetre. Adding 0.0 turns a negative zero into a plain one,
  // since beyondTerms() compares the text with "0" and looks for a leading minus.
  return formatNumber(std::round(millimetres * 1e6) / 1e6 + 0.0);
}

QString sumOf(std::initializer_list<double> terms) {
  QStringList texts;
  for (const double term : terms) texts << number(term);
  return texts.join(" + ");
}

QString plainSum(Facts f) { return sumOf({f.length, f.sleeve.distance, f.sleeve.length}); }

/// What the printed terms add up to, each as it is printed.
double printedSum(std::initializer_list<double> terms) {
  double sum = 0;
  // Each term goes through its text and back, so that the sum is the one a reader gets from the
  // printed figures and not from the unrounded values behind them.
  for (const double term : terms) sum += number(term).toDouble();
  return sum;
}

double plainTerms(Facts f) { return printedSum({f.length, f.sleeve.distance, f.sleeve.length}); }

/// Where a kit's drill is longer or shorter than the terms of its check, the difference is a term
/// of its own, " (+d)" or " (-d)", so that the check adds up as it is printed. Nothing where the
/// difference prints as 0.
QString beyondTerms(double terms, double drill) {
  // The drill is taken as printed too. Terms of 18 and a drill of 20 give " (+2)", a drill of 17.5
  // gives " (-0.5)".
  const QString difference = number(number(drill).toDouble() - terms);
  if (difference == "0") return {};
  return difference.startsWith('-') ? " (" + difference + ")" : " (+" + difference + ")";
}

/// The implant, what the drill goes beyond its apex, the distance and the sleeve.
QString sumWithTip(Facts f, const char* tip, double beyondApex, double drill) {
  // The tip's text and beyondApex must state the same number, as one is printed and the other is
  // summed. For the Lumo kit, a 10 mm implant with distance 6 and sleeve 5 has terms of 21.3 but a
  // drill of 20.3, and prints "10 + 0.3 + 6 + 5 (-1) = 20.3".
  const double terms = printedSum({f.length, beyondApex, f.sleeve.distance, f.sleeve.length});
  return number(f.length) + tip + sumOf({f.sleeve.distance, f.sleeve.length}) +
         beyondTerms(terms, drill) + " = " + number(drill);
}

// Sets length and formula together, so that the formula ends in the very text that stands as the
// drill's length.
void state(Plan plan, const QString& sum, double drill) {
  plan.drillLength = number(drill);
  plan.drillFormula = sum + " = " + plan.drillLength;
}

// Runs before the kit's own statement for every implant. What byKit() does not overwrite stays in
// the plan, and the Osstem statements read the drill length back from here.
void byDefault(Facts f, Plan plan) {
  const double offset = f.implant.getDrillOffset();
  QString sum = plainSum(f);
  double terms = plainTerms(f);
  if (offset != 0) {
    // The offset is shown to a tenth, and terms takes the rounded text. If the drill holds an
    // offset of 1.25, the plan shows 1.3 and beyondTerms() adds " (-0.05)" to make up for it.
    plan.drillOffset = number(std::round(offset * 10) / 10);
    sum += QString(" (+%1)").arg(plan.drillOffset);
    terms += plan.drillOffset.toDouble();
  }
  const double drill = f.implant.kitRules().getDrillLength();
  state(plan, sum + beyondTerms(terms, drill), drill);
  plan.kitName = getSurgicalKitName(f.environment.kitNames(), f.kit);
}

void byCatalogue(Facts f, Plan plan) {
  const auto sleeve = isMerrowinKit(f.kit) ? nullptr : f.implant.getCatalogueSleeve();
  const auto parameters = f.implant.getSleeveParameters(sleeve.get());
  // Without parameters the plan keeps all that byDefault() stated.
  if (!parameters) return;
  if (const auto kit = sleeve->getSurgicalKit()) {
    plan.kitName = QString::fromStdString(kit->getDescription());
  }
  plan.drillFormula = QString::fromStdString(parameters->getDrillLengthFormula());
  // A catalogue length of 0 counts as not given and leaves the length from byDefault().
  if (const double drill = parameters->getDrillLength(); drill != 0)
    plan.drillLength = number(drill);
}

void tSleeve(Facts f, Plan plan) {
  const double stop = straumannDrillStop(f);
  // What the drill has left beyond the total. It becomes the last term of the formula, which
  // therefore adds up to the stop.
  const double spare = stop - f.totalLength();
  state(plan, plainSum(f) + " + " + number(spare), stop);
  // Only a positive value gets a plus sign; a negative one brings its own minus, and zero has
  // none.
  plan.drillOffset = (toMicrometres(spare) > 0 ? "+" : "") + number(spare);
  const auto [name, symbol] = getStraumannDrillNameAndSymbol(f.length, f.sleeve.distance);
  plan.drillName = name;
  plan.drillSymbol = " " + symbol;
}

void dentsplyEv(Facts f, Plan plan) {
  plan.kitName = "DENTSPLY OsseoSpeed EV Surgical Kit";
  // Only the kit's name changes here; drill length and formula remain those of byDefault().
  plan.kitName += f.diameterIs(4.8, 5.4) ? " using WD sleeve D=6.2mm" : " using ND sleeve D=5.6mm";
}

void stecoEv(Facts f, Plan plan) {
  plan.kitName = "steco sleeve for DENTSPLY OsseoSpeed EV Surgical Kit";
  plan.kitName += f.diameterIs(4.8, 5.4) ? " using WD 'M27.15.D520' sleeve D=6.0mm"
                                         : " using ND 'M27.15.D460' sleeve D=5.6mm";
}

void astra(Facts f, Plan plan) {
  constexpr double kSleeve = 4;
  // The distance that would keep the sleeve's upper end in place if the sleeve were 4 mm long. A 5
  // mm sleeve at distance 3 counts as 4, which the next line takes to 3.
  const int planned = toMicrometres(f.sleeve.length + f.sleeve.distance - kSleeve);
  // Snaps to the three distances of the kit: up to 4 becomes 3, up to 6 becomes 5, and anything
  // greater 7.
  const double distance = planned <= 4000 ? 3 : planned <= 6000 ? 5 : 7;
  const double total = distance + f.length + kSleeve;
  const double shortest = f.lengthIs(6) && f.distanceIs(3) ? 14 : 18;
  // The steps are those of astraStopOffset(): an 11 mm implant at distance 5 totals 20 and gets
  // the 22 mm drill with 2 to spare, while a total of exactly 22 goes on to 25. The 14 mm drill is
  // left to the 6 mm implant at distance 3, whose total is 13.
  const double stop = total >= 22 ? 25 : total >= 18 ? 22 : shortest;

  state(plan, sumOf({f.length, distance, kSleeve, stop - total}), stop);
  // A drill that stops short of the sum is "-4", not "+-4", which reads as plus or minus.
  plan.drillOffset = (toMicrometres(stop - total) < 0 ? "" : "+") + number(stop - total);
  plan.kitName = "DENTSPLY OsseoSpeed (former Astra) Surgical Kit";
  // The tool reaches through the sleeve down to the implant, so its length is the snapped distance
  // plus the 4 mm sleeve: 9 for distance 5.
  plan.remark = QCoreApplication::translate("htmlExport-Astra",
                                            "Implant insertion using tool with length %1 ")
                    .arg(number(distance + kSleeve));
}

void bioHorizons(Facts f, Plan plan) {
  // By the drill's and the implant's length in micrometres; 1 for all others.
  static const std::map<std::pair<int, int>, int> stopPositions = {
      {{21000, 7500}, 4},  {{21000, 9000}, 3},  {{21000, 10500}, 2},
      {{24000, 10500}, 4}, {{24000, 12000}, 3}, {{28000, 15000}, 4}};
  const double drill = f.implant.getDrillLength();
  // Both lengths must match a listed pair exactly. A 24 mm drill gives position 4 with a 10.5 mm
  // implant and 3 with a 12 mm one, but 1 with a 9 mm one.
  const auto found = stopPositions.find({toMicrometres(drill), f.lengthCode});
  const int position = found == stopPositions.end() ? 1 : found->second;

  plan.drillLength = number(drill);
  // The same 1.47 that kDrills adds for this kit. If the two differ, beyondTerms() prints the
  // difference as an extra term.
  plan.drillOffset = "1.47";
  const double terms = plainTerms(f) + 1.47;
  plan.drillFormula = plainSum(f) + " + ";
  // For the 18 mm implant the check is closed at 28 with the tip as its own term. If distance and
  // sleeve make 7.99 together, 18 + 7.99 + 1.47 + 0.54 is 28 and no further term appears.
  plan.drillFormula += f.lengthIs(18)
                           ? " 1.47 +0.54(tip)" + beyondTerms(terms + 0.54, 28) + "  = 28"
                           : " 1.47" + beyondTerms(terms, drill) + " =" + plan.drillLength;
  // For order codes that begin with TTL the instruction to remove the guide takes the place of the
  // stop position.
  plan.drillFormula +=
      f.orderCode.startsWith("TTL") ? ", Remove Guide" : ", SP: " + QString::number(position);
}

void lumo(Facts f, Plan plan) {
  plan.kitName = "TRAVEX Lumo Drill Length: 10mm + Implant Length + 0.3mm";
  // The drill depends on the implant's length alone, so the printed terms meet it only where
  // distance and sleeve make 10 together; otherwise the sum carries a correcting term.
  plan.drillFormula = sumWithTip(f, " + 0.3 + ", 0.3, f.implant.getDrillLength());
}

void medentika(Facts f, Plan plan) {
  const double drill = f.implant.getDrillLength();
  const auto sleeve = f.implant.getCatalogueSleeve();
  state(plan, plainSum(f) + " + " + number(drill - f.totalLength()), drill);
  plan.kitName =
      "Medentika kit<br/>" + QString::fromStdString(sleeve ? sleeve->getOrderCode() : "");
}

// clang-format off
/// These hold for a Pif fixation pin too.
const KitTable<void(Facts, Plan)> kFirmStatements = {
    {{KitRange(Sleeve_Subtracted_First, Sleeve_Subtracted_Last)}, [](Facts f, Plan plan) {
       // The sleeve is taken off here instead of added: length 10, distance 9 and sleeve 5 print
       // "10 + 9 - 5 = 14". This replaces the length from byDefault() as well.
       state(plan, sumOf({f.length, f.sleeve.distance}) + " - " + number(f.sleeve.length),
             f.length + f.sleeve.distance - f.sleeve.length);
     }},
    {{Straumann_Kit_2_8}, [](Facts, Plan plan) { plan.drillFormula = "unspecified"; }},
    {{Dentsply_EV_Kit}, dentsplyEv},
    {{steco_EV_Kit}, stecoEv},
    {{Astra_Kit}, astra},
    {{BioHorizons_Kit}, bioHorizons},
    {{Travex_Kit, Travex_Kit_hungary},
     [](Facts, Plan plan) { plan.kitName = "TRAVEX 23mm Drill Length System"; }},
};

// Reached only by implants that have no firm statement, no T-sleeve kit and are no fixation pins.
const KitTable<void(Facts, Plan)> kStatements = {
    {{Travex_Lumo}, lumo},
    {{Velsa_Kit}, [](Facts, Plan plan) { plan.kitName = "2VELSA Surgical Kit"; }},
    {{Vortal_Sleeve_NoKit}, [](Facts, Plan plan) {
       plan.remark = QCoreApplication::translate(
           "htmlExport-vortal",
           "VORTAL sleeve set to varying height; please check height/length of drill!");
     }},
    {{Vortal_Kit_Pre2014April},
     [](Facts, Plan plan) { plan.kitName = "VORTAL Guide Kit (Pre 2014April)"; }},
    {{Vortal_Kit}, [](Facts, Plan plan) { plan.kitName = "VORTAL Guide Kit"; }},
    {{Yot_Kit, Yot_Narrow_Kit}, [](Facts f, Plan plan) {
       plan.kitName = "YOT Kit";
       plan.drillFormula = sumWithTip(f, " + 1.0 + ", 1, f.implant.getDrillLength());
     }},
    {{Osstem_Kit}, [](Facts f, Plan plan) {
       plan.kitName = "Osstem Kit";
       // Reads the length that byDefault() put into the plan, so this depends on byDefault()
       // having run first.
       plan.drillFormula = sumWithTip(f, " + 1.0 + ", 1, plan.drillLength.toDouble());
     }},
    {{Osstem_OneGuide_Kit}, [](Facts f, Plan plan) {
       plan.kitName = "Osstem OneGuide Kit";
       const QString beyond = beyondTerms(plainTerms(f), plan.drillLength.toDouble());
       plan.drillFormula = plainSum(f) + beyond + " = " + plan.drillLength;
     }},
    {{MedentikaKit}, medentika},
    {{C_Tech_narrow_sleeve, C_Tech_wide_sleeve}, [](Facts f, Plan plan) {
       // The same choice as in the C_Tech row of kDrills: 1 for the 7 mm implant, else 0.8. Keep
       // the two in step, or the difference turns up as a term in the formula.
       const double added = f.lengthIs(7) ? 1 : 0.8;
       const double drill = f.implant.getDrillLength();
       state(plan, plainSum(f) + " + " + number(added) + beyondTerms(plainTerms(f) + added, drill),
             drill);
     }},
    {{AlphaBioSleeve},
     [](Facts f, Plan plan) { state(plan, plainSum(f) + " - 9", f.implant.getDrillLength()); }},
    {{Zarn_3i_Kit_Sleeve}, [](Facts f, Plan plan) {
       const double offset = f.implant.getDrillStopOffset();
       state(plan, plainSum(f) + " + " + number(offset), f.totalLength() + offset);
     }},
    {{Thommen_Kit, Thommen_Outer, Thommen_Inner},
     [](Facts f, Plan plan) { plan.drillFormula = QString::number(f.totalLength() + 0.25, 'f', 2); }},
};
// clang-format on

void byKit(Facts f, Plan plan) {
  // The order decides: firm statements and T-sleeve kits come before the test for pins and so hold
  // for pins too, while the rows of kStatements and the catalogue do not.
  if (const auto firm = kFirmStatements.find(f.kit)) return firm(f, plan);
  if (isTSleeveKit(f.environment.kitNames(), f.kit)) return tSleeve(f, plan);
  if (f.isPifPin) {
    // Only the formula is replaced; drill length and kit name stay as byDefault() stated them.
    plan.drillFormula = "TRAVEX Fixation Pin";
    return;
  }
  const auto statement = kStatements.find(f.kit);
  (statement ? statement : byCatalogue)(f, plan);
}

}  // namespace

DrillingPlanRecord& CImplantKitRules::fillDrillingPlan(DrillingPlanRecord& record) const {
  const ImplantFacts f(m_implant);
  // Clears what an earlier plan left in the record. The statements set only some fields, so old
  // names or remarks would otherwise show through.
  record = {};
  record.sleevePosition = number(f.sleeve.distance);
  record.sleeveLength = number(f.sleeve.length);
  record.sleeveInnerDiameter = number(2 * f.sleeve.innerRadius);
  byDefault(f, record);
  byKit(f, record);
  // Copied last, because the remark is set by the kit's statement.
  record.note = record.remark;
  return record;
}
