#pragma once
// The card folders that were expanded in the Control window's tree when it last closed, as a
// tree of folder names below the card root (the card root itself is not recorded). It lives as
// long as the program and is never stored, so a window reopened in the same run expands the
// same folders again. User-interface thread only.

#include "base/NameTree.h"

namespace vantrel {

CNameTree& ExpandedCardFolders();

}  // namespace vantrel
