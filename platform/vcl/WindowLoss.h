// A top-level window whose window-system window another program destroys.
#pragma once

// From now on (the application object made), a shown top-level window whose window-system
// window is destroyed from outside is asked to close, as if the user closed it; one that does
// not close (it waits for its write) gets a new window-system window and shows again, so the
// program never lives on without its window. Once for each application object.
void WatchWindowsLostFromOutside();
