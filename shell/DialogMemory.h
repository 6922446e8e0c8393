#pragma once
// What the program's dialogs remember from one opening to the next within one run of the
// program. The program owns one and hands it to every dialog it opens; each dialog reads it when
// it opens and writes its part back when the user changes it or when it closes. None of it is
// stored in the settings: a new run starts from these defaults, and so does a test that builds
// its own. Window thread only.

#include <string>

#include "base/NameTree.h"

namespace vantrel {

struct DialogMemory {
  // The card path ("0:\\SONGS") of the card folder that was open when the last card pane
  // closed, the Control window's or the transfer dialog's; each opens its model there (the card
  // root when empty or gone from the card).
  std::string cardFolder;
  // The card folders expanded in the Control window's tree when it last closed, as a tree of
  // folder names below the card root (the root itself is always expanded, so not recorded).
  CNameTree expandedCardFolders;
  // The file type the transfer dialog offered last, 1-based in the INI file's list of types;
  // 0 before any dialog with types has opened.
  int transferFileType = 0;
  // The file type the SMF Convert dialog offered last: 0 SMF files, 1 all files.
  int smfFileType = 0;
};

}  // namespace vantrel
