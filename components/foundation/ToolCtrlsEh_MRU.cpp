/*
 * Keeps a most-recently-used string list for a drop-down and the state of one special row with its
 * cells, color, font and key value. TMRUListEh holds its items oldest first: Add moves a match to
 * the end or appends and trims the oldest down to Limit, and FilterItemsTo copies the items whose
 * head matches a mask into another list, stopping early when a key press waits. TSpecRowEh splits
 * CellsText into cells, follows its owner's color and font until they are set, and reports each
 * change through OnChanged unless FUpdateCount is above zero.
 */
#include "ToolCtrlsEh.h"

#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/WinUser.h"

// ---------------------------------------------------------------- TMRUListEh

// The owning control wires OnSetDropDown and OnSetCloseUp to itself; they are not written.
DOV_PUBLISHED(TMRUListEh)
{
    using M = TMRUListEh;
    P.Prop("Active", &M::Active, &M::SetActive).Default(false);
    P.Prop("AutoAdd", &M::AutoAdd, &M::SetAutoAdd).Default(true);
    P.Prop("CaseSensitive", &M::CaseSensitive, &M::SetCaseSensitive).Default(false);
    P.Prop("Items", &M::Items, &M::SetItems);
    P.Prop("Limit", &M::Limit, &M::SetLimit).Default(100);
    P.Prop("Rows", &M::Rows, &M::SetRows).Default(7);
    P.Prop("Width", &M::Width, &M::SetWidth).Default(0);
    P.Prop("CancelIfKeyInQueue", &M::CancelIfKeyInQueue, &M::SetCancelIfKeyInQueue).Default(true);
    P.Event("OnActiveChanged", &M::OnActiveChanged);
    P.Event("OnFilterItem", &M::OnFilterItem);
}

// The destructor frees only FItems; FOwner is kept as given.
TMRUListEh::TMRUListEh(TPersistent* AOwner) : FItems(new TStringList), FOwner(AOwner) {}

TMRUListEh::~TMRUListEh()
{
    delete FItems;
}

void TMRUListEh::SetActive(bool Value)
{
    if (FActive == Value)
        return;
    FActive = Value;
    if (OnActiveChanged)
        OnActiveChanged(this);
}

void TMRUListEh::SetLimit(int Value)
{
    // Negative limits clamp to zero, so Limit 0 empties the list.
    Value = std::max(Value, 0);
    if (FLimit == Value)
        return;
    FLimit = Value;
    // Lowering the limit drops the oldest entries at once: with five items and Limit 3, indices 0
    // and 1 go.
    TrimToLimit();
}

void TMRUListEh::TrimToLimit()
{
    if (FItems->Count() <= FLimit)
        return;
    // The guard batches all deletions into one update of FItems.
    TUpdateGuard update(FItems);
    while (FItems->Count() > FLimit)
        FItems->Delete(0);
}

void TMRUListEh::Add(const QString& S)
{
    // Blank or whitespace-only strings are never stored.
    if (Trim(S).isEmpty())
        return;
    for (int i = 0; i < FItems->Count(); ++i) {
        const QString item = FItems->Strings(i);
        // Unless CaseSensitive, case is ignored and the stored spelling wins: adding "abc" over
        // "ABC" moves "ABC" to the end.
        if (FCaseSensitive ? item == S : AnsiSameText(item, S)) {
            // The last index marks the newest; the count is unchanged, so no trim is needed.
            FItems->Move(i, FItems->Count() - 1);
            return;
        }
    }
    FItems->Add(S);
    TrimToLimit();
}

bool TMRUListEh::KeyInQueue()
{
    TMsg msg;
    // PM_NOREMOVE leaves the key message queued for whoever handles it.
    return PeekMessage(msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE);
}

bool TMRUListEh::FilterItemsTo(TStrings* FilteredItems, const QString& MaskText)
{
    TUpdateGuard update(FilteredItems);
    FilteredItems->Clear();
    // An empty mask accepts every item, since each has at least zero characters and the empty
    // heads compare equal.
    const qsizetype n = MaskText.size();
    for (int i = 0; i < FItems->Count(); ++i) {
        const QString item = FItems->Strings(i);
        // Only the item's head is compared: a huge text costs no more than the mask.
        bool accept = item.size() >= n
            && (FCaseSensitive ? AnsiCompareStr(item.left(n), MaskText) : AnsiCompareText(item.left(n), MaskText)) == 0;
        if (OnFilterItem)
            OnFilterItem(this, accept);
        if (accept)
            FilteredItems->Add(item);
        // The queue is peeked on items 0, 100, 200 and so on to keep the check cheap; on cancel
        // FilteredItems holds only the matches found so far and false is returned.
        if (i % 100 == 0 && FCancelIfKeyInQueue && KeyInQueue())
            return false;
    }
    return true;
}

void TMRUListEh::DropDown()
{
    if (OnSetDropDown)
        OnSetDropDown(this);
}

void TMRUListEh::CloseUp(bool Accept)
{
    if (OnSetCloseUp)
        OnSetCloseUp(this, Accept);
}

void TMRUListEh::Assign(TPersistent* Source)
{
    if (auto* src = dynamic_cast<TMRUListEh*>(Source)) {
        // Self-assignment returns early.
        if (src == this)
            return;
        SetActive(src->FActive);
        SetItems(src->FItems);
        SetLimit(src->FLimit);
        SetRows(src->FRows);
        SetCaseSensitive(src->FCaseSensitive);
        SetAutoAdd(src->AutoAdd());
        SetWidth(src->Width());
        SetCancelIfKeyInQueue(src->CancelIfKeyInQueue());
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------- special row

void ParseSpecRowCellsText(const QString& Text, TStrings* Cells)
{
    TUpdateGuard update(Cells);
    Cells->Clear();
    const qsizetype n = Text.size();
    qsizetype p = 0;
    // Only characters 1 through hi are skipped; a NUL also ends the outer loop, so text after it
    // is ignored.
    auto skip = [&](char16_t hi) {
        while (p < n && Text[p].unicode() >= 1 && Text[p].unicode() <= hi)
            ++p;
    };
    // Leading spaces and control characters are dropped before the first cell.
    skip(0x20);
    while (p < n && Text[p].unicode() != 0) {
        QString cell;
        if (Text[p] == u'"') {
            // Doubled quotes stand for one; an unclosed quote runs to the end.
            ++p;
            while (p < n) {
                if (Text[p] == u'"') {
                    if (p + 1 < n && Text[p + 1] == u'"') {
                        cell += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                cell += Text[p++];
            }
        } else {
            const qsizetype start = p;
            // An unquoted cell ends at ';' or a control character; spaces inside it are kept.
            while (p < n && Text[p] != u';' && Text[p].unicode() >= 0x20)
                ++p;
            cell = Text.mid(start, p - start);
        }
        Cells->Add(cell);
        // After a cell only control characters are skipped, not spaces, so "a; b" gives "a" and "
        // b", while "\"a\"\"b\";c" gives a"b and c; a trailing ';' adds no empty cell.
        skip(0x1F);
        if (p < n && Text[p] == u';') {
            ++p;
            skip(0x1F);
        }
    }
}

DOV_PUBLISHED(TSpecRowEh)
{
    using R = TSpecRowEh;
    P.Prop("CellsText", &R::CellsText, &R::SetCellsText);
    // Color and Font are written only once set on this row.
    P.Prop("Color", &R::Color, &R::SetColor).NoDefault().Stored(&R::ColorAssigned);
    P.Prop("Font", &R::Font, &R::SetFont).Stored(&R::FontAssigned);
    P.Prop("ShortCut", &R::ShortCut, &R::SetShortCut).Default(0x8000 | 46);
    P.Prop("ShowIfNotInKeyList", &R::ShowIfNotInKeyList, &R::SetShowIfNotInKeyList).Default(true);
    P.Prop("Value", &R::Value, &R::SetValue).Stored(&R::IsValueStored);
    P.Prop("Visible", &R::Visible, &R::SetVisible).Default(false);
}

TSpecRowEh::TSpecRowEh(TPersistent* Owner) : FCellsStrings(new TStringList), FFont(new TFont), FOwner(Owner)
{
    FValue = Null();
    // The owner's font is copied before OnChange is wired, so this copy does not count as set.
    if (TFont* def = DefaultFont(); def && def != FFont)
        FFont->Assign(def);
    FFont->OnChange = TNotifyEvent(this, &TSpecRowEh::FontChanged);
}

TSpecRowEh::~TSpecRowEh()
{
    delete FCellsStrings;
    delete FFont;
}

void TSpecRowEh::Changed()
{
    if (FUpdateCount == 0 && OnChanged)
        OnChanged(this);
}

void TSpecRowEh::EndUpdate()
{
    // The count never goes below zero, and Changed fires whenever it is zero, unmatched calls
    // included.
    if (FUpdateCount > 0)
        --FUpdateCount;
    Changed();
}

void TSpecRowEh::FontChanged(TObject*)
{
    // Any change to FFont through OnChange marks it as set, so Font stops following the owner.
    FFontAssigned = true;
    Changed();
}

void TSpecRowEh::SetCellsText(const QString& Value)
{
    FCellsText = Value;
    ParseSpecRowCellsText(Value, FCellsStrings);
    Changed();
}

QString TSpecRowEh::GetCellText(int Index) const
{
    return Index >= 0 && Index < FCellsStrings->Count() ? FCellsStrings->Strings(Index) : QString();
}

TColor TSpecRowEh::Color() const
{
    return FColorAssigned ? FColor : DefaultColor();
}

void TSpecRowEh::SetColor(TColor Value)
{
    // The first SetColor takes effect even with an equal value, pinning the color from then on.
    if (FColorAssigned && FColor == Value)
        return;
    FColor = Value;
    FColorAssigned = true;
    Changed();
}

TFont* TSpecRowEh::DefaultFont() const
{
    if (auto* c = dynamic_cast<TControl*>(FOwner))
        return c->Font();
    return FFont;
}

TColor TSpecRowEh::DefaultColor() const
{
    if (auto* c = dynamic_cast<TCustomControl*>(FOwner))
        return c->Color();
    // Without a TCustomControl owner the fallback is FColor itself.
    return FColor;
}

TFont* TSpecRowEh::Font()
{
    if (FFontAssigned)
        return FFont;
    TFont* def = DefaultFont();
    // The font is copied only when it differs; OnChange is detached so FFontAssigned stays false,
    // and Finally restores the handler even if Assign throws.
    if (def != FFont && !FFont->Equals(def)) {
        // Follow the owner's font without counting it as set.
        const TNotifyEvent saved = FFont->OnChange;
        FFont->OnChange = nullptr;
        auto restore = Finally([&] { FFont->OnChange = saved; });
        FFont->Assign(def);
    }
    return FFont;
}

void TSpecRowEh::SetValue(const Variant& Value)
{
    if (VarEqualsEh(FValue, Value))
        return;
    FValue = Value;
    Changed();
}

void TSpecRowEh::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    Changed();
}

void TSpecRowEh::SetShowIfNotInKeyList(bool Value)
{
    if (FShowIfNotInKeyList == Value)
        return;
    FShowIfNotInKeyList = Value;
    Changed();
}

bool TSpecRowEh::LocateKey(const Variant& KeyValue) const
{
    // A hidden row never matches a key.
    return FVisible && VarEqualsEh(FValue, KeyValue);
}

void TSpecRowEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TSpecRowEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    BeginUpdate();
    // The setters' notifications collapse into the single Changed fired by EndUpdate.
    auto end = Finally([this] { EndUpdate(); });
    SetCellsText(src->FCellsText);
    // src's resolved color is copied, so this row's color becomes set even when src was following
    // its owner.
    SetColor(src->Color());
    // An unset source font is not copied, so this row keeps following its own owner's font.
    if (src->FFontAssigned)
        SetFont(src->FFont);
    FShortCut = src->FShortCut;
    SetShowIfNotInKeyList(src->FShowIfNotInKeyList);
    SetValue(src->FValue);
    SetVisible(src->FVisible);
}
