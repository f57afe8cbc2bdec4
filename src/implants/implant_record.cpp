// The implant in the case file: its record, and its link with the catalogue once a case is read.

#include <QCoreApplication>
#include <array>

#include "casefile/document/document.h"
#include "catalogue/database/database.h"
#include "implants/implant_facts.h"
#include "kernel/archive/binary_archive.h"
#include "support/prompts/user_prompts.h"

namespace {

// Both have one layout; the second says that the Nobel migration has moved the implant.
constexpr std::int32_t kRecordVersion = 7;
// Also the highest version that Read accepts. Version 8 lies between the two and holds one more
// field, so a new number must be checked against each condition in readFields.
constexpr std::int32_t kMigratedRecordVersion = 9;

// Tries the implant's own row, then the same maker's first generation, then the most similar
// implant. If the second attempt succeeds, the company keeps its suffix; isSameArticle does not
// compare companies, so that alone brings no notice.
bool fillFromOwnOrNearestRow(oxaImplant& implant, const db::IDatabase& database) {
  const auto fill = [&] { return database.fillImplantFromCatalogue(implant, true, true); };
  if (fill()) return true;
  const std::string company = implant.getCompany();
  if (company == "Faltrum") return false;

  // A catalogue keeps a maker's first generation of implants under this name.
  implant.setCompany(company + "-G1");
  if (fill()) return true;
  // The name must be put back before the nearest match, which would otherwise search under the
  // suffix, and so that a failed search leaves the company as it was.
  implant.setCompany(company);
  return company != "Nobel Biocare" && database.matchImplantToCatalogue(implant) && fill();
}

// Diameter and length must agree in any case. Beyond that the order code decides, or the series
// where the stored implant had no code or the "unknown" of a generic cylinder.
bool isSameArticle(const ImplantFacts& before, const ImplantFacts& after) {
  const bool hadCode = !before.orderCode.is("", "unknown");
  return after.diameterIs(before.diameter) && after.lengthIs(before.length) &&
         (hadCode ? after.orderCode.text() == before.orderCode.text()
                  : after.series.text() == before.series.text());
}

QString describe(const ImplantFacts& article) {
  return QString("%1 %2, %3 × %4 mm (%5)")
      .arg(article.company.text(), article.series.text(), formatNumber(article.diameter),
           formatNumber(article.length), article.orderCode.text());
}

void warnOfReplacements(const QStringList& notices) {
  const QString text = QCoreApplication::translate(
      "ObjectImplant",
      "The catalogue does not have these implants as they were planned, so the most similar ones "
      "took their place. Please check their positions, sleeves and drills.");
  ImplantEnvironment::current().show(
      {.text = text + "\n\n" + notices.join('\n'),
       .title = QCoreApplication::translate("ObjectImplant", "Implants"),
       .icon = QMessageBox::Warning});
}

}  // namespace

// The order of the fields is the file format, and readFields must read them in the same order. A
// failed write stops the rest, so the mesh is not written after a broken record.
bool oxaImplant::Write(ON_BinaryArchive& archive) const {
  const bool migrated = intAttributeOr(this, "NobelMigrationDone", 0) == 1;
  // Any value other than zero is written as 1.
  const std::int32_t flag = m_carried.storedFlag != 0;
  return archive.WriteFields(migrated ? kMigratedRecordVersion : kRecordVersion, quadrant, position,
                             m_article.company, m_article.series, m_article.lengthText,
                             m_article.diameterText, m_uuid, m_carried.storedCount, flag,
                             m_article.collarHeight, m_carried.storedValue) &&
         archive.WriteObject(mesh);
}

// Reads the groups of fields that each version has, in file order. Version 7 or 9 takes the
// article, the identifier and the carried values; version 3 takes the article, a color and two
// numbers that are dropped. A group put elsewhere would shift everything read after it.
bool oxaImplant::readFields(ON_BinaryArchive& archive, int version) {
  // A group that the version lacks counts as read, so the chain goes on; a failed read ends it.
  const auto readIf = [&](bool present, auto&... fields) {
    return !present || archive.ReadFields(fields...);
  };
  ON_Color color;
  std::array<double, 2> unused{};
  const bool read = readIf(version >= 1, quadrant, position, m_article.company, m_article.series,
                           m_article.lengthText, m_article.diameterText) &&
                    readIf(version <= 6, color) && readIf(version == 3 || version == 4, unused) &&
                    readIf(version >= 4, m_uuid) &&
                    readIf(version >= 6, m_carried.storedCount, m_carried.storedFlag,
                           m_article.collarHeight, m_carried.storedValue) &&
                    readIf(version == 8, m_article.recordedSurface);
  if (read && version <= 6) mesh.setColor255(color.Red(), color.Green(), color.Blue());
  return read;
}

bool oxaImplant::Read(ON_BinaryArchive& archive) {
  // The stored parameters follow the record, and must not be mixed with the defaults.
  RemoveUserStrings();
  // Older records lack some fields, which must then hold their defaults and not what this object
  // held before.
  m_article = {};
  m_carried = {};
  m_sizeTable.reset();
  articleChanged();

  std::int32_t version = -1;
  if (!archive.ReadInt(version)) return false;
  if (version < 0) return archive.Fail("the record of an implant is damaged");
  // Refused before any field is read, as the layout of a later version is unknown here.
  if (version > kMigratedRecordVersion) {
    return refuseNewerRecord(
        archive, QCoreApplication::translate("ObjectImplant", "Implants"),
        QCoreApplication::translate("ObjectImplant",
                                    "Implant data is from a newer software release. Please update "
                                    "your software and open the case again!"));
  }
  if (!readFields(archive, version) || !archive.ReadObject(mesh)) return false;
  // Built from the fields just read, so it has to come last.
  mesh.setReference(makeImplantReference(*this));
  return true;
}

// Meant to run for the implants in document order, since the last one shows the notices of all.
// Without a database the article stays as stored, but the mesh reference and the pilot drills are
// still renewed.
void oxaImplant::relink(oxaDocument& document, int layerIndex) {
  const ImplantEnvironment& environment = ImplantEnvironment::current();
  if (UserStrings().empty()) resetSleeveDefaults();
  setSurfaceType(getSurfaceType());

  // Taken before the catalogue fills the implant, as the notice has to describe what was planned.
  const ImplantFacts stored(*this);
  if (environment.database() && fillFromOwnOrNearestRow(*this, *environment.database())) {
    if (const ImplantFacts filled(*this); !isSameArticle(stored, filled)) {
      m_replacementNotice =
          QCoreApplication::translate("ObjectImplant", "Tooth %1, version %2: %3 is now %4")
              .arg(QString::number(getFdiNumber()), QString::number(layerIndex), describe(stored),
                   describe(filled));
    }
  }
  // When the record was read, the surface was not known yet.
  mesh.setReference(makeImplantReference(*this));
  updatePilotDrills();

  const auto all = document.objectsOf<oxaImplant>(Scope::AllVersions);
  // Each earlier implant stops here with its notice kept, so the user gets one message for the
  // case and not one for each tooth.
  if (!all.empty() && all.back() != this) return;
  QStringList notices;
  // Taking the notice out of the implant keeps a later relink from showing it again. Implants
  // without a replacement add empty texts, which are removed next.
  for (oxaImplant* implant : all) notices << std::exchange(implant->m_replacementNotice, {});
  notices.removeAll({});
  if (!notices.isEmpty()) warnOfReplacements(notices);
}
