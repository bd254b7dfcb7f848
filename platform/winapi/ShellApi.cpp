/*
 * Answers queries on a drop handle that the window layer fills. Once DragFinish marks it finished,
 * every query fails and its file list is emptied.
 */
#include "ShellApi.h"

#include <QWidget>

void DragAcceptFiles(HWND Wnd, bool Accept)
{
    if (!IsWindow(Wnd))
        return;
    if (QWidget* w = Wnd->Widget())
        w->setAcceptDrops(Accept);
}

UINT DragQueryFile(HDROP Drop, UINT File, QString* Name)
{
    if (!Drop || Drop->Finished)
        return 0;
    // 0xFFFFFFFF asks for the number of files, not for a name.
    if (File == 0xFFFFFFFFu)
        return UINT(Drop->Files.size());
    if (File >= UINT(Drop->Files.size()))
        return 0;
    const QString& name = Drop->Files[qsizetype(File)];
    if (Name)
        *Name = name;
    return UINT(name.size());
}

bool DragQueryPoint(HDROP Drop, TPoint& Point)
{
    if (!Drop || Drop->Finished)
        return false;
    Point = Drop->Point;
    return true;
}

void DragFinish(HDROP Drop)
{
    if (!Drop)
        return;
    Drop->Finished = true;
    Drop->Files.clear();
}
