#pragma once
// The lattice a stored tree was grown on, told by its nodes alone. A node's
// cell is the flat index x + n1 * (z + n3 * y) of its position (x and z
// wrapped into the lattice, y below n2): every difference cell - x is a
// multiple of n1 and, with n1 known, every difference (cell div n1) - z one of
// n3. So a project saved with the tree of its old lattice is told from one
// whose tree is damaged.
#include <optional>
#include <vector>

#include "model/store/EngineStateStore.h"

// For nodes whose cells and positions along axis 2 are not negative: the one
// lattice, within the engine's sizes, on which every node has a cell
// of its own that its position names: n1, n3 and the fewest rows n2 that hold
// the nodes (more rows fit as well; the nodes cannot tell them). Nothing when
// no lattice fits, or more than one n1 or n3 does.
std::optional<TTreeLattice> OnlyLatticeOfNodes(const std::vector<TNode>& nodes);
