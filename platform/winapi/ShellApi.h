// Files dropped on a window: a window that accepts files gets WM_DROPFILES with a drop handle
// that names the files and the point of the drop. The window layer fills the handle from the
// toolkit's drag and drop and frees it after the message; DragFinish only ends its use.
#pragma once

#include "WinUser.h"

#include <QStringList>

constexpr UINT WM_DROPFILES = 0x0233;

struct HDROP__ {
    QStringList Files;
    TPoint Point;     // client coordinates of the window that receives the drop
    bool Finished = false;
};
using HDROP = HDROP__*;

// Whether the window takes files dropped on it (or on a child that does not take them).
void DragAcceptFiles(HWND Wnd, bool Accept);
// File = 0xFFFFFFFF: the number of files. Otherwise the name of that file (into Name when
// given) and its length; 0 for a file that is not there.
UINT DragQueryFile(HDROP Drop, UINT File, QString* Name);
// The point of the drop in the client coordinates of the window; false for a bad handle.
bool DragQueryPoint(HDROP Drop, TPoint& Point);
void DragFinish(HDROP Drop);
