// A window made as another goes may be given the gone one's memory, as a plain build's allocator
// does at once (the address sanitizer's only much later). This suite's allocator makes that case
// sure: the memory of the window named is kept back when it goes and given to the next window's
// handle. (It replaces the allocator of the whole program, so it has an executable of its own.)
#include "platform/vcl/VclTestSupport.h"

#include "platform/vcl/Forms.h"
#include "support/QStringPrint.h"

#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <new>
#include <utility>

namespace {
void* gKeepWhenFreed = nullptr;   // the block to keep back once it is freed
void* gKept = nullptr;
std::size_t gKeptSize = 0;
bool gGiveToNext = false;         // the next request of the kept size takes it
}  // namespace

void* operator new(std::size_t n)
{
    if (gGiveToNext && gKept && n == gKeptSize) {
        gGiveToNext = false;
        return std::exchange(gKept, nullptr);
    }
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p, std::size_t n) noexcept
{
    if (p && p == gKeepWhenFreed) {
        gKeepWhenFreed = nullptr;
        gKept = p;
        gKeptSize = n;
        return;
    }
    std::free(p);
}
void operator delete(void* p) noexcept { operator delete(p, std::size_t(0)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p, std::size_t(0)); }

namespace {

class TClickProbe : public TCustomControl {
public:
    explicit TClickProbe(TComponent* owner) : TCustomControl(owner) {}
    QStringList Log;

protected:
    // The handle is made right after the widget: it takes the kept memory.
    void CreateWidget(const TCreateParams& Params) override
    {
        TCustomControl::CreateWidget(Params);
        gGiveToNext = gKept != nullptr;
    }
    void MouseDown(TMouseButton, TShiftState s, int, int) override
    {
        Log << (s.Contains(ssDouble) ? QStringLiteral("double") : QStringLiteral("down"));
    }
};

}  // namespace

// A window opened where one was just clicked, in the gone one's memory, takes its first press as a
// click: a double click needs both presses on one window.
TEST(WindowMemory, TheFirstPressOnAWindowInAGoneOnesMemoryIsASingleClick)
{
    auto form = CreateUnique<TForm>(nullptr);
    form->SetBounds(10, 10, 200, 100);
    form->Show();
    auto make = [&] {
        auto* c = Create<TClickProbe>(form.get());
        c->SetParent(form.get());
        c->SetBounds(0, 0, 50, 50);
        c->HandleNeeded();
        return c;
    };
    auto click = [](TClickProbe* c) {
        const QPoint p(5, 6);
        const QPointF g(c->Widget()->mapToGlobal(p));
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(p), g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c->Widget(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(p), g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c->Widget(), &up);
    };

    TClickProbe* first = make();
    click(first);
    const HWND gone = first->Handle();
    gKeepWhenFreed = gone;
    delete first;
    TClickProbe* second = make();
    ASSERT_EQ(second->Handle(), gone) << "the new window's handle is not in the gone one's memory";
    click(second);
    EXPECT_EQ(second->Log, QStringList{QStringLiteral("down")});
    // and a second press on it is a double click, as ever
    click(second);
    EXPECT_EQ(second->Log, (QStringList{QStringLiteral("down"), QStringLiteral("double")}));
}
