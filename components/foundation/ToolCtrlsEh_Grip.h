#pragma once
// The size grip's ridges, shared by the drop-down's grip and the grid's corner grip.
#include "ToolCtrlsEh.h"

// Ridges parallel to the long side of the triangle of a W x H grip in its corner, one pixel
// nearer the corner each: drawn as for the bottom-right corner and mirrored into the others, so a
// grip moved to another corner points the right way.
void DrawSizeGripRidgesEh(TCanvas* Canvas, int W, int H, TSizeGripPosition Position);
