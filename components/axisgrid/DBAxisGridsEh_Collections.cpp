/*
 * Keeps the axis bars of a grid, carries them through the component stream, and holds the
 * grid-wide default values that bars fall back to. TGridAxisBarsEh counts as customized exactly
 * when its first bar is stored. AddAllBars fills it from the grid's field list inside one layout
 * lock. Saving writes a TColumnsWrapper root component that points at the collection. Loading
 * reads the same stream twice: first into a scratch collection, then into this one.
 * TAxisBarDefValuesEh owns a TAxisBarCaptionDefValuesEh whose alignment and colour follow the grid
 * until given an own value. Setters call the grid only when a value changes.
 */
#include "DBAxisGridsEh_Collections.h"

#include "DBAxisGridsEh_Grid.h"
#include "platform/db/DB.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Streams.h"

#include <memory>
#include <vector>

// ---------------------------------------------------------------- TGridAxisBarsEh

DOV_PUBLISHED(TGridAxisBarsEh) {}

// Grid may be null; every method that reaches the grid checks FGrid first, or is only reached
// after a check.
TGridAxisBarsEh::TGridAxisBarsEh(TCustomDBAxisGridEh* Grid, const TClassInfo& BarClass)
    : TCollection(BarClass), FGrid(Grid)
{
}

TPersistent* TGridAxisBarsEh::GetOwner() const
{
    return FGrid;
}

TAxisBarEh* TGridAxisBarsEh::Add()
{
    // The collection creates items of the class given to the constructor, and this cast takes that
    // class to be a bar class.
    return static_cast<TAxisBarEh*>(TCollection::Add());
}

TAxisBarEh* TGridAxisBarsEh::AddDefaultBar()
{
    TAxisBarEh* bar = Add();
    // An unstored bar makes State report csDefault when it is the first bar, and it is left out
    // when the bar is written.
    bar->SetStored(false);
    return bar;
}

TAxisBarEh* TGridAxisBarsEh::Items(int Index) const
{
    return static_cast<TAxisBarEh*>(TCollection::Items(Index));
}

void TGridAxisBarsEh::SetItems(int Index, TAxisBarEh* Value)
{
    // Copies Value's properties into the bar already at Index; the object in the collection is not
    // replaced.
    Items(Index)->Assign(Value);
}

TDBGridBarsState TGridAxisBarsEh::State() const
{
    // Only the first bar decides. An empty collection, or one whose first bar came from
    // AddDefaultBar, is csDefault; one whose first bar came from Add is csCustomized.
    return Count() > 0 && Items(0)->Stored() ? csCustomized : csDefault;
}

void TGridAxisBarsEh::SetState(TDBGridBarsState Value)
{
    // Setting the current state does nothing, so csCustomized does not rebuild bars that are
    // already customized.
    if (Value == State())
        return;
    // Customizing makes one stored bar per field; going back to default drops every bar.
    if (Value == csCustomized)
        RebuildBars();
    else
        Clear();
}

void TGridAxisBarsEh::AddAllBars(bool DeleteExisting)
{
    // Without a grid, data source or dataset no bars are added, and existing ones go only when
    // DeleteExisting asks for it.
    TDataSource* source = FGrid ? FGrid->DataSource() : nullptr;
    TDataSet* dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet) {
        if (DeleteExisting)
            Clear();
        return;
    }
    // Begin/EndLayout are paired through Finally, so EndLayout runs even when GetBarFieldList or
    // Add throws, and the grid relayouts once after all bars are in.
    FGrid->BeginLayout();
    auto layout = Finally([this] { FGrid->EndLayout(); });
    if (DeleteExisting)
        Clear();
    std::vector<TField*> fields;
    FGrid->GetBarFieldList(fields);
    // Each field gives one stored bar that refers to the field by name only.
    for (TField* field : fields)
        Add()->SetFieldName(field->FieldName());
}

void TGridAxisBarsEh::RebuildBars()
{
    AddAllBars(true);
}

void TGridAxisBarsEh::RestoreDefaults()
{
    // The guard spans the whole loop, so all bars are reset under one update of the collection.
    TUpdateGuard update(this);
    for (int i = 0; i < Count(); ++i)
        Items(i)->RestoreDefaults();
}

namespace {
QString BarName(const TAxisBarEh* Bar, int Index)
{
    // The name carries the position: the bar at index 2 on field "Price" is "Column_2_Price", and
    // it becomes "Column_3_Price" if the bar moves to index 3.
    return QStringLiteral("Column_%1_%2").arg(Index).arg(Bar->FieldName());
}
}

TAxisBarEh* TGridAxisBarsEh::FindBarByName(const QString& ColumnName) const
{
    // Rebuilds each bar's name and returns the first exact match, or null when none matches.
    for (int i = 0; i < Count(); ++i)
        if (BarName(Items(i), i) == ColumnName)
            return Items(i);
    return nullptr;
}

QString TGridAxisBarsEh::BarNameOf(const TAxisBarEh* Bar) const { return BarName(Bar, Bar->Index()); }

void TGridAxisBarsEh::GetBarNames(TStrings* List) const
{
    for (int i = 0; i < Count(); ++i)
        List->Add(BarName(Items(i), i));
}

bool TGridAxisBarsEh::CheckItemInList(const TAxisBarEh* AxisBar) const
{
    // A null bar, or one that belongs to another collection, gives false.
    return AxisBar && AxisBar->Collection() == this;
}

void TGridAxisBarsEh::ActiveChanged()
{
    // Bars without lookup parameters are skipped.
    for (int i = 0; i < Count(); ++i)
        if (TDBLookupDataEh* lookup = Items(i)->LookupParams())
            lookup->UpdateLookupState();
}

void TGridAxisBarsEh::Assign(TPersistent* Source)
{
    // Without a grid there is no layout to lock, so the copy is plain.
    if (!FGrid) {
        TCollection::Assign(Source);
        return;
    }
    // One layout rebuild for the whole copy.
    FGrid->BeginLayout();
    auto layout = Finally([this] { FGrid->EndLayout(); });
    TCollection::Assign(Source);
}

void TGridAxisBarsEh::SaveToStream(TStream* S)
{
    // The wrapper has no owner and is freed when the method ends; it only points at this
    // collection and does not own it.
    std::unique_ptr<TColumnsWrapper> wrapper = CreateUnique<TColumnsWrapper>(nullptr);
    wrapper->SetAxisBars(this);
    TWriter writer(S);
    // The writer stores the wrapper as root together with its published AxisBars property, which
    // carries the bars.
    writer.WriteRootComponent(wrapper.get());
}

void TGridAxisBarsEh::SaveToFile(const QString& FileName)
{
    // Through memory and a rename: a failed save leaves an existing file whole.
    TBytesStream stream;
    SaveToStream(&stream);
    SaveBytesToFile(FileName, stream.Bytes());
}

namespace {
// The class name of the stream's root component; the stream is left where it was.
QString RootClassName(TStream* S)
{
    const int64_t start = S->Position();
    // Finally restores the position even when a read throws, so LoadFromStream can read the stream
    // again from start.
    auto back = Finally([&] { S->SetPosition(start); });
    TReader reader(S);
    // Skips the signature, then the filer flags and child position, so the next string is the
    // root's class name.
    reader.ReadSignature();
    TFilerFlags flags;
    int childPos = 0;
    reader.ReadPrefix(flags, childPos);
    return reader.ReadStr();
}

// A bar's reference to a component of the grid's form ("Form.Menu", or "Menu" when the form
// has no name) is written relative to that form: resolve it through the grid's owners.
TComponent* FindOwnersComponent(TCustomDBAxisGridEh* Grid, const QString& Name)
{
    // "Form1.Menu1" checks each owner up the chain for one named "Form1", ignoring case, then
    // looks up "Menu1" inside it. A single name such as "Menu1" is looked up in each owner in
    // turn. The first owner that resolves it wins; a null grid or no match gives null.
    const QStringList parts = Name.split(u'.');
    for (TComponent* o = Grid ? Grid->Owner() : nullptr; o; o = o->Owner()) {
        TComponent* c = nullptr;
        if (parts.size() == 1)
            c = o->FindComponent(Name);
        else if (!o->Name().isEmpty() && o->Name().compare(parts[0], Qt::CaseInsensitive) == 0) {
            c = o;
            for (qsizetype i = 1; c && i < parts.size(); ++i)
                c = c->FindComponent(parts[i]);
        }
        if (c)
            return c;
    }
    return nullptr;
}

void ReadBars(TStream* S, TGridAxisBarsEh* Bars)
{
    std::unique_ptr<TColumnsWrapper> wrapper = CreateUnique<TColumnsWrapper>(nullptr);
    wrapper->SetAxisBars(Bars);
    TReader reader(S);
    // The grid is captured when the reader is set up; with a null grid every reference resolves to
    // null.
    reader.OnFindComponent = [grid = Bars->Grid()](TReader*, const QString& Name, TComponent*& Component) {
        Component = FindOwnersComponent(grid, Name);
    };
    // The wrapper's AxisBars points at Bars, so the streamed bars are read into that collection.
    reader.ReadRootComponent(wrapper.get());
}
}

void TGridAxisBarsEh::LoadFromStream(TStream* S)
{
    const int64_t start = S->Position();
    // The reader would read any root's properties into the wrapper.
    const QString rootClass = RootClassName(S);
    // An unknown class and a known class that is not the wrapper raise different read errors; in
    // both cases nothing has been read yet.
    if (rootClass != TColumnsWrapper::StaticClassInfo().Name) {
        if (!GetClass(rootClass))
            throw EReadError(QStringLiteral("Class %s not found"), {rootClass});
        throw EReadError(QStringLiteral("A %s stream holds no bar collection"), {rootClass});
    }
    // First into a collection of the grid's own kind, so a stream that cannot be read leaves
    // this one as it was.
    std::unique_ptr<TGridAxisBarsEh> bars(FGrid ? FGrid->CreateAxisBars() : nullptr);
    if (!bars)
        bars = std::make_unique<TGridAxisBarsEh>(FGrid, ItemClass());
    // A read error leaves the method here, before this collection is touched.
    ReadBars(S, bars.get());
    // Then the same stream again into this one: copying bars would turn every value that
    // followed the grid's defaults into an own value, and drops what Assign does not copy.
    // The second read meets the very bytes the first one accepted.
    if (FGrid)
        FGrid->BeginLayout();
    auto layout = Finally([this] {
        if (FGrid)
            FGrid->EndLayout();
    });
    // Rewinds to where the first read started.
    S->SetPosition(start);
    // An empty collection is not written at all: the stream then holds no bars.
    Clear();
    ReadBars(S, this);
}

void TGridAxisBarsEh::LoadFromFile(const QString& FileName)
{
    // The file stays open for reading while others are kept from writing it; an open error
    // propagates before anything is read.
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TGridAxisBarsEh::Update(TCollectionItem* Item)
{
    // A change to an item is not passed on here.
    Q_UNUSED(Item);
}

void TGridAxisBarsEh::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    // The base handles the notification first. Only extraction is passed to the grid, so it can
    // drop its references to the bar.
    TCollection::Notify(Item, Action);
    if (Action == cnExtracting && FGrid)
        FGrid->AxisBarRemoving(static_cast<TAxisBarEh*>(Item));
}

// ---------------------------------------------------------------- TColumnsWrapper

DOV_PUBLISHED(TColumnsWrapper)
{
    // Publishing AxisBars is what makes the reader and writer stream the collection through the
    // wrapper.
    P.Prop("AxisBars", &TColumnsWrapper::AxisBars, &TColumnsWrapper::SetAxisBars);
}

// ---------------------------------------------------------------- TAxisBarCaptionDefValuesEh

DOV_PUBLISHED(TAxisBarCaptionDefValuesEh)
{
    // Without a fixed default, the IsAlignmentStored and IsColorStored functions decide whether
    // these two values are written.
    P.Prop("Alignment", &TAxisBarCaptionDefValuesEh::Alignment, &TAxisBarCaptionDefValuesEh::SetAlignment)
        .NoDefault()
        .Stored(&TAxisBarCaptionDefValuesEh::IsAlignmentStored);
    P.Prop("Color", &TAxisBarCaptionDefValuesEh::Color, &TAxisBarCaptionDefValuesEh::SetColor)
        .NoDefault()
        .Stored(&TAxisBarCaptionDefValuesEh::IsColorStored);
    P.Prop("EndEllipsis", &TAxisBarCaptionDefValuesEh::EndEllipsis, &TAxisBarCaptionDefValuesEh::SetEndEllipsis)
        .Default(false);
    P.Prop("Orientation", &TAxisBarCaptionDefValuesEh::Orientation, &TAxisBarCaptionDefValuesEh::SetOrientation)
        .Default(tohHorizontal);
    P.Prop("TitleButton", &TAxisBarCaptionDefValuesEh::TitleButton, &TAxisBarCaptionDefValuesEh::SetTitleButton)
        .Default(false);
    P.Prop("ToolTips", &TAxisBarCaptionDefValuesEh::ToolTips, &TAxisBarCaptionDefValuesEh::SetToolTips)
        .Default(false);
}

TCustomDBAxisGridEh* TAxisBarCaptionDefValuesEh::Grid() const
{
    // A caption object with no owner has no grid.
    return FOwner ? FOwner->Grid() : nullptr;
}

TPersistent* TAxisBarCaptionDefValuesEh::GetOwner() const
{
    return FOwner;
}

TAlignment TAxisBarCaptionDefValuesEh::DefaultAlignment() const
{
    TCustomDBAxisGridEh* g = Grid();
    // With no grid, alignment falls back to left-justified.
    return g ? g->GetDefaultTitleAlignment() : taLeftJustify;
}

TColor TAxisBarCaptionDefValuesEh::DefaultColor() const
{
    TCustomDBAxisGridEh* g = Grid();
    // With no grid, colour falls back to the button face colour.
    return g ? g->GetDefaultTitleColor() : clBtnFace;
}

TAlignment TAxisBarCaptionDefValuesEh::Alignment() const
{
    // Until a value is assigned, the result follows the grid, so it changes whenever the grid's
    // default does.
    return FAssignedValues.Contains(cvdpTitleAlignmentEh) ? FAlignment : DefaultAlignment();
}

void TAxisBarCaptionDefValuesEh::SetAlignment(TAlignment Value)
{
    // A first assignment of a value equal to the default still marks it as own. After
    // SetAlignment(taLeftJustify), a later change of the grid's default no longer reaches this
    // title.
    if (FAssignedValues.Contains(cvdpTitleAlignmentEh) && Value == FAlignment)
        return;
    FAlignment = Value;
    FAssignedValues.Include(cvdpTitleAlignmentEh);
    // Alignment can change the layout, so it triggers a relayout; colour only repaints.
    if (TCustomDBAxisGridEh* g = Grid())
        g->LayoutChanged();
}

TColor TAxisBarCaptionDefValuesEh::Color() const
{
    return FAssignedValues.Contains(cvdpTitleColorEh) ? FColor : DefaultColor();
}

void TAxisBarCaptionDefValuesEh::SetColor(TColor Value)
{
    if (FAssignedValues.Contains(cvdpTitleColorEh) && Value == FColor)
        return;
    FColor = Value;
    FAssignedValues.Include(cvdpTitleColorEh);
    if (FOwner)
        FOwner->RepaintGrid();
}

bool TAxisBarCaptionDefValuesEh::IsAlignmentStored() const
{
    // An own value equal to the current default is not written; for example, own taCenter while
    // the grid also defaults to taCenter.
    return FAssignedValues.Contains(cvdpTitleAlignmentEh) && FAlignment != DefaultAlignment();
}

bool TAxisBarCaptionDefValuesEh::IsColorStored() const
{
    return FAssignedValues.Contains(cvdpTitleColorEh) && FColor != DefaultColor();
}

void TAxisBarCaptionDefValuesEh::SetEndEllipsis(bool Value)
{
    if (Value == FEndEllipsis)
        return;
    FEndEllipsis = Value;
    if (FOwner)
        FOwner->RepaintGrid();
}

void TAxisBarCaptionDefValuesEh::SetOrientation(TTextOrientationEh Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    // Orientation can change title heights, so the grid relayouts.
    if (TCustomDBAxisGridEh* g = Grid())
        g->LayoutChanged();
}

void TAxisBarCaptionDefValuesEh::Assign(TPersistent* Source)
{
    // A source of any other kind goes to the base Assign.
    auto* src = dynamic_cast<TAxisBarCaptionDefValuesEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // A value of the source's own becomes one of this; one that follows the grid follows it here.
    if (src->FAssignedValues.Contains(cvdpTitleAlignmentEh))
        SetAlignment(src->Alignment());
    else
        FAssignedValues.Exclude(cvdpTitleAlignmentEh);
    if (src->FAssignedValues.Contains(cvdpTitleColorEh))
        SetColor(src->Color());
    else
        FAssignedValues.Exclude(cvdpTitleColorEh);
    SetEndEllipsis(src->EndEllipsis());
    // Title button and tooltips are copied into fields directly, with no repaint.
    FTitleButton = src->TitleButton();
    FToolTips = src->ToolTips();
    SetOrientation(src->Orientation());
}

// ---------------------------------------------------------------- TAxisBarDefValuesEh

DOV_PUBLISHED(TAxisBarDefValuesEh)
{
    P.Prop("AlwaysShowEditButton", &TAxisBarDefValuesEh::AlwaysShowEditButton,
           &TAxisBarDefValuesEh::SetAlwaysShowEditButton).Default(false);
    P.Prop("AutoDropDown", &TAxisBarDefValuesEh::AutoDropDown, &TAxisBarDefValuesEh::SetAutoDropDown).Default(false);
    P.Prop("DblClickNextVal", &TAxisBarDefValuesEh::DblClickNextVal, &TAxisBarDefValuesEh::SetDblClickNextVal)
        .Default(false);
    P.Prop("DropDownShowTitles", &TAxisBarDefValuesEh::DropDownShowTitles,
           &TAxisBarDefValuesEh::SetDropDownShowTitles).Default(false);
    P.Prop("DropDownSizing", &TAxisBarDefValuesEh::DropDownSizing, &TAxisBarDefValuesEh::SetDropDownSizing)
        .Default(false);
    P.Prop("EndEllipsis", &TAxisBarDefValuesEh::EndEllipsis, &TAxisBarDefValuesEh::SetEndEllipsis).Default(false);
    P.Prop("Layout", &TAxisBarDefValuesEh::Layout, &TAxisBarDefValuesEh::SetLayout).Default(tlTop);
    P.Prop("HighlightRequired", &TAxisBarDefValuesEh::HighlightRequired, &TAxisBarDefValuesEh::SetHighlightRequired)
        .Default(false);
    P.Prop("Title", &TAxisBarDefValuesEh::Title);
    P.Prop("ToolTips", &TAxisBarDefValuesEh::ToolTips, &TAxisBarDefValuesEh::SetToolTips).Default(false);
}

TAxisBarDefValuesEh::~TAxisBarDefValuesEh()
{
    // The title default values object is owned here.
    delete FTitle;
}

void TAxisBarDefValuesEh::AfterConstruction()
{
    // FTitle is created after construction so that the virtual CreateTitleDefValues reaches a
    // derived class's override; a call from the constructor would not.
    inherited::AfterConstruction();
    FTitle = CreateTitleDefValues();
}

TAxisBarCaptionDefValuesEh* TAxisBarDefValuesEh::CreateTitleDefValues()
{
    // The new object gets this as its owner, which is how it reaches the grid.
    return Create<TAxisBarCaptionDefValuesEh>(this);
}

TPersistent* TAxisBarDefValuesEh::GetOwner() const
{
    return FGrid;
}

void TAxisBarDefValuesEh::RepaintGrid() const
{
    if (FGrid)
        FGrid->Invalidate();
}

void TAxisBarDefValuesEh::SetAlwaysShowEditButton(bool Value)
{
    if (Value == FAlwaysShowEditButton)
        return;
    FAlwaysShowEditButton = Value;
    // Each of these setters repaints only on a real change.
    RepaintGrid();
}

void TAxisBarDefValuesEh::SetEndEllipsis(bool Value)
{
    if (Value == FEndEllipsis)
        return;
    FEndEllipsis = Value;
    RepaintGrid();
}

void TAxisBarDefValuesEh::SetLayout(TTextLayout Value)
{
    if (Value == FLayout)
        return;
    FLayout = Value;
    RepaintGrid();
}

void TAxisBarDefValuesEh::SetHighlightRequired(bool Value)
{
    if (Value == FHighlightRequired)
        return;
    FHighlightRequired = Value;
    RepaintGrid();
}

void TAxisBarDefValuesEh::SetTitle(TAxisBarCaptionDefValuesEh* Value)
{
    // Copies Value's properties into the owned title object; FTitle keeps pointing at the same
    // object.
    FTitle->Assign(Value);
}

void TAxisBarDefValuesEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TAxisBarDefValuesEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Values with setters repaint on change; the others are copied into fields with no repaint.
    SetTitle(src->Title());
    SetAlwaysShowEditButton(src->AlwaysShowEditButton());
    SetEndEllipsis(src->EndEllipsis());
    FAutoDropDown = src->AutoDropDown();
    FDblClickNextVal = src->DblClickNextVal();
    FToolTips = src->ToolTips();
    FDropDownSizing = src->DropDownSizing();
    FDropDownShowTitles = src->DropDownShowTitles();
    SetLayout(src->Layout());
    SetHighlightRequired(src->HighlightRequired());
}

// ---------------------------------------------------------------- TColumnFooterDefValuesEh

DOV_PUBLISHED(TColumnFooterDefValuesEh)
{
    P.Prop("ToolTips", &TColumnFooterDefValuesEh::ToolTips, &TColumnFooterDefValuesEh::SetToolTips).Default(false);
}

void TColumnFooterDefValuesEh::Assign(TPersistent* Source)
{
    if (auto* src = dynamic_cast<TColumnFooterDefValuesEh*>(Source)) {
        // Only the tooltips flag is copied.
        FToolTips = src->ToolTips();
        return;
    }
    TPersistent::Assign(Source);
}
