/*
 * Holds one name tree, made on first use, for the whole run.
 */
#include "control/ExpandedFolders.h"

namespace vantrel {

CNameTree& ExpandedCardFolders() {
  static CNameTree memory;
  return memory;
}

}  // namespace vantrel
