#pragma once
#include "engine/core/CellTable.h"

namespace hv {

// What a car hits among the trees and the roadside solids, filed by square
// cell: cells of TRUNK_CELL metres keyed by (floor(x / 20), floor(z / 20)), each
// a packed list of x, z, radius triples. The forest fills it, the world adds its
// own solids and the vehicles push out of it.
using TrunkGrid = CellTable<3>;
constexpr float TRUNK_CELL = 20.0f;

} // namespace hv
