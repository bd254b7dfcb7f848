// The tree elements at the left of the first column of a table shown as a tree, as the screen
// and the print draw them.
#pragma once

class IMemTableEh;

// Width of one tree level, in screen pixels.
constexpr int TreeLevelWidthEh = 18;

// The glyph of the box at Position (1 = the outermost level) for the record being read: -1 for
// none, otherwise a kind of DrawTreeViewGlyph. LinesOnly continues the lines below the record.
int TreeElementKindEh(IMemTableEh* Table, int Position, bool ShowLines, bool LinesOnly);
