/*
 * Keeps a reference to the caller's curve, which must outlive the dialog.
 */
#include "dialogs/curve_on_mesh_dialog.h"

DlgCurveOnMesh::DlgCurveOnMesh(QWidget* parent, oxaPickedCurve& curve)
    : QDialog(parent), m_curve(curve) {}
