// The lifetimes a caller meets, over every registered class that binds to data: the holder is
// left unbound, or bound to an open table with persistent fields over a store of its own, grouped
// (a grid, by a variant field holding values of different kinds), in an edit, or painting; then
// a component it uses goes (the source, the table, a persistent field or the store field under
// it) and every way of the holder that uses it runs: painting, keys, refreshing, deleting,
// clearing, grouping, closing and opening, dropping down, and a form written and read back. No
// step may crash (the suite runs under the address sanitizer in the check build); a state that
// cannot be reached without an error is a gap, while an error a use raises is the caller's to
// see. DOV_WALK_TRACE=1 names each case on the error output as it starts.
#include "RegisteredClasses.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>

using namespace published;

namespace {

// The table a holder is bound to: persistent fields Code, Name, a variant Key, Amount and the
// calculated Label over a store of its own, open with four records; and a source on it.
struct TDataContext {
    TMemTableEh* Table = nullptr;
    TDataSource* Source = nullptr;
    // Runs from the table's calculation, which painting rows may call for.
    std::function<void()> OnCalc;

    explicit TDataContext(TComponent* Root)
    {
        Table = Create<TMemTableEh>(Root);
        Table->SetName(QStringLiteral("Table"));
        auto add = [&](TField* f, const char* Name, int Size = 0) {
            f->SetFieldName(QLatin1String(Name));
            f->SetName(QStringLiteral("Table") + QLatin1String(Name));
            if (Size)
                f->SetSize(Size);
            f->SetDataSet(Table);
            return f;
        };
        add(Create<TIntegerField>(Root), "Code");
        add(Create<TStringField>(Root), "Name", 20);
        add(Create<TVariantField>(Root), "Key");
        add(Create<TFloatField>(Root), "Amount");
        add(Create<TStringField>(Root), "Label", 20)->SetFieldKind(fkCalculated);
        Table->OnCalcFields = [this](TDataSet* ds) {
            if (TField* label = ds->FindField(QStringLiteral("Label")))
                label->SetAsString(QStringLiteral("№") + ds->FieldByName(QStringLiteral("Code"))->AsString());
            if (OnCalc)
                std::exchange(OnCalc, nullptr)();
        };
        Table->CreateDataSet();
        const struct {
            int Code;
            const char* Name;
            Variant Key;
            Variant Amount;
        } rows[] = {{1, "Альфа", Variant(QStringLiteral("B")), Variant(10.5)},
                    {2, "Бета", Variant(7), Variant(20.0)},
                    {3, "Гамма", Variant(QStringLiteral("A")), Variant::Null()},
                    {4, "Дельта", Variant(7), Variant(5.0)}};
        for (const auto& r : rows)
            Table->AppendRecord({Variant(r.Code), Variant(QString::fromUtf8(r.Name)), r.Key, r.Amount});
        Table->First();
        Source = Create<TDataSource>(Root);
        Source->SetName(QStringLiteral("Source"));
        Source->SetDataSet(Table);
        // The list a lookup takes its values from: codes and names.
        List = Create<TMemTableEh>(Root);
        List->SetName(QStringLiteral("List"));
        List->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        List->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        List->CreateDataSet();
        for (int code : {1, 2, 3})
            List->AppendRecord({Variant(code), Variant(QStringLiteral("Вид %1").arg(code))});
        ListSource = Create<TDataSource>(Root);
        ListSource->SetName(QStringLiteral("ListSource"));
        ListSource->SetDataSet(List);
    }
    TMemTableEh* List = nullptr;
    TDataSource* ListSource = nullptr;
};

// What goes from under the holder: the names are looked up when it goes, so a target that went
// with an earlier one is simply not there.
struct TTarget {
    const char* Name;
    TComponent* (*Find)(TWalkForm* Root);
};

TMemTableEh* TableOf(TWalkForm* Root) { return dynamic_cast<TMemTableEh*>(Root->FindComponent(QStringLiteral("Table"))); }

TComponent* StoreFieldOf(TWalkForm* Root, const char* Name)
{
    TMemTableEh* t = TableOf(Root);
    return t && t->RecordsStore() ? t->RecordsStore()->DataStruct()->FindField(QLatin1String(Name)) : nullptr;
}

const TTarget kTargets[] = {
    {"the source", [](TWalkForm* R) { return R->FindComponent(QStringLiteral("Source")); }},
    {"the table", [](TWalkForm* R) { return static_cast<TComponent*>(TableOf(R)); }},
    {"the bound field", [](TWalkForm* R) { return R->FindComponent(QStringLiteral("TableName")); }},
    {"the grouped field", [](TWalkForm* R) { return R->FindComponent(QStringLiteral("TableKey")); }},
    {"the bound field's store field", [](TWalkForm* R) { return StoreFieldOf(R, "Name"); }},
    {"the grouped field's store field", [](TWalkForm* R) { return StoreFieldOf(R, "Key"); }},
    {"the list's source", [](TWalkForm* R) { return R->FindComponent(QStringLiteral("ListSource")); }},
    {"the list", [](TWalkForm* R) { return R->FindComponent(QStringLiteral("List")); }},
};

enum class TState { Unbound, Bound, Grouped, Editing, Painting };
const char* StateName(TState S)
{
    switch (S) {
    case TState::Unbound: return "never bound";
    case TState::Bound: return "bound";
    case TState::Grouped: return "grouped";
    case TState::Editing: return "in an edit";
    case TState::Painting: return "painting";
    }
    return "";
}

// Binds the holder's own references to the context, then its field names; false when it has
// no reference to bind.
bool Bind(TComponent* Holder, TDataContext& Data)
{
    bool bound = false;
    ForEachProperty(Holder, QString(), [&](const TPropAt& at) {
        if (at.Object != Holder || at.Prop->Kind != pkComponent || !at.Prop->SetObj)
            return;
        // A lookup's list is a table of its own.
        const bool list =
            at.Prop->Name.startsWith(QStringLiteral("List")) || at.Prop->Name.startsWith(QStringLiteral("Lookup"));
        for (TComponent* c : {static_cast<TComponent*>(list ? Data.ListSource : Data.Source),
                              static_cast<TComponent*>(list ? Data.List : Data.Table)})
            if (c != Holder && at.Prop->AcceptsObj(c) && !at.Prop->GetObj(at.Object)) {
                try {
                    at.Prop->SetObj(at.Object, c);
                    bound = bound || at.Prop->GetObj(at.Object) == c;
                } catch (const Exception&) {
                }
            }
    });
    // The first field of these the control takes (a number edit refuses the text).
    static const std::map<QString, QStringList> names{
        {QStringLiteral("DataField"), {QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Code")}},
        {QStringLiteral("KeyField"), {QStringLiteral("Code")}},
        {QStringLiteral("ListField"), {QStringLiteral("Name")}}};
    ForEachProperty(Holder, QString(), [&](const TPropAt& at) {
        auto it = names.find(at.Prop->Name);
        if (at.Object != Holder || at.Prop->Kind != pkString || !at.Prop->SetStr || it == names.end())
            return;
        for (const QString& name : it->second)
            try {
                at.Prop->SetStr(at.Object, name);
                break;
            } catch (const Exception&) {
                at.Prop->SetStr(at.Object, QString());
            }
    });
    return bound;
}

// The grid grouped by the variant field, every group open, with a group footer that sums.
void Group(TCustomDBGridEh* Grid)
{
    TDBGridEhDataGroupsEh* groups = Grid->DataGrouping();
    groups->SetDefaultStateExpanded(true);
    auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add());
    level->SetColumn(Grid->FindFieldColumn(QStringLiteral("Key")));
    TGridDataGroupFooterEh* footer = groups->Footers()->Add();
    footer->SetVisible(true);
    if (TColumnEh* amount = Grid->FindFieldColumn(QStringLiteral("Amount")))
        footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(amount))->SetValueType(gfvSumEh);
    groups->SetActive(true);
}

// One way of using the holder; what it raises is the caller's error, not a gap.
struct TUse {
    const char* Name;
    void (*Run)(TWalkForm* Root, TComponent* Holder);
};

TCustomDBGridEh* GridOf(TComponent* Holder) { return dynamic_cast<TCustomDBGridEh*>(Holder); }

const TUse kUses[] = {
    {"painting", [](TWalkForm* R, TComponent* H) { ShowAndPaint(R, H); }},
    {"keys", [](TWalkForm*, TComponent* H) { SendKeys(H); }},
    {"refreshing",
     [](TWalkForm* R, TComponent* H) {
         if (TCustomDBGridEh* g = GridOf(H))
             g->SelectedRows()->Refresh();
         if (TMemTableEh* t = TableOf(R); t && t->Active())
             t->Refresh();
         if (auto* ds = dynamic_cast<TDataSet*>(H); ds && ds->Active())
             ds->Refresh();
     }},
    {"deleting",
     [](TWalkForm* R, TComponent* H) {
         if (TCustomDBGridEh* g = GridOf(H)) {
             g->SelectedRows()->SetCurrentRowSelected(true);
             g->SelectedRows()->Delete();
         }
         if (TMemTableEh* t = TableOf(R); t && t->Active() && !t->IsEmpty())
             t->Delete();
     }},
    {"grouping",
     [](TWalkForm*, TComponent* H) {
         if (TCustomDBGridEh* g = GridOf(H)) {
             TDBGridEhDataGroupsEh* groups = g->DataGrouping();
             groups->SetActive(!groups->Active());
             Pump();
             groups->SetActive(!groups->Active());
         }
     }},
    {"closing and opening",
     [](TWalkForm* R, TComponent* H) {
         if (TMemTableEh* t = TableOf(R)) {
             const bool open = t->Active();
             t->Close();
             ShowAndPaint(R, H);
             if (open)
                 t->Open();
         }
     }},
    {"clearing",
     [](TWalkForm* R, TComponent* H) {
         if (TCustomDBGridEh* g = GridOf(H)) {
             g->SelectedRows()->SelectAll();
             g->SelectedRows()->Clear();
             g->Selection()->Clear();
         }
         if (TMemTableEh* t = TableOf(R); t && t->Active())
             t->EmptyTable();
     }},
    {"dropping down",
     [](TWalkForm* R, TComponent* H) {
         auto* edit = dynamic_cast<TCustomDBEditEh*>(H);
         TEditButtonEh* button = edit ? edit->GetFirstDefaultActionEditButton() : nullptr;
         TEditButtonControlEh* control = button ? edit->GetEditButtonControlByEditButton(button) : nullptr;
         if (!control || !control->HandleAllocated())
             return;
         bool autoRepeat = false;
         control->EditButtonDown(false, autoRepeat);
         Pump();
         control->Click();
         ShowAndPaint(R, H);
         testsupport::PressKey(edit->Widget(), Qt::Key_Escape);
         Pump();
     }},
    {"painting again", [](TWalkForm* R, TComponent* H) { ShowAndPaint(R, H); }},
    {"streaming",
     [](TWalkForm* R, TComponent*) {
         const QString text = ComponentToText(R);
         auto back = CreateUnique<TWalkForm>(nullptr);
         ReadComponentRes(text.toUtf8(), back.get());
     }},
};

struct TLifetimeCase {
    const TClassInfo* Class;
    TState State;
    const TTarget* Target;   // nullptr: nothing goes
};

bool Tracing() { return qEnvironmentVariableIsSet("DOV_WALK_TRACE"); }

// Runs one case; a state that raises while it is set up is a gap.
void RunCase(const TLifetimeCase& Case, QStringList& Gaps, QStringList& Raised)
{
    const QString where = Case.Class->Name + QStringLiteral(", ") + QLatin1String(StateName(Case.State)) +
                          QStringLiteral(", ") + QLatin1String(Case.Target ? Case.Target->Name : "nothing freed");
    if (Tracing())
        std::fprintf(stderr, "%s\n", qPrintable(where));
    TQuietDialogs quiet;
    auto root = CreateUnique<TWalkForm>(nullptr);
    root->SetBounds(0, 0, 640, 480);
    TDataContext data(root.get());
    QString step = QStringLiteral("making the holder");
    TComponent* holder = nullptr;
    try {
        holder = MakeHolder(*Case.Class, root.get(), QStringLiteral("Holder"));
        if (Case.State != TState::Unbound) {
            step = QStringLiteral("binding it");
            Bind(holder, data);
            ShowAndPaint(root.get(), holder);
        }
        TCustomDBGridEh* grid = GridOf(holder);
        if (Case.State == TState::Grouped && grid) {
            step = QStringLiteral("grouping it");
            Group(grid);
            ShowAndPaint(root.get(), holder);
        }
        if (Case.State == TState::Editing) {
            step = QStringLiteral("editing");
            data.Table->Edit();
            data.Table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("правка"));
            if (auto* w = dynamic_cast<TWinControl*>(holder); w && w->CanFocus())
                w->SetFocus();
            if (grid)
                grid->SetEditorMode(true);
            ShowAndPaint(root.get(), holder);
        }
    } catch (const Exception& e) {
        Gaps << where + QStringLiteral(": ") + step + QStringLiteral(" raised ") + e.Message();
        return;
    }
    if (Case.Target) {
        if (Case.State == TState::Painting) {
            // Freed while the holder paints: by a grid's own cell event, or by the table's
            // calculation while the holder reads rows to paint them (after it when it reads none).
            bool freed = false;
            auto free = [&] {
                if (!std::exchange(freed, true))
                    delete Case.Target->Find(root.get());
            };
            TCustomDBGridEh* grid = GridOf(holder);
            if (grid)
                grid->OnGetCellParams = [&](TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) { free(); };
            else
                data.OnCalc = free;
            data.Table->First();
            if (auto* control = dynamic_cast<TControl*>(holder))
                control->Invalidate();
            ShowAndPaint(root.get(), holder);
            data.OnCalc = nullptr;
            if (grid)
                grid->OnGetCellParams = nullptr;
        }
        delete Case.Target->Find(root.get());
    }
    for (const TUse& use : kUses) {
        try {
            use.Run(root.get(), holder);
        } catch (const Exception& e) {
            Raised << where + QStringLiteral(": ") + QLatin1String(use.Name) + QStringLiteral(" raised ") + e.Message();
        }
    }
}

// The walked classes: every registered class made outside a form that binds to a source or a
// table of its own, and the library's data-aware controls no form of the program holds. While
// painting, a grid frees every target from its cell event; any other holder only the source,
// which a calculation of the table may free (not the table nor its fields, whose own step runs
// it).
std::vector<TLifetimeCase> LifetimeCases(QStringList& Walked)
{
    std::vector<const TClassInfo*> classes = TComponentStock::Classes();
    for (const TClassInfo* c : {&TDBEditEh::StaticClassInfo(), &TDBImageEh::StaticClassInfo(),
                                &TDBRichEditEh::StaticClassInfo(), &TDBLookupGridEh::StaticClassInfo()})
        if (std::find(classes.begin(), classes.end(), c) == classes.end())
            classes.push_back(c);
    std::vector<TLifetimeCase> cases;
    for (const TClassInfo* c : classes) {
        // A field is the data's own part: it goes as a target.
        if (c->InheritsFrom(&TField::StaticClassInfo()))
            continue;
        auto root = CreateUnique<TWalkForm>(nullptr);
        TDataContext data(root.get());
        bool binds = false;
        try {
            binds = Bind(MakeHolder(*c, root.get(), QStringLiteral("Holder")), data);
        } catch (...) {
            continue;
        }
        if (!binds)
            continue;
        Walked << c->Name;
        cases.push_back({c, TState::Unbound, nullptr});
        for (TState s : {TState::Bound, TState::Grouped, TState::Editing, TState::Painting}) {
            const bool grid = c->InheritsFrom(&TCustomDBGridEh::StaticClassInfo());
            if (s == TState::Grouped && !grid)
                continue;
            for (const TTarget& t : kTargets)
                if (s != TState::Painting || grid || &t == &kTargets[0])
                    cases.push_back({c, s, &t});
        }
    }
    return cases;
}

}  // namespace

constexpr int kLifetimeParts = 4;

class Lifetimes : public ::testing::TestWithParam<int> {};

TEST_P(Lifetimes, AComponentGoingFromUnderABoundHolderLeavesEveryUseOfItSound)
{
    RegisterEverything();
    QStringList walked, gaps, raised;
    const std::vector<TLifetimeCase> cases = LifetimeCases(walked);
    RecordProperty("walked", walked.join(u'\n').toStdString());
    for (size_t i = GetParam(); i < cases.size(); i += kLifetimeParts)
        RunCase(cases[i], gaps, raised);
    RecordProperty("raised", raised.join(u'\n').toStdString());
    if (Tracing())
        std::fprintf(stderr, "%s\n", qPrintable(raised.join(u'\n')));
    EXPECT_GE(walked.size(), 8);
    EXPECT_TRUE(gaps.isEmpty()) << gaps.size() << " gaps:\n" << gaps.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Parts, Lifetimes, ::testing::Range(0, kLifetimeParts));
