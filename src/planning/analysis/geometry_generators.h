#pragma once

#include <QString>

class CTarveluneDoc;

/// The developer's trial of the sleeve generators: on a sleeve definition pasted as JSON, its
/// calibration plate, bore and sleeve; on an empty text, the support, bore and sleeve of every
/// implant of the version.
class GeometryGenerators {
 public:
  explicit GeometryGenerators(CTarveluneDoc& doc) : m_doc(doc) {}

  /// Asks for the definition; a cancel changes nothing.
  void testGeometryGenerators();
  /// The definition's plate goes to the temporary folder, and its path to standard output; the
  /// bore and the sleeve replace "SleeveBoreGeo" and "SleeveGeo".
  void runOnDefinition(const QString& json);
  /// "SleeveSupport-", "SleeveBore-" and "Sleeve-" with each implant's tooth number replace those
  /// before, where they can be built.
  void runOnImplants();

  /// The plate of the last run; empty before one, or when it could not be built.
  QString platePath;

 private:
  CTarveluneDoc& m_doc;
};

/// The definition that the dialog offers at first.
QString sampleSleeveDefinition();
