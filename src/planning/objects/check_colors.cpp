/*
 * Recolours the current version's surfaces named exactly "CheckPin" or "CheckImplant", and only
 * when the account's edition passes the first test. Surfaces that are already cyan are skipped, so
 * a second run changes nothing and asks for no render.
 */
#include "planning/objects/check_colors.h"

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"

void colorCheckObjects(CTarveluneDoc& doc) {
  if (!doc.account().edition.isFaltrumEdition()) return;

  constexpr ON_Color kCyan(0, 255, 255);
  bool changed = false;
  for (oxaPolyData* surface : doc.session().model().getPolyDataList(Scope::CurrentVersion)) {
    const std::string name = getObjectUserDataName(surface);
    if ((name != "CheckPin" && name != "CheckImplant") || surface->color() == kCyan) continue;
    surface->setColor(kCyan);
    changed = true;
  }
  if (changed) doc.ui().request(Refresh::RenderAll);
}
