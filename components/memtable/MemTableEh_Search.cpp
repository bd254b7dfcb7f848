// The in-memory table: its filter, extra filters of grid-side components, and searching
// (FindRec, Locate, Lookup, LookupAll).
#include "MemTableEh.h"

#include "DataDriverEh.h"
#include "platform/rtl/Guards.h"

// ---------------------------------------------------------------- TMemTableFilterItemEh

DOV_PUBLISHED(TMemTableFilterItemEh)
{
    // Active is published with a default of false, so an item takes no part in filtering until it
    // is switched on.
    P.Prop("Active", &TMemTableFilterItemEh::Active, &TMemTableFilterItemEh::SetActive).Default(false);
    P.Prop("Filter", &TMemTableFilterItemEh::Filter, &TMemTableFilterItemEh::SetFilter);
}

TMemTableFilterItemEh::TMemTableFilterItemEh(TCollection* Collection) : TCollectionItem(Collection) {}

TMemTableFilterItemEh::~TMemTableFilterItemEh() = default;

// The static cast relies on items living only in a TMemTableFiltersEh. Callers still test the
// result for null and fall back to a null table.
TMemTableFiltersEh* TMemTableFilterItemEh::MemTableFilters() const
{
    return static_cast<TMemTableFiltersEh*>(Collection());
}

bool TMemTableFilterItemEh::IsCurRecordInFilter(TMemoryRecordEh* Rec)
{
    // Without a compiled expression, or with one that has no data, the text part accepts. The
    // event then gets that verdict by reference and may overturn it in either direction.
    bool accept = FFilterExpr && FFilterExpr->HasData() ? FFilterExpr->IsCurRecordInFilter(Rec) : true;
    if (FActive && FOnFilterRecord) {
        TMemTableFiltersEh* c = MemTableFilters();
        FOnFilterRecord(c ? c->MemTable() : nullptr, accept);
    }
    return accept;
}

// The expression is compiled against the records store's data structure, and only for an active
// item with text on an open table. In every other case it is dropped, so a stale expression is
// never evaluated. If parsing throws, the previous expression stays in place.
void TMemTableFilterItemEh::RecreateFilterExpr()
{
    TMemTableFiltersEh* c = MemTableFilters();
    TCustomMemTableEh* t = c ? c->MemTable() : nullptr;
    if (FActive && !FFilter.isEmpty() && t && t->FActive) {
        auto p = std::make_unique<TDataSetExprParserEh>(t, dsptFilterEh);
        p->DataStruct = t->RecordsStore()->DataStruct();
        p->ParseExpression(FFilter);
        FFilterExpr = std::move(p);
    } else {
        FFilterExpr.reset();
    }
}

void TMemTableFilterItemEh::ReportChanged()
{
    // Inside an update of the collection the change reaches it only as a change of the whole
    // collection, whose filtering items may be the same ones: it must refilter all the same.
    if (TMemTableFiltersEh* c = MemTableFilters())
        c->FDirty = true;
    Changed(false);
}

// Lets a caller ask for a refilter when the stored handler is unchanged but its answers may
// differ. Only an active item's change matters to the view.
void TMemTableFilterItemEh::FilterProcChanged()
{
    if (FActive)
        ReportChanged();
}

// Validation happens only when the item will be active and belongs to a table. Because the setters
// call this before storing anything, a text that does not compile leaves the item as it was.
void TMemTableFilterItemEh::CheckFilterText(bool Active, const QString& Text) const
{
    if (TMemTableFiltersEh* c = MemTableFilters(); Active && c && c->MemTable())
        c->MemTable()->CheckExtraFilterText(Text);
}

// The current text is checked against the new state before FActive changes, so switching on an
// item whose text does not compile is refused.
void TMemTableFilterItemEh::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    CheckFilterText(Value, FFilter);
    FActive = Value;
    ReportChanged();
}

// An inactive item stores its text unchecked and without a refilter. The text is checked once the
// item is switched on.
void TMemTableFilterItemEh::SetFilter(const QString& Value)
{
    if (Value == FFilter)
        return;
    CheckFilterText(FActive, Value);
    FFilter = Value;
    if (FActive)
        ReportChanged();
}

void TMemTableFilterItemEh::SetOnFilterRecord(const TFilterRecordEvent& Value)
{
    if (Value == FOnFilterRecord)
        return;
    FOnFilterRecord = Value;
    if (FActive)
        ReportChanged();
}

// The source's text is validated before anything is copied, so a failure leaves this item
// unchanged. The copy is then reported once. Sources of other kinds go to the base Assign.
void TMemTableFilterItemEh::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TMemTableFilterItemEh*>(Source)) {
        CheckFilterText(s->FActive, s->FFilter);
        FFilter = s->FFilter;
        FOnFilterRecord = s->FOnFilterRecord;
        FActive = s->FActive;
        ReportChanged();
        return;
    }
    TCollectionItem::Assign(Source);
}

// ---------------------------------------------------------------- TMemTableFiltersEh

DOV_PUBLISHED(TMemTableFiltersEh) {}

TMemTableFiltersEh::TMemTableFiltersEh(TCustomMemTableEh* AMemTable)
    : TOwnedCollection(AMemTable, TMemTableFilterItemEh::StaticClassInfo()), FMemTable(AMemTable)
{
}

// Both queries read FActiveFilterItems, which only Update and Notify change. Until the next Update
// they can therefore lag behind the items' own settings.
bool TMemTableFiltersEh::HasTextActiveFilter() const
{
    for (TMemTableFilterItemEh* i : FActiveFilterItems)
        if (!i->Filter().isEmpty())
            return true;
    return false;
}

bool TMemTableFiltersEh::HasEventActiveFilter() const
{
    for (TMemTableFilterItemEh* i : FActiveFilterItems)
        if (i->OnFilterRecord())
            return true;
    return false;
}

// Searches by identity, so a pointer from outside can be checked for membership before it is used.
// A pointer that is not in the collection gives -1.
int TMemTableFiltersEh::IndexOfFilter(TMemTableFilterItemEh* FilterItem) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i) == FilterItem)
            return i;
    return -1;
}

// The filters combine as a logical AND. The first rejection stops the loop, so later items, and
// their events, are not asked about that record. An empty list accepts every record.
bool TMemTableFiltersEh::IsCurRecordInFilter(TMemoryRecordEh* Rec)
{
    for (TMemTableFilterItemEh* i : FActiveFilterItems)
        if (!i->IsCurRecordInFilter(Rec))
            return false;
    return true;
}

// Every built item is visited, not only the active ones, so inactive items drop any expression
// they still hold.
void TMemTableFiltersEh::RecreateFilterExpr()
{
    for (int i = 0; i < Count(); ++i)
        if (TMemTableFilterItemEh* item = BuiltItem(i))
            item->RecreateFilterExpr();
}

TMemTableFilterItemEh* TMemTableFiltersEh::BuiltItem(int Index) const
{
    // An item reports its insertion from inside its base constructor, before it is a filter
    // item; such an item is new, so inactive, and has nothing to say yet.
    return dynamic_cast<TMemTableFilterItemEh*>(Items(Index));
}

// A deleted or extracted item leaves the active list at once, so no dangling pointer is kept.
// Marking the collection dirty makes the next Update refilter even though the remaining list may
// look unchanged.
void TMemTableFiltersEh::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    if (Action == cnDeleting || Action == cnExtracting) {
        const auto it = std::find(FActiveFilterItems.begin(), FActiveFilterItems.end(), Item);
        if (it != FActiveFilterItems.end()) {
            FActiveFilterItems.erase(it);
            FDirty = true;
        }
    }
}

// The list of filtering items is rebuilt in collection order on every call. The early return
// applies only to a whole-collection call when nothing is dirty and the list is the same as
// before, for example an EndUpdate after which nothing changed.
void TMemTableFiltersEh::Update(TCollectionItem* Item)
{
    std::vector<TMemTableFilterItemEh*> now;
    for (int i = 0; i < Count(); ++i)
        if (TMemTableFilterItemEh* item = BuiltItem(i); item && item->Filtered())
            now.push_back(item);
    if (!Item && !FDirty && now == FActiveFilterItems)
        return;
    FDirty = false;
    FActiveFilterItems.clear();
    RecreateFilterExpr();
    FActiveFilterItems = now;
    if (OnChanged)
        OnChanged(this);
    // The view is refiltered only while the table is open, not being destroyed, and not in
    // dsOpening.
    if (FMemTable && FMemTable->FActive && !FMemTable->ComponentState().Contains(csDestroying)
        && FMemTable->State() != dsOpening)
        FMemTable->RefilterView();
}

// ---------------------------------------------------------------- the table's filter

void TCustomMemTableEh::RecreateFilterExpr()
{
    // Unlike an item, the table drops its own expression before compiling. A parse failure
    // therefore leaves no expression, and the extra filters are not recompiled.
    FFilterExpr.reset();
    if (FActive && Filtered() && !Filter().isEmpty()) {
        auto p = std::make_unique<TDataSetExprParserEh>(this, dsptFilterEh);
        p->DataStruct = FMemData->DataStruct();
        p->ParseExpression(Filter());
        FFilterExpr = std::move(p);
    }
    FExtraFilters->RecreateFilterExpr();
}

void TCustomMemTableEh::CheckExtraFilterText(const QString& Text)
{
    // A text that does not compile is refused before it is kept: kept, it would fail every
    // later filter change and open of the table.
    if (!FActive || Text.isEmpty())
        return;
    // A throwaway parser: only whether parsing succeeds matters, and any parse error propagates to
    // the caller.
    TDataSetExprParserEh p(this, dsptFilterEh);
    p.DataStruct = FMemData->DataStruct();
    p.ParseExpression(Text);
}

// Every active text of the source is checked before Assign, so one bad text leaves the current
// collection untouched.
void TCustomMemTableEh::SetExtraFilters(TMemTableFiltersEh* Value)
{
    if (Value)
        for (int i = 0; i < Value->Count(); ++i)
            if (Value->FilterItem(i)->Active())
                CheckExtraFilterText(Value->FilterItem(i)->Filter());
    FExtraFilters->Assign(Value);
}

void TCustomMemTableEh::AfterFilterChange()
{
    RefilterView();
}

// A closed table only stores the text. An open one refilters, and restores the old text if the
// refilter fails.
void TCustomMemTableEh::SetFilterText(const QString& Value)
{
    if (!Active()) {
        TDataSet::SetFilterText(Value);
        return;
    }
    if (Value == Filter())
        return;
    const QString old = Filter();
    RefilterWith([&] { TDataSet::SetFilterText(Value); }, [&] { TDataSet::SetFilterText(old); });
}

// Apply must run before the guard is set up, so the guard's Restore only ever undoes a change that
// was actually made. On failure the old setting is put back and its expression recompiled, and the
// table keeps filtering as before.
void TCustomMemTableEh::RefilterWith(const std::function<void()>& Apply, const std::function<void()>& Restore)
{
    CheckBrowseMode();
    Apply();
    // a text that does not compile or fails on a record changes nothing
    auto undo = OnFailure([&] {
        Restore();
        RecreateFilterExpr();
    });
    RecreateFilterExpr();
    AfterFilterChange();
}

void TCustomMemTableEh::SetFilterOptions(TFilterOptions Value)
{
    if (!Active() || Value == FilterOptions()) {
        TDataSet::SetFilterOptions(Value);
        return;
    }
    // Texts compile with the options (their text equalities keep the case rule), so a change
    // compiles them again and tests every row under the new rule.
    const bool filtersByText = (Filtered() && !Filter().isEmpty()) || FExtraFilters->HasTextActiveFilter();
    // Example: turning case insensitivity on while only an event filters stores the new options
    // without any refilter, because events are not compiled.
    if (!filtersByText) {
        TDataSet::SetFilterOptions(Value);
        return;
    }
    const TFilterOptions old = FilterOptions();
    RefilterWith([&] { TDataSet::SetFilterOptions(Value); }, [&] { TDataSet::SetFilterOptions(old); });
}

void TCustomMemTableEh::SetFiltered(bool Value)
{
    if (!Active()) {
        TDataSet::SetFiltered(Value);
        return;
    }
    // CheckBrowseMode runs before the comparison, so even a call that changes nothing settles a
    // pending edit.
    CheckBrowseMode();
    if (Value == Filtered())
        return;
    TDataSet::SetFiltered(Value);
    auto undo = OnFailure([&] {
        TDataSet::SetFiltered(!Value);
        RecreateFilterExpr();
    });
    RecreateFilterExpr();
    AfterFilterChange();
}

void TCustomMemTableEh::SetOnFilterRecord(const TFilterRecordEvent& Value)
{
    if (!Active()) {
        TDataSet::SetOnFilterRecord(Value);
        return;
    }
    CheckBrowseMode();
    const TFilterRecordEvent old = OnFilterRecord();
    TDataSet::SetOnFilterRecord(Value);
    // With Filtered off the event takes no part in filtering, so it is stored without a refilter.
    // On failure only the handler is put back, since nothing was compiled.
    if (!Filtered())
        return;
    auto undo = OnFailure([&] { TDataSet::SetOnFilterRecord(old); });
    AfterFilterChange();
}

// The view's status filter is set even while the table is closed. An open table resets its
// position and buffers, because the rows it shows may change.
void TCustomMemTableEh::SetStatusFilter(TUpdateStatusSet Value)
{
    FRecordsView->SetStatusFilter(Value);
    if (Active()) {
        FRecordPos = -1;
        ClearBuffers();
        TDataSet::Resync({});
    }
}

bool TCustomMemTableEh::FiltersViewRecords()
{
    if (!FActive)
        return false;
    // The own filter counts only when Filtered is set and it has an event or a compiled expression
    // with data. A closed table never filters.
    const bool own = Filtered() && (OnFilterRecord() || (FFilterExpr && FFilterExpr->HasData()));
    return own || FExtraFilters->ActiveFilterCount() > 0 || LocalDetailFilter();
}

bool TCustomMemTableEh::FilterRecordForView(TMemoryRecordEh* R)
{
    if (!FiltersViewRecords())
        return true;
    const bool extra = FExtraFilters->ActiveFilterCount() > 0;
    const bool detail = LocalDetailFilter();
    bool accept = true;
    // Event handlers read fields through the current record, so in that case the record is copied
    // into the temp buffer under dsFilter. The copy is made only if a temp buffer exists.
    const bool needBuf = ((Filtered() && OnFilterRecord()) || FExtraFilters->HasEventActiveFilter()) && TempBuffer();
    TDataSetState old = State();
    if (needBuf) {
        old = SetTempState(dsFilter);
        TMTRecBuf* tb = Buf(TempBuffer());
        FillBufferFromRecord(tb, R, -1);
        tb->NeedUpdateCalcFields = true;
    }
    try {
        if (needBuf && CalcFieldsCount() > 0)
            GetCalcFields(TempBuffer());
        // The order is: text expression, the table's event (which may overturn the text verdict),
        // the detail match, then the extra filters. Extra filters are consulted only if everything
        // before them accepted.
        if (Filtered() && FFilterExpr && FFilterExpr->HasData())
            accept = FFilterExpr->IsCurRecordInFilter(R);
        if (Filtered() && OnFilterRecord())
            OnFilterRecord()(this, accept);
        // the detail record list holds exactly the matching records
        if (accept && detail)
            accept = FDetailRecListActive || RecordMatchesMaster(R);
        if (accept && extra)
            accept = FExtraFilters->IsCurRecordInFilter(R);
    } catch (...) {
        // Only the first error is kept. Outside a refilter it waits for a later RaiseFilterError,
        // as SortRecords calls at its end.
        if (!FFilterError)
            FFilterError = std::current_exception();
    }
    // The state is restored even after a caught error, so the table never stays in dsFilter.
    if (needBuf) {
        Buf(TempBuffer())->NeedUpdateCalcFields = false;
        RestoreState(old);
    }
    // A refilter stops at its first failure; the refilter undoes what it did and raises the
    // error once, on the caller's thread.
    if (FFilterError && FInRefilter)
        RaiseFilterError();
    return accept;
}

// The stored error is cleared before it is rethrown, so it is raised once only.
void TCustomMemTableEh::RaiseFilterError()
{
    if (!FFilterError)
        return;
    std::exception_ptr e = FFilterError;
    FFilterError = nullptr;
    std::rethrow_exception(e);
}

void TCustomMemTableEh::RefilterView()
{
    // A stale error from filtering outside a refilter is discarded, so it cannot abort this
    // refilter.
    FFilterError = nullptr;
    PrepareDetailRecList();
    const TRecordsViewEh::TViewSnapshot before = FRecordsView->TakeSnapshot();
    std::exception_ptr failure;
    BeginViewUpdate();
    // FInRefilter makes FilterRecordForView throw at its first error, which ends
    // RefreshFilteredRecsList early. The catch then restores the snapshot.
    FInRefilter = true;
    try {
        FRecordsView->RefreshFilteredRecsList();
    } catch (...) {
        failure = std::current_exception();
    }
    // The detail record list is valid only for this refilter and is cleared whether the refilter
    // succeeded or not.
    FDetailRecListActive = false;
    FDetailRecList.clear();
    FInRefilter = false;
    FFilterError = nullptr;
    // A half-done refilter is worse than none: show what was shown before.
    if (failure)
        FRecordsView->RestoreSnapshot(before);
    EndViewUpdate(false);
    if (FActive)
        ReadFromFirst();
    if (failure)
        std::rethrow_exception(failure);
}

void TCustomMemTableEh::ResyncAfterViewChange()
{
    // Rows are re-read only in dsBrowse and outside instant read mode, where buffers are not
    // borrowed for another record.
    if (Active() && State() == dsBrowse && !FInstantReadMode) {
        CursorPosChanged();
        UpdateCursorPos();
        TDataSet::Resync({});
    }
}

// ---------------------------------------------------------------- extra filters through the interface

TMemTableFilterItemEh* TCustomMemTableEh::AddExtraFilter(const QString& Filter, const TFilterRecordProcEh& FilterProc)
{
    // The text and handler are set while the item is still inactive, so neither triggers a check
    // or a refilter. SetActive then checks the text and refilters once. If any step throws, the
    // item is deleted.
    TMemTableFilterItemEh* item = FExtraFilters->Add();
    auto drop = OnFailure([&] { delete item; });
    item->SetFilter(Filter);
    item->SetOnFilterRecord(FilterProc);
    item->SetActive(true);
    return static_cast<TMemTableFilterItemEh*>(FExtraFilters->Items(FExtraFilters->Count() - 1));
}

bool TCustomMemTableEh::UpdateExtraFilter(TMemTableFilterItemEh* FilterItem, const QString& Filter,
                                          const TFilterRecordProcEh& FilterProc)
{
    if (FExtraFilters->IndexOfFilter(FilterItem) < 0)
        return false;
    if (Filter != FilterItem->Filter()) {
        // The text and the handler change inside one update of the collection, and Finally ends
        // that update even if SetFilter throws.
        FExtraFilters->BeginUpdate();
        auto endUpdate = Finally([this] { FExtraFilters->EndUpdate(); });
        FilterItem->SetFilter(Filter);
        FilterItem->SetOnFilterRecord(FilterProc);
    } else if (FilterProc == FilterItem->OnFilterRecord()) {
        // The same text and an equal handler store nothing new, yet the call still asks for a
        // refilter.
        FilterItem->FilterProcChanged();
    } else {
        FilterItem->SetOnFilterRecord(FilterProc);
    }
    return true;
}

bool TCustomMemTableEh::RemoveExtraFilter(TMemTableFilterItemEh* FilterItem)
{
    if (FExtraFilters->IndexOfFilter(FilterItem) < 0)
        return false;
    // Deleting the item reaches the collection's Notify, which drops it from the active list and
    // marks the collection dirty.
    delete FilterItem;
    return true;
}

// ---------------------------------------------------------------- search

bool TCustomMemTableEh::RecordMatchesKeys(int Row, const std::vector<TField*>& Fields, const Variant& KeyValues,
                                          TLocateOptions Options)
{
    // The guard positions the fields on Row, so each key is read through its TField. Calculated
    // fields and the locate options therefore apply.
    TInstantReadGuardEh g(this, Row);
    const int n = int(Fields.size());
    for (int i = 0; i < n; ++i) {
        TField* f = Fields[size_t(i)];
        Variant v;
        f->GetData(v);
        if (!LocateValueMatches(v, LocateKeyAt(KeyValues, i, n), IsLocateTextType(f->DataType()), Options))
            return false;
    }
    return true;
}

bool TCustomMemTableEh::StoredValuesMatch(TMemoryRecordEh* R, const std::vector<int>& DataIdx, const Variant& KeyValues)
{
    const int n = int(DataIdx.size());
    // Stored values are compared directly by data index, with no options. FindRec therefore uses
    // this only when Options is empty and every field is stored.
    for (int i = 0; i < n; ++i)
        if (!VarEqualsEh(R->ValueRef(DataIdx[size_t(i)]), LocateKeyAt(KeyValues, i, n)))
            return false;
    return true;
}

int TCustomMemTableEh::FindRec(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options,
                               int StartRecIndex, bool TryUseIndex)
{
    std::vector<TField*> fields;
    GetFieldList(fields, KeyFields);
    // Example: locating "Name" with case insensitivity, or on a calculated field, sets byFields,
    // and the search goes row by row through the fields.
    bool byFields = !Options.Empty();
    for (TField* f : fields)
        if (f->FieldKind() != fkData || f->FieldNo() < 1)
            byFields = true;
    int result = -1;
    const int start = std::max(StartRecIndex, 0);
    const int rows = ViewRowCount();
    if (byFields) {
        for (int row = start; row < rows && result < 0; ++row)
            if (RecordMatchesKeys(row, fields, KeyValues, Options))
                result = row;
    } else {
        // The index path collects every record with the key and takes the lowest view row at or
        // after start. Rows below start, including any negative row, are skipped.
        TMTIndexEh* idx = TryUseIndex ? FMemData->RecordsList()->Indexes()->GetIndexForFields(KeyFields) : nullptr;
        // A key the index cannot answer for as comparing values does is compared record by record.
        if (idx && idx->Active() && idx->LooksUpAsCompared(KeyValues)) {
            // every record with the key: a hidden one must not hide a visible one
            std::vector<TMemoryRecordEh*> matches;
            idx->FillMatchedRecsList(KeyValues, matches);
            for (TMemoryRecordEh* r : matches) {
                const int row = FRecordsView->IndexOf(r);
                if (row >= start && (result < 0 || row < result))
                    result = row;
            }
        } else {
            std::vector<int> dataIdx;
            for (TField* f : fields)
                dataIdx.push_back(f->FieldNo() - 1);
            for (int row = start; row < rows && result < 0; ++row)
                if (StoredValuesMatch(FRecordsView->GetViewRecord(row), dataIdx, KeyValues))
                    result = row;
        }
    }
    TRecordsListEh* list = FMemData->RecordsList();
    // With no match yet, records are fetched from the driver one at a time until the provider
    // reports its end. Each fetched record is tested through its fields whichever path was taken
    // above.
    while (result < 0 && FDataDriver && !FDataDriver->ProviderEOF()) {
        const int had = list->Count();
        {
            BeginViewUpdate();
            auto endUpdate = Finally([this] { EndViewUpdate(false); });
            FetchFromDriver(1);
        }
        // A standing order puts a fetched record in its sorted place, not necessarily last.
        for (int i = had; i < list->Count() && result < 0; ++i) {
            const int row = FRecordsView->IndexOf(list->Rec(i));
            if (row >= start && RecordMatchesKeys(row, fields, KeyValues, Options))
                result = row;
        }
    }
    return result;
}

bool TCustomMemTableEh::Locate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options)
{
    CheckBrowseMode();
    if (Bof() && Eof())
        return false;
    int r = -1;
    BeginViewUpdate();
    bool done = false;
    // EndViewUpdate receives true only when FindRec returned without throwing.
    auto endUpdate = Finally([&] { EndViewUpdate(done); });
    r = FindRec(KeyFields, KeyValues, Options, 0, true);
    // On a match the cursor moves to that row and is resynced exactly, centered. Without a match
    // the position is left as it was.
    if (r >= 0) {
        FRecordPos = r;
        FInstantReadCurRowNum = r;
        TDataSet::Resync({rmExact, rmCenter});
        FRecordsViewUpdated = false;
    }
    done = true;
    return r >= 0;
}

Variant TCustomMemTableEh::ResultFieldValues(const QString& ResultFields)
{
    return FieldValues(ResultFields);
}

Variant TCustomMemTableEh::Lookup(const QString& KeyFields, const Variant& KeyValues, const QString& ResultFields)
{
    Variant result;
    // The catch flag is cleared so that only changes caused by this search, such as fetched
    // records, trigger the resync below. The cursor itself is never moved.
    FRecordsView->SetCatchChanged(false);
    const int r = FindRec(KeyFields, KeyValues, {}, 0, true);
    if (r >= 0) {
        TInstantReadGuardEh g(this, r);
        result = ResultFieldValues(ResultFields);
    }
    if (FRecordsView->CatchChanged())
        ResyncAfterViewChange();
    return result;
}

Variant TCustomMemTableEh::LookupAll(const QString& KeyFields, const Variant& KeyValues, const QString& ResultFields,
                                     TLocateOptions)
{
    Variant result;
    FRecordsView->SetCatchChanged(false);
    // Every match is wanted, so the whole provider is read in any case; reading it first keeps
    // the rows still while they are walked (a standing order would put fetched ones between).
    if (FDataDriver && !FDataDriver->ProviderEOF()) {
        BeginViewUpdate();
        auto endUpdate = Finally([this] { EndViewUpdate(false); });
        FetchFromDriver(-1);
    }
    std::vector<Variant> found;
    int start = 0;
    for (;;) {
        // Each search restarts just past the last match, without the index, over rows fetched
        // beforehand. Example: matches at rows 2 and 7 give searches starting at 0, 3 and 8, the
        // last of which returns -1.
        const int r = FindRec(KeyFields, KeyValues, {}, start, false);
        if (r < 0)
            break;
        {
            TInstantReadGuardEh g(this, r);
            found.push_back(ResultFieldValues(ResultFields));
        }
        start = r + 1;
    }
    // No match leaves an empty Variant, one match gives its values as they are, and several
    // matches give an array of them.
    if (found.size() == 1)
        result = found[0];
    else if (found.size() > 1)
        result = VarArrayOf(found);
    if (FRecordsView->CatchChanged())
        ResyncAfterViewChange();
    return result;
}
