#pragma once

class CTarveluneDoc;
class vtkPolyData;

// The model scan of the current jaw exchanged for another surface of the case.

/// The model scan's mesh becomes `mesh`, in case coordinates: the scan is placed at the identity.
/// With `keepOld` its former mesh stays as the user surface "original Model" where it lay. False
/// without a mesh or a model scan.
bool replaceModelMesh(CTarveluneDoc& doc, vtkPolyData* mesh, bool keepOld);

/// The bone surface of the 3-D view becomes the model scan; false, telling the user, without one.
bool exchangeModelAndBoneIso(CTarveluneDoc& doc);

/// The version's one designed volume ("DesignVolume-") becomes the model scan; with two or more
/// the user is told and nothing changes. False always, as its callers expect.
bool exchangeModelAndDesign(CTarveluneDoc& doc);

/// The part of the model scan that lies inside the reduction surface becomes the user surface
/// "reduced Model". False without a model scan or without exactly one reduction surface.
bool trimModelWithReductionSurface(CTarveluneDoc& doc);
