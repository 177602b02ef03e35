// The C++ owner of a node list. The engine allocates the nodes, so C++ callers
// hold the list in this owner instead of pairing TTreeNew and TTreeDelete by
// hand, and an early return or a failed test assertion frees it too. C++ only:
// the engine's C interface is korvane.h.
#ifndef KORVANE_TREE_OWNER_H
#define KORVANE_TREE_OWNER_H

#include "korvane.h"

namespace korvane {

class TreeOwner {
public:
  TreeOwner() { TTreeNew(&tree_); }
  ~TreeOwner() { TTreeDelete(&tree_); }
  TreeOwner(const TreeOwner&) = delete;
  TreeOwner& operator=(const TreeOwner&) = delete;

  TTree& operator*() { return tree_; }
  const TTree& operator*() const { return tree_; }
  TTree* operator->() { return &tree_; }
  const TTree* operator->() const { return &tree_; }

private:
  TTree tree_;
};

} // namespace korvane

#endif
