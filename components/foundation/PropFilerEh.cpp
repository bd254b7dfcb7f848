/*
 * Keeps a process-wide list that maps a target class to the function making its property
 * interceptor, seeded with the form entry on first use. Lookup matches the exact class only, and
 * registering replaces any earlier entry for that class. The form interceptor snapshots a form's
 * normal placement, screen resolution, window state and active control when it is made. It then
 * takes stored values through its published setters, and in Readed rescales them to the current
 * resolution before applying them to the form.
 */
#include "PropFilerEh.h"

#include "platform/rtl/ComponentRef.h"
#include "platform/winapi/Windows.h"

namespace {

struct TInterceptorEntry {
    const TClassInfo* Target;
    TStoragePropertyInterceptorClass Interceptor;
};

// Filled at start-up with the form entry; lives to the end of the program.
std::vector<TInterceptorEntry>& Registry()
{
    // A function-local static, so the list is built once on the first call from any of the
    // functions below, whatever the order of start-up.
    static std::vector<TInterceptorEntry> registry = [] {
        std::vector<TInterceptorEntry> r;
        r.push_back({&TCustomForm::StaticClassInfo(), &TFormStoragePropertyInterceptor::CreateFor});
        return r;
    }();
    return registry;
}

}  // namespace

void UnregisterStoragePropertyInterceptor(const TClassInfo* TargetClass, TStoragePropertyInterceptorClass InterceptorClass)
{
    auto& r = Registry();
    // An entry with the same target but another interceptor stays; nothing is removed when no pair
    // matches.
    std::erase_if(r, [&](const TInterceptorEntry& e) { return e.Target == TargetClass && e.Interceptor == InterceptorClass; });
}

void RegisterStoragePropertyInterceptor(const TClassInfo* TargetClass, TStoragePropertyInterceptorClass InterceptorClass)
{
    auto& r = Registry();
    // Keeps at most one entry per target class, so a second registration for a class leaves the
    // count unchanged.
    std::erase_if(r, [&](const TInterceptorEntry& e) { return e.Target == TargetClass; });
    r.push_back({TargetClass, InterceptorClass});
}

TStoragePropertyInterceptorClass StoragePropertyInterceptorFor(const TClassInfo* TargetClass)
{
    // A descendant of a registered class is not found here; only pointer equality of the class
    // info counts.
    for (const TInterceptorEntry& e : Registry())
        if (e.Target == TargetClass)
            return e.Interceptor;
    return nullptr;
}

int StoragePropertyInterceptorCount()
{
    return int(Registry().size());
}

DOV_PUBLISHED(TStoragePropertyInterceptor) {}

// The stored values a reader writes into the interceptor by name.
DOV_PUBLISHED(TFormStoragePropertyInterceptor)
{
    P.Prop("Left", &TFormStoragePropertyInterceptor::Left, &TFormStoragePropertyInterceptor::SetLeft);
    P.Prop("Top", &TFormStoragePropertyInterceptor::Top, &TFormStoragePropertyInterceptor::SetTop);
    P.Prop("Width", &TFormStoragePropertyInterceptor::Width, &TFormStoragePropertyInterceptor::SetWidth);
    P.Prop("Height", &TFormStoragePropertyInterceptor::Height, &TFormStoragePropertyInterceptor::SetHeight);
    P.Prop("WindowState", &TFormStoragePropertyInterceptor::WindowState,
           &TFormStoragePropertyInterceptor::SetWindowState);
    P.Prop("ActiveControl", &TFormStoragePropertyInterceptor::ActiveControl,
           &TFormStoragePropertyInterceptor::SetActiveControl);
    P.Prop("PixelsPerInch", &TFormStoragePropertyInterceptor::PixelsPerInch,
           &TFormStoragePropertyInterceptor::SetPixelsPerInch);
}

TStoragePropertyInterceptor* TStoragePropertyInterceptor::CreateFor(TPersistent* ATarget)
{
    return new TStoragePropertyInterceptor(ATarget);
}

TRect GetFormNormalPlacement(TCustomForm* Form)
{
    // A maximized or minimized window remembers where it restores to; its bounds are not that.
    TRect restored;
    // When RestoredBounds reports failure, the current bounds are used even for a non-normal
    // state.
    if (Form->WindowState() != wsNormal && Form->RestoredBounds(restored))
        return restored;
    return TRect(Form->Left(), Form->Top(), Form->Left() + Form->Width(), Form->Top() + Form->Height());
}

TFormStoragePropertyInterceptor::TFormStoragePropertyInterceptor(TPersistent* ATarget)
    : TStoragePropertyInterceptor(ATarget)
{
    // Made before the SetActiveControl call below, because SetComponentRef needs the watcher to
    // follow the control.
    FControlWatcher = Create<TFreeNotifier>([this](TComponent* Freed) {
        if (Freed == FActiveControl)
            FActiveControl = nullptr;
    });
    if (TCustomForm* f = Form()) {
        const TRect r = GetFormNormalPlacement(f);
        FLeft = r.Left;
        FTop = r.Top;
        FWidth = r.Width();
        FHeight = r.Height();
        // 96 stands in when there is no Screen object.
        FPixelsPerInch = Screen ? Screen->PixelsPerInch : 96;
        FWindowState = f->WindowState();
        SetActiveControl(f->ActiveControl());
    }
}

TFormStoragePropertyInterceptor::~TFormStoragePropertyInterceptor()
{
    delete FControlWatcher;
}

void TFormStoragePropertyInterceptor::SetActiveControl(TWinControl* Value)
{
    SetComponentRef(FControlWatcher, FActiveControl, Value);
}

TStoragePropertyInterceptor* TFormStoragePropertyInterceptor::CreateFor(TPersistent* ATarget)
{
    return new TFormStoragePropertyInterceptor(ATarget);
}

int TFormStoragePropertyInterceptor::Left() const
{
    // Reads the live form, not FLeft, so values written by SetLeft are only seen by Readed.
    return Form() ? GetFormNormalPlacement(Form()).Left : 0;
}

int TFormStoragePropertyInterceptor::Top() const
{
    return Form() ? GetFormNormalPlacement(Form()).Top : 0;
}

int TFormStoragePropertyInterceptor::Width() const
{
    return Form() ? GetFormNormalPlacement(Form()).Width() : 0;
}

int TFormStoragePropertyInterceptor::Height() const
{
    return Form() ? GetFormNormalPlacement(Form()).Height() : 0;
}

void TFormStoragePropertyInterceptor::Readed()
{
    const int now = Screen ? Screen->PixelsPerInch : 96;
    // A stored resolution of 0 (a damaged store) is taken as the current one.
    const int stored = FPixelsPerInch > 0 ? FPixelsPerInch : now;
    // Example: stored 96, current 144, width 800 gives MulDiv(800, 144, 96) = 1200; equal
    // resolutions leave every value unchanged.
    FHeight = MulDiv(FHeight, now, stored);
    FLeft = MulDiv(FLeft, now, stored);
    FTop = MulDiv(FTop, now, stored);
    FWidth = MulDiv(FWidth, now, stored);
    TCustomForm* f = Form();
    if (!f)
        return;
    // The rectangle first, so that it is what a maximized or minimized form restores to.
    f->SetBounds(FLeft, FTop, FWidth, FHeight);
    f->SetWindowState(FWindowState);
    // A stored control that cannot take the focus now (a hidden form, a disabled control)
    // is left out rather than failing the whole restore.
    if (FActiveControl && FActiveControl->CanFocus())
        f->SetActiveControl(FActiveControl);
    // A centred form whose Left or Top was stored is switched to poDesigned so that centring does
    // not override the restored position; design time keeps its setting.
    if ((f->Position == poScreenCenter || f->Position == poDesktopCenter) &&
        !f->ComponentState().Contains(csDesigning) && FPosPresent)
        f->Position = poDesigned;
}
