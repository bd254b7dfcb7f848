// Text drawn as solid boxes (its advance width by its line height, in the text colour) in place
// of its glyphs: a picture then shows where its texts are laid out, not the glyphs' shapes, so
// a right-to-left picture can be held against the left-to-right one mirrored. Off by default;
// for tests.
#pragma once

void SetTextAsBoxes(bool On);
bool TextAsBoxes();
