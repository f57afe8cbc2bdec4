#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include "export/report/report_frame.h"
#include "kernel/archive/xform.h"
#include "kernel/base/box.h"

struct SurgicalPlanEntry;
class CTarveluneDoc;
class CaseSession;
class oxaImplant;

/// What the slice views show of an implant on its page of the surgical plan: the implant with its
/// safety zone and 7.5 mm beyond either end, in the case's coordinates. Bounds all eight corners of
/// the turned box, so that a tilted implant stays inside.
Box3d implantViewBounds(const ON_Xform& placement, double safetyRadius, double length);

/// The implant as its pages print it, at `position` in the case's tooth notation.
SurgicalPlanEntry surgicalPlanEntryOf(const oxaImplant& implant, int ordinal, int position);

/// The case data that a plan prints on its first page and in the footer of each, with
/// `lockedText` as the day the version was locked.
ReportFrame surgicalPlanFrame(const CTarveluneDoc& doc, const QString& lockedText);

/// The day a plan prints as its version's lock: the time of this export, `exportTime`, when it
/// locks the version, else the version's last save before an earlier export locked it.
QString lockDateText(const CaseSession& session, const QDateTime& exportTime);

/// The folder of the printed plans' pages and their pictures, in the temporary folder.
QString reportFolder();

/// The navigator protocol's pages of the case's implants; null when none of them takes part.
nlohmann::json buildBiomet3iProtocolData(const CTarveluneDoc& doc);
