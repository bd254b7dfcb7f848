// Files dragged onto a window from the toolkit's drag and drop arrive as WM_DROPFILES at the
// window that accepts files, also when they are dropped on a child of it.
#include "platform/vcl/VclTestSupport.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/ShellApi.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QWindow>

using namespace vcltest;

namespace {

class TDropProbe : public TForm {
public:
    explicit TDropProbe(TComponent* owner) : TForm(owner) {}
    QStringList Files;
    TPoint Point;
    UINT Count = 0;
    UINT PastTheEnd = 1;
    int Drops = 0;

protected:
    void Dispatch(TMessage& M) override
    {
        if (M.Msg != WM_DROPFILES) {
            TForm::Dispatch(M);
            return;
        }
        ++Drops;
        const HDROP drop = HDROP(M.WParam);
        Count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr);
        Files.clear();
        for (UINT i = 0; i < Count; ++i) {
            QString name;
            const UINT length = DragQueryFile(drop, i, &name);
            EXPECT_EQ(length, UINT(name.size()));
            Files << name;
        }
        PastTheEnd = DragQueryFile(drop, Count, nullptr);
        DragQueryPoint(drop, Point);
        DragFinish(drop);
        EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFFu, nullptr), 0u) << "the names outlive DragFinish";
    }
};

// Enter, move and drop at a point of the form's client area; whether the window took the drag.
bool DragTo(TForm& Form, TPoint ClientPoint, QMimeData* Data)
{
    QWidget* top = Form.Widget()->window();
    const TPoint screen = Form.ClientToScreen(ClientPoint);
    const QPoint at = top->mapFromGlobal(QPoint(screen.X, screen.Y));
    QDragEnterEvent enter(at, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top->windowHandle(), &enter);
    if (!enter.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(top->windowHandle(), &leave);
        return false;
    }
    QDragMoveEvent move(at, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top->windowHandle(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top->windowHandle(), &drop);
    return drop.isAccepted();
}

}  // namespace

TEST(DropFiles, TheAcceptingWindowGetsTheLocalFilesAndTheClientPoint)
{
    auto form = CreateUnique<TDropProbe>(nullptr);
    form->SetBounds(10, 10, 300, 200);
    auto* child = Create<TPanel>(form.get());
    child->SetParent(form.get());
    child->SetBounds(100, 50, 120, 80);
    form->Show();
    Application->ProcessMessages();

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a b.rtf"), QUrl("https://example.org/x.rtf"),
                   QUrl::fromLocalFile("/tmp/второй.txt")});
    EXPECT_FALSE(DragTo(*form, TPoint(20, 20), &files)) << "a window that does not accept files took them";
    EXPECT_EQ(form->Drops, 0);

    DragAcceptFiles(form->Handle(), true);
    // On the form, and on a child that takes no files itself.
    for (TPoint p : {TPoint(20, 20), TPoint(130, 70)}) {
        SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
        form->Drops = 0;
        EXPECT_TRUE(DragTo(*form, p, &files));
        EXPECT_EQ(form->Drops, 1);
        EXPECT_EQ(form->Count, 2u);
        EXPECT_EQ(form->Files, QStringList({"/tmp/a b.rtf", QString::fromUtf8("/tmp/второй.txt")}));
        EXPECT_EQ(form->PastTheEnd, 0u);
        EXPECT_EQ(form->Point.X, p.X);
        EXPECT_EQ(form->Point.Y, p.Y);
    }

    // A drag of text or of remote addresses only is no drop of files.
    QMimeData text;
    text.setText("/tmp/a b.rtf");
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/x.rtf")});
    form->Drops = 0;
    EXPECT_FALSE(DragTo(*form, TPoint(20, 20), &text));
    EXPECT_FALSE(DragTo(*form, TPoint(20, 20), &remote));
    EXPECT_EQ(form->Drops, 0);

    DragAcceptFiles(form->Handle(), false);
    EXPECT_FALSE(DragTo(*form, TPoint(20, 20), &files));
}
