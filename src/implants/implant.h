#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "casefile/objects/poly_data.h"
#include "catalogue/database/planned_implant.h"
#include "catalogue/database/size_table.h"
#include "implants/kits/kit_rules.h"
#include "implants/sleeve_sizes.h"

class CFlatMesh;
class oxaScanBody;
class vtkPolyData;
struct AbutmentAddOn;
struct SleeveDisplayMesh;
struct ArchDirections;

namespace zarn {
class IImplant;
class ISleeve;
class ISleeveParametersAlgorithm;
}  // namespace zarn

/// What the user can step up and down.
enum class ImplantParameter {
  Diameter = 1,
  Length,
  SleeveInnerRadius,
  SleeveLength,
  SleeveDistance,
  SleeveOuterRadius,
};

/// A planned implant: an article of the catalogue at a tooth, with its abutment, kit and sleeve.
///
/// Its own frame has the shoulder at the origin and z pointing from the apex to the sleeve; the
/// placement is that of `mesh`. Its parameters are user strings and keep six digits. All else is
/// asked of the `ImplantEnvironment`, so an implant is for the GUI thread only. A direction is
/// positive for the next value, negative for the previous one, and 0 to snap the current one.
class oxaImplant final : public ON_Object, public CaseObject, public db::IPlannedImplant {
  ON_OBJECT_DECLARE(oxaImplant);

  using SleevePointer = std::shared_ptr<zarn::ISleeve>;

  explicit oxaImplant(int quadrant = -1, int position = -1);
  oxaImplant(const oxaImplant&) = delete;
  /// Takes the whole planning, with name and placement. Implant and body get new ids.
  oxaImplant& operator=(const oxaImplant& source);
  ~oxaImplant() override;

  /// The body, with the implant's name, placement and colour.
  oxaPolyData mesh;
  /// The FDI quadrant and the position in it, from the midline.
  std::int32_t quadrant;
  std::int32_t position;

  // Identity and place.

  ON_UUID ModelObjectId() const override { return m_uuid; }
  void setUuid(std::string_view text) { m_uuid = ON_UuidFromString(text); }
  int getFdiNumber() const { return 10 * quadrant + position; }
  int getUniversalToothNumber() const;
  ON_Xform getPlacement() const;
  /// At the shoulder, in the case's coordinates; none without an arch.
  std::optional<ArchDirections> getArchDirections() const;
  /// Red, green and blue from 0 to 1.
  ON_3dPoint getMeshColor() const;

  // The article. `db::IDatabase::fillImplantFromCatalogue` sets all of this at once.

  std::string getCompany() const override { return m_article.company; }
  std::string getSeries() const override { return m_article.series; }
  std::string getDiameterText() const { return m_article.diameterText; }
  std::string getLengthText() const { return m_article.lengthText; }
  double getDiameter() const override;
  double getLength() const override;
  double getCollarHeight() const { return m_article.collarHeight; }
  std::string getSurfaceType() const override;
  /// The stored one, or else that of the catalogue's row with the implant's texts.
  std::string getOrderCode() const override;

  void setCompany(const std::string& company) override;
  void setSeries(const std::string& series) override;
  void setDiameterText(const std::string& text) override;
  void setLengthText(const std::string& text) override;
  void setCollarHeight(double height) override { m_article.collarHeight = height; }
  void setSurfaceType(const std::string& surface) override;
  void setOrderCode(const std::string& orderCode) override;
  /// Under the key of the current texts, so set those first.
  void setImplantModel(vtkPolyData* model) override;
  void setImplantColor(ON_Color color) override { mesh.setColor(color); }
  /// Shows the drill in place of the body where the kit asks for that. True for a pilot drill.
  bool updatePilotDrills();

  bool isOnePieceImplant() const;
  bool isFixationPinOrMini() const override;
  bool isPifFixationPin() const;
  bool isFaltrumFixationScrew() const;
  bool isStraumannOrThommen() const override;

  // The catalogue's entry. What it lacks is null, empty or false.

  std::shared_ptr<zarn::IImplant> getCatalogueImplant() const;
  /// `oxaDefaultKitNotGivenInDatabase` if the catalogue names none.
  int getDefaultKitId() const;
  std::unique_ptr<CFlatMesh> loadCatalogueModelMesh() const;
  /// `count` is the number of positions in which an abutment fits, 0 if that is not known. The
  /// direction is in the implant's frame and stays as it is on false.
  bool readConnectionGeometry(ON_3dVector& oralBuccal, int& count) const;
  bool getInitialOralBuccal(ON_3dVector& oralBuccal) const;
  /// Each as "series;order code".
  std::vector<std::string> getAbutmentsOfImplant() const;
  std::vector<AbutmentAddOn> getAbutmentAddOns() const;

  // The sizes of the series.

  /// Read when it is first needed. Empty for a quadrant above 10.
  const SizeTable& sizeTable() const;
  /// Reads it anew, and completes an imported implant that has an order code but no surface.
  void loadSizeTable() override;
  /// What a step of so many sizes, stopping at the ends, would add; 0 for a size that is not
  /// listed.
  double getDiameterStep(int steps) const;
  double getLengthStep(int steps) const;
  bool canStepDiameter(double& diameter, int steps) const;
  bool canStepImplantLength(double& length, int direction) const {
    return m_kitRules.canStepImplantLength(length, direction);
  }
  /// Becomes the neighbouring article, with the kit and sleeve that go with it.
  bool stepImplantDiameter(int direction, bool force = false);
  bool stepImplantLength(int direction, bool force = false);
  /// With direction 0, whether there is a step either way.
  bool canChangeParameter(ImplantParameter parameter, int direction) const;

  // The abutment and the safety cylinder. A setter is false for a value that it ignores.

  double getThickSafetyCylinder() const;
  double getLength1Abutment() const;
  double getLength2Abutment() const;
  double getDiamAbutment() const;
  /// In degrees.
  double getAngleAbutment() const;
  /// See `abutmentTypeName`.
  int getAbutmentType() const;
  std::string getAbutment() const;
  std::string getOrderCodeAbutment() const;
  std::string getOrderCodeAbutmentAddOn() const;
  /// Of a catalogue abutment: red, green and blue, 0 to 255, with "," between them.
  std::string getAbutmentColorText() const;
  /// Of a catalogue abutment: two points of its axis in its own frame, six numbers.
  std::string getAbutmentAxisText() const;
  /// In millimetres along the implant's axis: how far the catalogue abutment was moved to seat.
  double getAbutmentHeightOffset() const;
  /// The catalogue abutment's axis, from its first point to its second, seated as the abutment is:
  /// in the implant's own coordinates. None unless the axis text holds six numbers; two equal
  /// points stand for the implant's own axis. Kastrel's axes point down in its files.
  std::optional<std::pair<ON_3dPoint, ON_3dPoint>> getAbutmentAxisPoints() const;
  /// Whether the abutment gives the implant a prosthetic axis: the free design on an implant of
  /// two pieces, a one-piece implant of "VITA", or any other abutment whose catalogue names its
  /// axis.
  bool isAbutmentValid() const;

  bool setLength1Abutment(double length);
  bool setLength2Abutment(double length);
  bool setDiamAbutment(double diameter);
  void setAngleAbutment(double degrees);
  void setAbutmentType(int type);
  /// "series;order code" for an abutment of the catalogue; any other text means a free design.
  void setAbutment(const std::string& text);
  void setOrderCodeAbutment(const std::string& orderCode);
  /// Keeps only the first of several codes with ";" between them.
  void setOrderCodeAbutmentAddOn(const std::string& orderCodes);
  void setAbutmentColorText(const std::string& text);
  void setAbutmentAxisText(const std::string& text);
  /// Keeps the catalogue abutment's axis text also as "AbutmentADir", as every save does; an
  /// implant without one keeps what it has.
  void storeAbutmentAxis();
  void setAbutmentHeightOffset(double millimetres);
  /// By tenths of a millimetre, the angle by degrees.
  void stepThickSafetyCylinder(int steps);
  void stepLength1Abutment(int steps) { setLength1Abutment(getLength1Abutment() + 0.1 * steps); }
  void stepLength2Abutment(int steps) { setLength2Abutment(getLength2Abutment() + 0.1 * steps); }
  void stepDiamAbutment(int steps) { setDiamAbutment(getDiamAbutment() + 0.1 * steps); }
  void stepAngleAbutment(int steps) { setAngleAbutment(getAngleAbutment() + steps); }

  // The scan body, from `oxaScanBodyRegistry`. The case keeps its name; the planning shows it.

  /// Null for none.
  const std::shared_ptr<oxaScanBody>& getScanBody() const { return m_scanBody; }
  /// The name that the case keeps, which a reopened implant has before its body.
  std::string getScanBodyID() const;
  /// Notes the body, or none; false, changing nothing, for the one it has.
  bool setScanBody(std::shared_ptr<oxaScanBody> scanBody);
  /// Keeps a body that still fits, the one named in the case among them, and otherwise takes the
  /// registry's choice. With `refresh` the body is shown anew where it sits.
  void updateScanBody(bool refresh);
  /// One of the bodies that fit, by name; false when none of them is called so.
  bool setScanBodyByName(const std::string& name);
  /// Where the body sits in the case; none without a body or its mesh.
  std::optional<ON_Xform> getScanBodyPlacement() const;

  // The kit. `selectSurgicalKit` (kits/kit_selection.h) chooses one.

  const CImplantKitRules& kitRules() const { return m_kitRules; }
  CImplantKitRules& kitRules() { return m_kitRules; }
  /// One of `oxaSurgicalKit`, or the id of a kit of the catalogue.
  int getSurgicalKitEnum() const;
  bool setSurgicalKit(int kit) { return m_kitRules.setSurgicalKit(kit); }
  /// Whether the kit can be chosen, by the catalogue or by its own rules, in the running edition.
  bool hasSleeveForKit(int kit) const;
  /// The catalogue's kits for this implant with their descriptions; see also `SurgicalKitList`.
  std::vector<std::pair<int, QString>> getSelectableKits(
      std::vector<QString>* sleeveDescriptions = nullptr) const;
  bool fitsTravexLumoKit() const;
  bool needsSleeve() const { return m_kitRules.needsSleeve(); }
  bool hasGuideSleeve() const { return m_kitRules.hasGuideSleeve(); }
  void applyKitSleeveDefaults() { m_kitRules.applyKitSleeveDefaults(); }
  /// Snaps the distance to one that the kit allows, and tells the user if that moved the sleeve.
  void applyKitSleeveDistance();
  /// The Tandel kit's distance follows the abutment. Returns the distance.
  double applyKitAbutmentDistance();

  // The sleeve's sizes.

  SleeveSizes getSleeveSizes() const;
  double getLengthSleeve() const;
  double getDistSleeve() const;
  double getInnerRadiusSleeve() const;
  double getThicknessSleeve() const;
  double getSleeveOuterRadius() const { return getSleeveSizes().outerRadius(); }

  /// Takes all four as they are.
  void setSleeveSizes(const SleeveSizes& sizes);
  void setLengthSleeve(double length);
  /// Ignores a negative distance unless forced.
  bool setDistSleeve(double distance, bool force = false);
  /// See `SleeveSizes::moveInnerRadius`.
  bool setSleeveInnerRadius(double radius);
  bool setThicknessSleeve(double thickness);
  /// Gives a sleeve to an implant from a case that stored none, and the Futur kit its distance.
  void resetSleeveDefaults();

  // The sleeve's steps: through the catalogue's sleeves and distances, or else by the kit's rules.
  // A step that cannot be made gives the current values.

  bool usesCatalogueSleeveSteps() const;
  /// Each returns the next value, and in its argument the other size that has to go with it.
  double computeSleeveDistanceStep(int direction, double& sleeveLength) const;
  double computeSleeveLengthStep(int direction, double& distance) const;
  double stepSleeveDistance(int direction, bool apply = true);
  double stepSleeveLength(int direction, bool apply = true);
  bool canStepSleeveInnerRadius(int direction) const;
  bool canStepSleeveOuterRadius(int direction) const;
  bool stepSleeveInnerRadius(int steps);
  bool stepSleeveOuterRadius(int steps, bool moveInner = false);

  // The sleeve as an article.

  /// Of the catalogue's sleeves for this implant and that kit, the nearest to the current sizes.
  SleevePointer FindSleeveByKit(int kit) const;
  /// That of the current kit.
  SleevePointer getCatalogueSleeve() const { return kitSleeve().article; }
  /// The JSON of a `CSleeveDefinition`; empty if there is none.
  std::string getSleeveDefinitionText() const { return kitSleeve().definition; }
  /// Has the two above looked up again. The setters do so by themselves: this is for those who
  /// write the user strings directly.
  void updateSleeveFromKit() { m_kitSleeve.reset(); }
  /// Notes in the user strings which sleeve is planned; null removes the note.
  void storeSleeveIdentity(const zarn::ISleeve* sleeve);
  /// The distances and drills of that sleeve on this implant; null if the catalogue gives none.
  std::unique_ptr<zarn::ISleeveParametersAlgorithm> getSleeveParameters(
      const zarn::ISleeve* sleeve) const;
  std::string getKitSleeveDescription() const;
  std::string getSleeveResourceName() const { return m_kitRules.getSleeveName(); }
  ON_Xform getSleeveTransform() const { return m_kitRules.getSleeveTransform(); }
  /// Whether the sleeve is locked against rotation. Sets the direction if its definition has one.
  bool getSleeveOralBuccal(ON_3dVector& direction) const;
  /// The height of the floor of the sleeve's side window above its lower end; 100000 for none.
  double getSleeveDefinitionMeasure() const;
  /// Whether the template holds a housing for the sleeve, and not only the drill channel.
  bool getSleeveDefinitionFlag() const;
  bool allowsSleeveCutout() const;
  /// False, leaving `color` alone, unless the kit or the catalogue's sleeve has one.
  bool getSleeveColor(ON_Color& color) const;

  // The sleeve in the views.

  /// Placed in the case; owned by the implant and valid until the next call. Null where neither
  /// the catalogue nor the resources have a model of the sleeve. Built once for each sleeve.
  vtkPolyData* getSleeveDisplayMesh();
  vtkSmartPointer<vtkPolyData> getSleeveDisplayMeshRef();
  /// An empty name has the mesh built anew on the next request.
  void setSleeveMeshName(const std::string& name);
  /// How often the display mesh was built.
  int getSleeveDisplayBuilds() const;

  // Drills.

  double getDrillLength() const;
  /// As the drill is marked, which for Thommen's kits is not its whole length.
  double getPlanDrillLength() const;
  double getDrillOffset() const;
  double getDrillStopOffset() const { return m_kitRules.getDrillStopOffset(); }
  DrillingPlanRecord& appendDrillingPlan(DrillingPlanRecord& record) const {
    return m_kitRules.fillDrillingPlan(record);
  }

  // Faltrum's kits have numbered guides, 1 to 4, in place of a free distance.

  int getLengthRounded() const;
  int getGuideNumber() const;
  int getGuideDrillLength() const { return getLengthRounded() + getGuideNumber(); }
  int getFaltrumSleeveCode() const;
  /// A number as text; empty while none is chosen.
  QString getImplantDrillDiameter() const;
  void setImplantDrillDiameter(const QString& text);
  int getDrillDiameterMicrons() const;

  // The case file.

  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;
  bool renewIds() override;
  oxaPolyData* bodyMesh() override { return &mesh; }
  /// Fills the implant from today's catalogue. Where that makes it another article, the user is
  /// told, in one message for the whole case.
  void relink(oxaDocument& document, int layerIndex) override;
  void beforeWrite() override { storeAbutmentAxis(); }

 private:
  struct Article {
    std::string company = "unknown";
    std::string series = "unknown";
    std::string lengthText = "0.0";
    std::string diameterText = "0.0";
    /// Only record version 8 has it; in all others it is a user string.
    std::string recordedSurface;
    double collarHeight = 0;
  };
  /// Fields of the record that mean nothing here, kept so that a case is written as it was read.
  struct Carried {
    std::int32_t storedCount = 6;
    std::int32_t storedFlag = 0;
    double storedValue = 0;
  };
  struct KitSleeve {
    SleevePointer article;
    std::string definition;
  };

  void articleChanged();
  void setDefaultParameters();
  bool readFields(ON_BinaryArchive& archive, int version);
  const KitSleeve& kitSleeve() const;
  SleevePointer FindSleeveByKitEx(int kit) const;
  std::vector<SleevePointer> getSleevesOfCurrentKit() const;
  SleevePointer findSleeveForLengthStep(int direction) const;
  SleevePointer findSleeveForRadiusStep(int direction) const;
  void takeSleeveRadii(const zarn::ISleeve& sleeve);

  ON_UUID m_uuid = ON_CreateUuid();
  Article m_article;
  Carried m_carried;
  CImplantKitRules m_kitRules{*this};
  /// From `relink` until the user has been told.
  QString m_replacementNotice;

  mutable std::shared_ptr<zarn::IImplant> m_catalogueImplant;
  mutable std::optional<SizeTable> m_sizeTable;
  mutable std::optional<KitSleeve> m_kitSleeve;
  std::unique_ptr<SleeveDisplayMesh> m_sleeveDisplay;
  std::shared_ptr<oxaScanBody> m_scanBody;
};

/// Names the implant's model in the data library.
oxaReference makeImplantReference(const oxaImplant& implant);

/// Empty unless the text is a JSON object with a text under that key.
std::string readJsonStringMember(const std::string& json, const char* key);
