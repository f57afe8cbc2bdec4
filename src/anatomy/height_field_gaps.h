#pragma once

#include "kernel/base/height_field.h"

// Columns that show no biting surface take the mean of their neighbours that have a height, until
// all have.
void fillGaps(HeightField& field);

// `field`, found over the CT's columns, `dx` apart along x and `dy` along y, on columns as far
// apart along both as the nearer of them: a CT's pixels need not be square, and a height field's
// columns are.
HeightField onSquareColumns(HeightField field, double dx, double dy);
