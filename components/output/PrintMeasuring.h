// A grid's print measures each distinct text of a column once per scale (see TGridPrintRun in
// PrnDbgeh_Layout.cpp); the plain road measures every cell as it comes. On by default.
#pragma once

void SetPrintTextsMeasuredOnce(bool On);
bool PrintTextsMeasuredOnce();
