/*
 * Turns two JSON lists into maps from implant order code to abutment codes, once at construction,
 * and answers each query from the map that fits the kit. The general map serves any kit but
 * Tandel, and the two are never merged.
 */
#include "catalogue/makers/pif_abutments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include "support/dental/surgical_kits.h"
#include "support/files/resources.h"

namespace GI {

PifAbutments::PifAbutments()
    : PifAbutments(readResourceBytes(":/CAD/PifAbutments"),
                   readResourceBytes(":/CAD/PifAbutmentsForTandelKit")) {}

PifAbutments::PifAbutments(const QByteArray& general, const QByteArray& forTandelKit)
    : m_general(parse(general)), m_forTandelKit(parse(forTandelKit)) {}

PifAbutments::Lists PifAbutments::parse(const QByteArray& json) {
  Lists lists;
  // Malformed JSON gives a null document, whose array is empty, so the result is an empty map and
  // no error.
  const QJsonArray elements = QJsonDocument::fromJson(json).array();
  for (const QJsonValue& element : elements) {
    const QJsonObject object = element.toObject();
    // An element that is no object arrives here as an empty one, whose begin() must not be
    // dereferenced.
    if (object.isEmpty()) continue;
    const auto implant = object.begin();
    for (const QVariant& abutment : implant.value().toArray().toVariantList()) {
      // Appending lets several objects with the same implant code add up to one list, in file
      // order and with duplicates kept.
      lists[implant.key()].append(abutment.toString());
    }
  }
  return lists;
}

QStringList PifAbutments::getAbutments(const Lists& lists, const QString& orderCode) {
  const auto list = lists.find(orderCode);
  // An unknown implant and one without abutments look the same to the caller: an empty list.
  return list == lists.end() ? QStringList() : list->second;
}

QStringList PifAbutments::getAbutmentsForKit(const QString& orderCode, int kit) const {
  return getAbutments(kit == oxaSurgicalKit::Travex_Tandel ? m_forTandelKit : m_general, orderCode);
}

}  // namespace GI
