/*
 * Holds the identity of a planned implant: the texts that name its article, the copying of a whole
 * plan, and the tests that sort implants by maker and series. The catalogue entry, the kit's
 * sleeve and the size table are looked up from those texts and cached, so the setters of the texts
 * end in `articleChanged`, which drops what no longer fits. Surface and order code are kept as
 * user strings on the object, the other texts in the article record. The same texts form the key
 * under which the body's mesh is found.
 */
#include "implants/implant.h"

#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/domain/entities.h"
#include "implants/catalogue_text.h"
#include "implants/implant_environment.h"
#include "implants/sleeves/sleeve_display.h"
#include "support/dental/dental.h"
#include "support/texts/strings.h"

// The id marks this class in saved files, so changing it would leave the implants of existing
// cases unreadable.
ON_OBJECT_IMPLEMENT(oxaImplant, ON_Object, "d41a6e00-458f-4bc9-95d0-2de9653562e3");

oxaImplant::oxaImplant(int quadrant, int position) : quadrant(quadrant), position(position) {
  setDefaultParameters();
}

oxaImplant& oxaImplant::operator=(const oxaImplant& source) {
  if (this == &source) return *this;
  ON_Object::operator=(source);
  mesh = source.mesh;
  // The base part is assigned explicitly because it carries the user data, and `getPlacement`
  // reads the implant's placement from the user data of the mesh.
  mesh.ON_Object::operator=(source.mesh);
  mesh.setColor(source.mesh.color());
  quadrant = source.quadrant;
  position = source.position;
  m_article = source.m_article;
  m_carried = source.m_carried;
  // The caches are not copied but dropped, to be looked up again from the copied texts. The kit
  // rules are bound to their own implant and stay out of the copy as well.
  m_sizeTable.reset();
  renewIds();
  articleChanged();
  return *this;
}

oxaImplant::~oxaImplant() = default;

bool oxaImplant::renewIds() {
  m_uuid = ON_CreateUuid();
  return true;
}

int oxaImplant::getUniversalToothNumber() const {
  return fdiToUniversalToothNumber(quadrant, position);
}

ON_Xform oxaImplant::getPlacement() const { return getObjectUserDataXform(&mesh); }

std::optional<ArchDirections> oxaImplant::getArchDirections() const {
  return ImplantEnvironment::current().archDirectionsAt(getPlacement() * ON_3dPoint());
}

ON_3dPoint oxaImplant::getMeshColor() const {
  const ON_Color color = mesh.color();
  return {color.FractionRed(), color.FractionGreen(), color.FractionBlue()};
}

// The C locale reads "4.2" as 4.2 even on a system that writes decimals with a comma.
double oxaImplant::getDiameter() const { return toDoubleCLocaleStd(m_article.diameterText); }

double oxaImplant::getLength() const { return toDoubleCLocaleStd(m_article.lengthText); }

std::string oxaImplant::getSurfaceType() const {
  // The text from the record is the fallback; a "SurfaceType" user string takes its place.
  std::string surface = m_article.recordedSurface;
  getStringAttribute(this, surface, "SurfaceType");
  return surface;
}

// Each change of the article's texts has to end here, or the old entry and sleeve would still be
// served. The size table covers a whole series, so it survives a change of diameter or length and
// goes only with the company or series.
void oxaImplant::articleChanged() {
  m_catalogueImplant.reset();
  m_kitSleeve.reset();
  if (m_sizeTable && (m_sizeTable->company != getCompany() || m_sizeTable->series != getSeries())) {
    m_sizeTable.reset();
  }
}

void oxaImplant::setCompany(const std::string& company) {
  m_article.company = company;
  articleChanged();
}

void oxaImplant::setSeries(const std::string& series) {
  m_article.series = series;
  articleChanged();
}

void oxaImplant::setDiameterText(const std::string& text) {
  m_article.diameterText = text;
  articleChanged();
}

void oxaImplant::setLengthText(const std::string& text) {
  m_article.lengthText = text;
  articleChanged();
}

void oxaImplant::setSurfaceType(const std::string& surface) {
  // `articleChanged` does not compare surfaces, so the size table is dropped here. The test must
  // come before the next line, which clears a text that `getSurfaceType` may still be reading.
  if (surface != getSurfaceType()) m_sizeTable.reset();
  m_article.recordedSurface.clear();
  setAttribute(this, QString::fromStdString(surface), "SurfaceType");
  articleChanged();
}

void oxaImplant::setOrderCode(const std::string& orderCode) {
  setAttribute(this, QString::fromStdString(orderCode), "orderCode");
  articleChanged();
}

void oxaImplant::setImplantModel(vtkPolyData* model) {
  const oxaReference reference = makeImplantReference(*this);
  mesh.setPolyData(model, reference.key);
  // The former key would bring the former body back.
  if (!model) mesh.setReference(reference);
}

bool oxaImplant::isOnePieceImplant() const {
  const CatalogueText company(getCompany()), series(getSeries());
  // Names are compared as a whole here, while the tests further down accept a part of a name. Case
  // counts except for the names that `CatalogueText` lists, which is why a lower-case "medical"
  // matches too.
  return company.is("Paris", "VITA") ||
         (company.is("Pif") && series.is("Zobb one piece", "Fixation")) ||
         (company.is("Kastrel medical") && series.is("Pallidor")) ||
         (company.is("Thommen Medical") && series.is("DIRECT")) ||
         (company.is("FairImplants") && series.is("FairOne", "FairWhite"));
}

bool oxaImplant::isFixationPinOrMini() const {
  // The size alone decides for these companies, without the catalogue: 2.4 counts and 2.5 goes on
  // to the entry. An implant without an entry is not a pin.
  if (getCompany().starts_with("Generic") && getDiameter() < 2.5) return true;
  const auto entry = getCatalogueImplant();
  return entry && entry->isFixationPin();
}

bool oxaImplant::isPifFixationPin() const {
  // The two text tests come first, so the catalogue is asked only for implants whose names fit.
  return CatalogueText(getCompany()).has("Pif") && CatalogueText(getSeries()).has("Fixation") &&
         isFixationPinOrMini();
}

bool oxaImplant::isFaltrumFixationScrew() const {
  return CatalogueText(getCompany()).has("Faltrum") &&
         CatalogueText(getSeries()).has("Fixation Screw") && isFixationPinOrMini();
}

bool oxaImplant::isStraumannOrThommen() const {
  return CatalogueText(getCompany()).has("Straumann", "Thommen");
}

oxaReference makeImplantReference(const oxaImplant& implant) {
  // The key is made of the five texts as they are now, so a model stored before a text changes
  // lies under another key than the one made afterwards.
  const auto text = QString::fromStdString;
  const CatalogueMeshKey key{text(implant.getCompany()), text(implant.getSeries()),
                             text(implant.getDiameterText()), text(implant.getLengthText()),
                             text(implant.getSurfaceType())};
  return {.key = key.text()};
}
