/*
 * Holds the two fixed layouts of the SMF Convert dialog as compile-time constants and returns a
 * reference to one of them for a language. Only kLanguageEnglish selects the English layout; any
 * other value, including an unknown one, gets the Japanese layout rather than failing. The
 * returned reference is to static storage, so callers may keep it for the life of the program.
 */
#include "smf/gui/SmfDialogLayout.h"

#include "shell/Language.h"

namespace vantrel {
namespace {

// Client area 499 by 227. The rectangles follow the header's order, so the last one is the file
// lists (8..491 across, 31..155 down), which leaves 227 - 155 = 72 pixels below them for the
// labels, edits and buttons.
constexpr SmfDialogLayout kJapanese{499, 227, {{{114, 5, 333, 27},
                                               {116, 189, 384, 209},
                                               {116, 165, 384, 183},
                                               {338, 3, 487, 29},
                                               {12, 8, 110, 22},
                                               {12, 168, 112, 182},
                                               {12, 192, 112, 206},
                                               {397, 165, 485, 188},
                                               {397, 192, 485, 215},
                                               {8, 31, 491, 155}}}};

// Narrower and taller than the Japanese layout at 420 by 241. The file lists end at 169, so the
// same 72 pixels are left below them.
constexpr SmfDialogLayout kEnglish{420, 241, {{{75, 5, 282, 27},
                                              {81, 205, 314, 226},
                                              {81, 179, 314, 199},
                                              {288, 3, 405, 31},
                                              {11, 10, 73, 23},
                                              {8, 182, 62, 195},
                                              {8, 208, 77, 221},
                                              {333, 179, 408, 202},
                                              {333, 208, 408, 231},
                                              {8, 31, 412, 169}}}};

}  // namespace

const SmfDialogLayout& SmfDialogLayoutOf(int language) {
  // Compares against English only, so the Japanese layout is the fallback for every other value.
  return language == kLanguageEnglish ? kEnglish : kJapanese;
}

}  // namespace vantrel
