#pragma once

class oxaPolyData;

// A scan that its import placed by itself (by its cusps in the middle of the CT, by the other
// scan of its jaw, or where its file put it) lies as far off the jaw as chance has it until it
// is matched to the CT. The scan keeps the placement that its import gave it under the attribute
// "ImportPlacement"; any later placement, by point pairs, a fit or the user's hand, differs from
// it, and an undo back to it makes the scan unmatched again. A scan without the attribute, of a
// case saved before it was kept or placed by a partner's data, counts as placed by the user.

/// Keeps the scan's present placement as the one its import gave it.
void rememberImportPlacement(oxaPolyData& scan);
/// The scan is no longer the one that its import placed: its mesh was replaced by one that lies
/// where the case has it.
void forgetImportPlacement(oxaPolyData& scan);
/// Whether the scan still lies where its import placed it, never matched to the CT since.
bool isPlacedByImportOnly(const oxaPolyData* scan);
