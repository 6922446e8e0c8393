#pragma once
// The layout of the SMF Convert dialog in each language: its client size and the rectangles of
// its ten control groups, in pixels of the client area (left, top, right, bottom).

#include <array>

namespace vantrel {

struct LayoutRect {
  int left, top, right, bottom;
};

struct SmfDialogLayout {
  int clientWidth;
  int clientHeight;
  // 0 look-in combo 1001, 1 file type combo 1006, 2 file name edit 1005, 3 tool bar 1100,
  // 4 label 1000, 5 label 1002, 6 label 1004, 7 Convert (1), 8 Cancel (2), 9 file lists 1010/1012.
  std::array<LayoutRect, 10> rects;
};

// The layout of `language` (kLanguageJapanese or kLanguageEnglish).
[[nodiscard]] const SmfDialogLayout& SmfDialogLayoutOf(int language);

}  // namespace vantrel
