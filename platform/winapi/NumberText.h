// Numbers are measured and drawn from their characters' advances where the font allows it (see
// NumberAdvancesOf in Gdi.cpp); the plain road shapes every text as a whole. On by default.
#pragma once

void SetNumberTextShortcuts(bool On);
bool NumberTextShortcuts();
