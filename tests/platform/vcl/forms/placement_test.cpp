// Where a window opens: inside the screen's work area, frame and caption included, no larger than
// the area where its least size allows; what is still larger keeps its caption and left edge on
// the screen.
#include "platform/vcl/VclTestSupport.h"
#include "platform/vcl/Forms.h"

#include <QWidget>
#include <QWindow>
#include <functional>
#include <ostream>

static void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.width() << "x" << r.height() << " at (" << r.left() << ", " << r.top() << ")";
}

namespace {

struct PlacementCase {
    const char* what;
    TBorderStyle border;
    TPosition position;
    QRect asked;        // the form's bounds, from the work area's size A
    QSize least;        // its least own size (empty: none)
    // where it opens: its own area, from the area, the frame and the size asked
    std::function<QRect(const QRect& Area, const QMargins& Frame, const QRect& Asked)> placed;
};

}  // namespace

TEST(FormPlacement, EveryWindowOpensInsideTheWorkArea)
{
    const TRect workArea = Screen->WorkAreaRect();
    const QRect area(workArea.Left, workArea.Top, workArea.Width(), workArea.Height());
    const int W = area.width(), H = area.height();
    const PlacementCase cases[] = {
        {"a centred window larger than the area shrinks to it, frame and all", bsSizeable, poScreenCenter,
         QRect(0, 0, W + 100, H + 50), QSize(),
         [](const QRect& A, const QMargins& F, const QRect&) { return A.marginsRemoved(F); }},
        {"one whose least size is larger keeps that size, its caption and left edge on the screen", bsSizeable,
         poScreenCenter, QRect(0, 0, W + 100, H + 60), QSize(W + 40, H + 20),
         [W, H](const QRect& A, const QMargins& F, const QRect&) {
             return QRect(A.topLeft() + QPoint(F.left(), F.top()), QSize(W + 40, H + 20));
         }},
        {"a fixed dialog larger than the area keeps its size", bsDialog, poScreenCenter, QRect(0, 0, W + 60, H + 60),
         QSize(),
         [](const QRect& A, const QMargins& F, const QRect& Asked) {
             return QRect(A.topLeft() + QPoint(F.left(), F.top()), Asked.size());
         }},
        {"a window designed past the right and bottom edges is pulled in", bsSizeable, poDesigned,
         QRect(W - 100, H - 50, 300, 200), QSize(),
         [](const QRect& A, const QMargins& F, const QRect& Asked) {
             return QRect(A.left() + A.width() - F.right() - 300, A.top() + A.height() - F.bottom() - 200, 300, 200);
         }},
        {"one designed above and left of the area is pulled in", bsSingle, poDesigned, QRect(-50, -30, 300, 200),
         QSize(),
         [](const QRect& A, const QMargins& F, const QRect& Asked) {
             return QRect(A.topLeft() + QPoint(F.left(), F.top()), Asked.size());
         }},
        {"a centred window that fits is centred", bsSizeable, poScreenCenter, QRect(0, 0, 300, 200), QSize(),
         [](const QRect& A, const QMargins&, const QRect&) {
             return QRect(A.left() + (A.width() - 300) / 2, A.top() + (A.height() - 200) / 2, 300, 200);
         }},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = CreateUnique<TForm>(nullptr);
        form->SetBorderStyle(c.border);
        form->Position = c.position;
        if (!c.least.isEmpty()) {
            // the least size names the whole window: the platform's frame of a sizeable border
            form->Constraints()->SetMinWidth(c.least.width() + 16);
            form->Constraints()->SetMinHeight(c.least.height() + 39);
        }
        const QRect asked = c.asked.translated(area.topLeft());
        form->SetBounds(asked.left(), asked.top(), asked.width(), asked.height());
        // shown twice: a window shown again opens where it was
        for (int shown = 0; shown < 2; ++shown) {
            form->Show();
            QWidget* w = form->Widget();
            const QMargins frame = w->windowHandle()->frameMargins();
            EXPECT_EQ(w->geometry(), c.placed(area, frame, asked)) << "shown " << shown + 1;
            form->Hide();
        }
    }
}
