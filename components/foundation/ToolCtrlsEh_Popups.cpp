// Popup placement, input tests, menus that stay open, graphic providers and the unit's
// start-up and close-down.
#include "ToolCtrlsEh.h"

#include "platform/db/DB.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Forms.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <map>

// ---------------------------------------------------------------- placement

TRect WorkAreaNearestToRect(const TRect& R)
{
    // Copies: every monitor query refreshes the screen's list.
    std::vector<std::pair<TRect, TRect>> monitors;   // bounds, work area
    // Two picks run side by side: best is the monitor sharing the most area with R, nearest the
    // one at the smallest gap; the overlap wins whenever there is any, so a rectangle off every
    // screen still lands on the closest monitor.
    const int n = Screen->MonitorCount();
    for (int i = 0; i < n; ++i) {
        TMonitor* m = Screen->Monitors(i);
        monitors.emplace_back(m->BoundsRect, m->WorkareaRect);
    }
    // With no monitors reported, the screen's overall work area is used.
    if (monitors.empty())
        return Screen->WorkAreaRect();
    size_t best = 0, nearest = 0;
    int64_t bestArea = 0, bestDistance = -1;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const TRect& b = monitors[i].first;
        // Overlap width and height clamp to 0 when the spans miss, so w * h is 0 for disjoint
        // rectangles; the int64_t product cannot overflow for any int sides.
        const int64_t w = std::max(0, std::min(R.Right, b.Right) - std::max(R.Left, b.Left));
        const int64_t h = std::max(0, std::min(R.Bottom, b.Bottom) - std::max(R.Top, b.Top));
        if (w * h > bestArea) {
            bestArea = w * h;
            best = i;
        }
        // Distance between the rectangles (0 when they touch or overlap).
        const int64_t dx = std::max({int64_t(b.Left) - R.Right, int64_t(R.Left) - b.Right, int64_t(0)});
        const int64_t dy = std::max({int64_t(b.Top) - R.Bottom, int64_t(R.Top) - b.Bottom, int64_t(0)});
        // A squared distance is enough for comparing; a gap of 3 to the side and 4 down gives 25.
        const int64_t d = dx * dx + dy * dy;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            nearest = i;
        }
    }
    return monitors[bestArea > 0 ? best : nearest].second;
}

// Tells the drop-down which way its size grip should move, through WM_SIZEGRIPNOTIFY_EH with the
// change in wParam.
static void SendGripPosition(TControl* DropDown, TSizeGripChangePosition Where)
{
    DropDown->Perform(WM_SIZEGRIPNOTIFY_EH, WPARAM(Where), 0);
}

// Sets Pos to the drop-down's screen top-left next to OwnerRect, inside the work area of the
// monitor covering it most, shrinking height or width where it would not fit; the control itself
// is not moved here, and the grip is told once for the vertical side and once for the horizontal.
void PlaceDropDownInWorkArea(const TRect& OwnerRect, TControl* DropDown, TAlignment Align, TPoint& Pos)
{
    const TRect& R = OwnerRect;
    const TRect wa = WorkAreaNearestToRect(R);
    int width = DropDown->Width(), height = DropDown->Height();

    const bool fitsBelow = wa.Bottom >= R.Bottom + height;
    const bool fitsAbove = R.Top - height >= wa.Top;
    // Below is preferred; above is chosen only when below does not fit and either above fits or
    // there is more room above. Example: work area 0..1000, owner 900..920, height 300: below
    // fails (920 + 300 > 1000), above fits (900 - 300 >= 0), so top is 600.
    const bool above = !fitsBelow && (fitsAbove || wa.Bottom - R.Bottom < R.Top - wa.Top);
    int top;
    if (above) {
        // Neither side fits: the height is cut to the room on the chosen side, never below 0.
        if (!fitsAbove)
            height = std::max(0, R.Top - wa.Top);
        top = R.Top - height;
    } else {
        if (!fitsBelow)
            height = std::max(0, wa.Bottom - R.Bottom);
        top = R.Bottom;
    }
    if (height != DropDown->Height())
        DropDown->SetHeight(height);
    SendGripPosition(DropDown, above ? sgcpToTop : sgcpToBottom);

    // Horizontal start by Align: left edges match, right edges match, or centred over the owner;
    // an owner 100 wide at x = 50 with a 200-wide drop-down centred gives x = 50 - 50 = 0.
    int x = R.Left;
    if (Align == taRightJustify)
        x = R.Right - width;
    else if (Align == taCenter)
        x = R.Left - (width - R.Width()) / 2;
    // A drop-down wider than the work area is narrowed first, so the clamping below can keep both
    // of its edges inside.
    if (width > wa.Width()) {
        width = wa.Width();
        DropDown->SetWidth(width);
    }
    // Pushed back from the right edge the grip goes left, pushed from the left it goes right;
    // otherwise it sits on the side away from the alignment edge.
    TSizeGripChangePosition side;
    if (x + width > wa.Right) {
        x = wa.Right - width;
        side = sgcpToLeft;
    } else if (x < wa.Left) {
        x = wa.Left;
        side = sgcpToRight;
    } else {
        side = Align == taRightJustify ? sgcpToLeft : sgcpToRight;
    }
    SendGripPosition(DropDown, side);
    Pos = TPoint(x, top);
}

// The owner's Left and Top are in its parent's client coordinates and are turned into screen
// coordinates; a control without a parent uses them as they are.
void PlaceDropDownUnderControl(TControl* Owner, TControl* DropDown, TAlignment Align, TPoint& Pos)
{
    TPoint p(Owner->Left(), Owner->Top());
    if (Owner->Parent())
        p = Owner->Parent()->ClientToScreen(p);
    PlaceDropDownInWorkArea(Bounds(p.X, p.Y, Owner->Width(), Owner->Height()), DropDown, Align, Pos);
}

// ClientOrigin gives the screen position of the client area, paired here with the control's full
// width and height.
void GetControlScreenRect(TControl* Control, TRect& Rect)
{
    const TPoint p = Control->ClientOrigin();
    Rect = Bounds(p.X, p.Y, Control->Width(), Control->Height());
}

// ---------------------------------------------------------------- input tests

namespace {
// The window whose queue holds the control's mouse messages, and the offset of the control
// inside that window's client area.
HWND QueueWindow(TControl* Control, TPoint& Offset)
{
    Offset = TPoint(0, 0);
    // A windowed control receives its own messages at offset 0; a non-windowed one receives them
    // through its parent's window, offset by its position there.
    if (auto* w = dynamic_cast<TWinControl*>(Control))
        return w->HandleIfAllocated();
    if (!Control->Parent())
        return nullptr;
    Offset = TPoint(Control->Left(), Control->Top());
    return Control->Parent()->HandleIfAllocated();
}

// The first left-button message waiting for the window; only a press or a double click
// counts, and for a non-windowed control it must land on that control.
bool LeftPressPending(TControl* Control, bool RequireClientRect, bool NonWindowedOnly)
{
    TPoint offset;
    HWND wnd = QueueWindow(Control, offset);
    if (!wnd)
        return false;
    TMsg msg;
    // Looks at the next message in the range without removing it; the range also covers
    // WM_LBUTTONUP, which the next check turns away.
    if (!PeekMessage(msg, wnd, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_NOREMOVE))
        return false;
    if (msg.message != WM_LBUTTONDOWN && msg.message != WM_LBUTTONDBLCLK)
        return false;
    // The coordinates are in the queue window's client space, hence the offset subtracted below.
    const TPoint at(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
    const bool windowed = dynamic_cast<TWinControl*>(Control) != nullptr;
    if (NonWindowedOnly && windowed)
        return false;
    // For a non-windowed control the parent must report this very control under the point, so a
    // sibling lying over it does not count.
    if (!windowed && Control->Parent()->ControlAtPos(at, true, false) != Control)
        return false;
    if (RequireClientRect) {
        const TPoint p(at.X - offset.X, at.Y - offset.Y);
        if (!PtInRect(Control->ClientRect(), p))
            return false;
    }
    // Only a message that passed every test is taken off the queue, so the caller consumes the
    // press it detected.
    PeekMessage(msg, wnd, msg.message, msg.message, PM_REMOVE);
    return true;
}
}

// Any left press or double click inside Control's client rectangle; a null control gives false.
bool MouseDownPendingOnControl(TControl* Control)
{
    return Control && LeftPressPending(Control, true, false);
}

// Only non-windowed controls qualify; the point must hit the control but need not be inside its
// client rectangle.
bool LeftClickPending(TControl* Control)
{
    return Control && LeftPressPending(Control, false, true);
}

TShiftState GetShiftStateEh()
{
    TShiftState s;
    // A negative GetKeyState result means the key is down.
    if (GetKeyState(VK_SHIFT) < 0)
        s << ssShift;
    if (GetKeyState(VK_MENU) < 0)
        s << ssAlt;
    if (GetKeyState(VK_CONTROL) < 0)
        s << ssCtrl;
    return s;
}

bool IsDoubleClick(TPoint EarlierPos, TPoint NewPos, int64_t MillisecondsSinceEarlier)
{
    // The time gap and the move along each axis must all be within the system's double-click
    // limits, and a negative gap never counts; 300 ms and 2 pixels apart against limits of 500 ms
    // and 4 pixels gives true.
    return MillisecondsSinceEarlier >= 0 && MillisecondsSinceEarlier <= int64_t(GetDoubleClickTime()) &&
           std::abs(NewPos.X - EarlierPos.X) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
           std::abs(NewPos.Y - EarlierPos.Y) <= GetSystemMetrics(SM_CYDOUBLECLK);
}

// ---------------------------------------------------------------- graphic providers

DOV_PUBLISHED(TGraphicProviderEh) {}
DOV_PUBLISHED(TBMPGraphicProviderEh) {}

TPersistentClass TBMPGraphicProviderEh::GetImageClassForStream(const void* Data, int64_t Size) const
{
    // Claims data only by its first two bytes 'B' and 'M'; null or shorter data gets no class.
    if (!Data || Size < 2)
        return nullptr;
    const auto* b = static_cast<const uint8_t*>(Data);
    return b[0] == 'B' && b[1] == 'M' ? &TBitmap::StaticClassInfo() : nullptr;
}

namespace {
// Classes holds registrations newest first; Instances creates each provider on its first lookup
// and keeps it until the registry is deleted.
struct TGraphicProviderRegistry {
    std::vector<TPersistentClass> Classes;
    // One instance per provider class answers for the class.
    std::map<TPersistentClass, std::unique_ptr<TGraphicProviderEh>> Instances;
};
// Both globals are raw pointers made by InitToolCtrlsGlobals and deleted by FreeToolCtrlsGlobals;
// outside that span they are null and the functions using them return early.
TGraphicProviderRegistry*& ProviderRegistry()
{
    static TGraphicProviderRegistry* r = nullptr;
    return r;
}
TPopupListEh*& PopupListInstance()
{
    static TPopupListEh* l = nullptr;
    return l;
}
}

void RegisterGraphicProviderEh(TPersistentClass ProviderClass)
{
    // Ignored before start-up, for null, for classes not derived from TGraphicProviderEh and for a
    // class already listed; a new class goes to the front, so it is asked before earlier ones.
    auto* r = ProviderRegistry();
    if (!r || !ProviderClass || !ProviderClass->InheritsFrom(&TGraphicProviderEh::StaticClassInfo()))
        return;
    if (std::find(r->Classes.begin(), r->Classes.end(), ProviderClass) != r->Classes.end())
        return;
    r->Classes.insert(r->Classes.begin(), ProviderClass);
}

TPersistentClass GetGraphicClassForStream(const void* Data, int64_t Size)
{
    auto* r = ProviderRegistry();
    if (!r)
        return nullptr;
    for (TPersistentClass c : r->Classes) {
        // operator[] inserts an empty entry for a class not yet seen; a class without
        // CreatePersistent keeps that empty entry and is skipped on every lookup.
        auto& inst = r->Instances[c];
        if (!inst && c->CreatePersistent)
            inst.reset(static_cast<TGraphicProviderEh*>(c->CreatePersistent()));
        if (!inst)
            continue;
        if (TPersistentClass g = inst->GetImageClassForStream(Data, Size))
            return g;
    }
    return nullptr;
}

int GraphicProvidersCount()
{
    auto* r = ProviderRegistry();
    return r ? int(r->Classes.size()) : 0;
}

std::unique_ptr<TGraphic> LoadGraphicFromBlobField(TField* Field)
{
    // The whole blob is read into memory and the graphic class is picked in stages: an optional
    // 8-byte header is skipped, then StoredPictureClass, the registered providers and the graphics
    // layer's own detection are asked in turn, with TBitmap when none answers.
    auto* blob = dynamic_cast<TBlobField*>(Field);
    if (!blob)
        return nullptr;
    const QByteArray content = blob->AsBytes();
    TMemoryStream stream;
    if (!content.isEmpty())
        stream.WriteBuffer(content.constData(), content.size());
    stream.SetPosition(0);
    int64_t start = 0;
    // The header is skipped only when every field agrees: count 1, type 0x0100 and a size equal to
    // the bytes after it. A 1008-byte blob whose bytes 4..7 read 1000 starts at offset 8.
    if (blob->GraphicHeader() && content.size() >= 8) {
        // The header is little-endian: count, type, then the size of what follows.
        const auto byte = [&content](int i) { return uint32_t(uchar(content.at(i))); };
        const uint32_t count = byte(0) | byte(1) << 8;
        const uint32_t type = byte(2) | byte(3) << 8;
        const uint32_t size = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
        if (count == 1 && type == 0x0100 && int64_t(size) == content.size() - 8)
            start = 8;
    }
    // A picture stored by its own streaming names its graphic's class in front of the data.
    int64_t named = 0;
    TPersistentClass cls = StoredPictureClass(content.constData() + start, content.size() - start, named);
    // named is how many bytes the class prefix took, so the stream and the later checks start
    // after it.
    start += named;
    stream.SetPosition(start);
    if (!cls)
        cls = GetGraphicClassForStream(content.constData() + start, content.size() - start);
    // Formats the graphics layer keeps in classes of their own (PNG, JPEG) stay in them, so a
    // picture written back keeps its format.
    if (!cls)
        cls = GraphicClassForData(content.constData() + start, content.size() - start);
    // Any unusable answer, including a class that is not a TGraphic, falls back to TBitmap.
    if (!cls || !cls->CreatePersistent || !cls->InheritsFrom(&TGraphic::StaticClassInfo()))
        cls = &TBitmap::StaticClassInfo();
    std::unique_ptr<TGraphic> graphic(static_cast<TGraphic*>(cls->CreatePersistent()));
    // Only EInvalidGraphic is caught; any other exception from loading reaches the caller, and
    // unique_ptr frees the graphic.
    try {
        graphic->LoadFromStream(&stream);
    } catch (const EInvalidGraphic&) {
        // Not an image after all: the graphic stays empty.
    }
    return graphic;
}

void AssignBlobFieldToPicture(TField* Field, TPicture* Picture)
{
    // A non-blob field gives a null graphic, passed to SetGraphic as is; the graphic is owned here
    // and destroyed on return.
    std::unique_ptr<TGraphic> g = LoadGraphicFromBlobField(Field);
    Picture->SetGraphic(g.get());
}

// ---------------------------------------------------------------- menus that stay open

DOV_PUBLISHED(TMenuItemEh)
{
    // Defaults to true, so a plain TMenuItemEh closes the menu like any other item.
    P.Prop("CloseMenuOnClick", &TMenuItemEh::CloseMenuOnClick, &TMenuItemEh::SetCloseMenuOnClick).Default(true);
}
DOV_PUBLISHED(TPopupMenuEh) {}

// One open menu window (a menu or one of its sub-menus): items of the library that keep the
// menu open run here.
class TPopupMenuWinEh : public TMenuWindowWatcher {
public:
    // Registers itself with the list at once; list and watcher point at each other, and whichever
    // goes first clears its side.
    explicit TPopupMenuWinEh(TPopupListEh* List) : FList(List) { List->FPopupMenuWins.push_back(this); }
    // Goes with its menu window.
    ~TPopupMenuWinEh() override
    {
        if (!FList)
            return;
        auto& wins = FList->FPopupMenuWins;
        wins.erase(std::remove(wins.begin(), wins.end(), this), wins.end());
    }
    bool ItemChosen(TMenuItem* Item) override
    {
        // Returning true takes the click over: only a TMenuItemEh with CloseMenuOnClick off runs
        // its Click here, inside GuardedCall; every other item returns false and is left to the
        // usual handling.
        auto* item = dynamic_cast<TMenuItemEh*>(Item);
        if (!item || item->CloseMenuOnClick())
            return false;
        GuardedCall([&] { item->Click(); });
        return true;
    }

private:
    friend class TPopupListEh;
    TPopupListEh* FList;
};

TPopupListEh::TPopupListEh() = default;

TPopupListEh::~TPopupListEh()
{
    // Menu windows still open keep their entries until they go; those no longer report here.
    for (TPopupMenuWinEh* w : FPopupMenuWins)
        w->FList = nullptr;
}

void TPopupListEh::Add(TPopupMenuEh* Menu)
{
    // Adding a menu twice keeps a single entry.
    if (std::find(FMenus.begin(), FMenus.end(), Menu) == FMenus.end())
        FMenus.push_back(Menu);
}

void TPopupListEh::Remove(TPopupMenuEh* Menu)
{
    FMenus.erase(std::remove(FMenus.begin(), FMenus.end(), Menu), FMenus.end());
}

namespace {
TMenuItem* FindCommand(TMenuItem* Parent, uintptr_t Command)
{
    // Depth-first search for the item whose address equals Command; every item at any depth under
    // Parent is checked, Parent itself is not.
    for (int i = 0; i < Parent->Count(); ++i) {
        TMenuItem* it = Parent->Items(i);
        if (uintptr_t(it) == Command)
            return it;
        if (TMenuItem* sub = FindCommand(it, Command))
            return sub;
    }
    return nullptr;
}
}

TMenuItem* TPopupListEh::FindItemByCommand(uintptr_t Command) const
{
    // Menus are searched in the order they were added, and the first match wins.
    for (TPopupMenuEh* m : FMenus)
        if (TMenuItem* it = FindCommand(m->Items(), Command))
            return it;
    return nullptr;
}

TPopupListEh* PopupListEh() { return PopupListInstance(); }

TPopupMenuEh::TPopupMenuEh(TComponent* AOwner) : TPopupMenu(AOwner)
{
    // Menus created before start-up or after close-down are never listed, so FindItemByCommand
    // cannot find their items.
    if (TPopupListEh* l = PopupListEh())
        l->Add(this);
}

TPopupMenuEh::~TPopupMenuEh()
{
    if (TPopupListEh* l = PopupListEh())
        l->Remove(this);
}

TMenuWindowWatcher* TPopupMenuEh::WatchMenuWindow()
{
    // Each call makes a new watcher bound to the current list, or null when no list exists.
    TPopupListEh* l = PopupListEh();
    return l ? new TPopupMenuWinEh(l) : nullptr;
}

// ---------------------------------------------------------------- start-up and close-down

void RegisterToolCtrlsClasses()
{
    RegisterClasses<TMenuItemEh, TPopupMenuEh, TSizeGripEh>();
}

void InitToolCtrlsGlobals()
{
    // Each global is created only when absent, so repeated calls keep the existing ones and the
    // second BMP registration is turned away as a duplicate.
    if (!ProviderRegistry())
        ProviderRegistry() = new TGraphicProviderRegistry;
    if (!PopupListInstance())
        PopupListInstance() = new TPopupListEh;
    RegisterGraphicProviderEh(&TBMPGraphicProviderEh::StaticClassInfo());
}

void FreeToolCtrlsGlobals()
{
    // The popup list goes first, detaching open menu windows, then the registry with its provider
    // instances; the pointers are reset so later calls find no globals.
    delete PopupListInstance();
    PopupListInstance() = nullptr;
    delete ProviderRegistry();
    ProviderRegistry() = nullptr;
}

namespace {
// With these flags start-up and close-down each run at most once, and a closed unit never starts
// again.
bool gUnitStarted = false;
bool gUnitClosed = false;

// Never destroyed: it is worked off after every other static may have gone.
std::vector<std::function<void()>>& ApplicationEndFrees()
{
    static auto* frees = new std::vector<std::function<void()>>;
    return *frees;
}
bool gApplicationEndHooked = false;

void FreeAtApplicationEnd()
{
    // The hook flag is cleared first so a free that queues another gets a fresh post routine;
    // entries run newest first, and each is moved out and popped before it runs, so one that adds
    // entries does not disturb the loop.
    gApplicationEndHooked = false;
    auto& frees = ApplicationEndFrees();
    while (!frees.empty()) {
        const std::function<void()> free = std::move(frees.back());
        frees.pop_back();
        free();
    }
}
}

void FreeWhenApplicationGoesEh(std::function<void()> Free)
{
    // Free runs once, when the application object goes or at process exit, whichever comes first;
    // the list is emptied as it runs, so the later trigger finds nothing.
    ApplicationEndFrees().push_back(std::move(Free));
    // Run as the toolkit's application object is destroyed; a later application hooks anew.
    if (!gApplicationEndHooked) {
        gApplicationEndHooked = true;
        qAddPostRoutine(&FreeAtApplicationEnd);
    }
    // atexit is registered once per process, so queued entries still run at exit when no
    // application object is destroyed before then.
    static const bool atExit = [] { return std::atexit(&FreeAtApplicationEnd) == 0; }();
    (void)atExit;
}

void ToolCtrlsUnitStartUp()
{
    if (gUnitStarted)
        return;
    gUnitStarted = true;
    // Order: bitmap cache, globals, shared work bitmap, then class registration; close-down is
    // queued last so it runs at application end.
    ButtonsBitmapCache();
    InitToolCtrlsGlobals();
    AcquireSharedWorkBitmap();
    RegisterToolCtrlsClasses();
    FreeWhenApplicationGoesEh(&ToolCtrlsUnitCloseDown);
}

void ToolCtrlsUnitCloseDown()
{
    // Does nothing unless started and not yet closed; frees in the same order start-up acquired.
    if (!gUnitStarted || gUnitClosed)
        return;
    gUnitClosed = true;
    FreeButtonsBitmapCache();
    FreeToolCtrlsGlobals();
    ReleaseSharedWorkBitmap();
}

bool ToolCtrlsUnitStarted()
{
    return gUnitStarted && !gUnitClosed;
}

TSizeGripPosition MovedSizeGripPosition(TSizeGripPosition p, TSizeGripChangePosition Change)
{
    // Flips the corner across one axis only: left or right changes the horizontal half, top or
    // bottom the vertical half; a corner already on the requested side comes back unchanged, such
    // as sgpTopLeft with sgcpToLeft.
    switch (Change) {
    case sgcpToLeft:
        if (p == sgpTopRight) return sgpTopLeft;
        if (p == sgpBottomRight) return sgpBottomLeft;
        break;
    case sgcpToRight:
        if (p == sgpTopLeft) return sgpTopRight;
        if (p == sgpBottomLeft) return sgpBottomRight;
        break;
    case sgcpToTop:
        if (p == sgpBottomRight) return sgpTopRight;
        if (p == sgpBottomLeft) return sgpTopLeft;
        break;
    case sgcpToBottom:
        if (p == sgpTopRight) return sgpBottomRight;
        if (p == sgpTopLeft) return sgpBottomLeft;
        break;
    }
    return p;
}

void PaintPopupBorderEh(HDC DC, const TRect& Bounds, bool Ctl3D)
{
    TRect r = Bounds;
    // A 3D border takes two pixels, drawn as two nested raised edges; the flat one is a one-pixel
    // frame in the window-frame colour, with its brush deleted after use.
    if (Ctl3D) {
        DrawEdge(DC, r, BDR_RAISEDOUTER, BF_RECT);
        InflateRect(r, -1, -1);
        DrawEdge(DC, r, BDR_RAISEDINNER, BF_RECT);
        return;
    }
    HBRUSH b = CreateSolidBrush(ColorToRGB(clWindowFrame));
    FrameRect(DC, r, b);
    DeleteObject(b);
}
