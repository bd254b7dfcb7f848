// What the walks over the registered classes share: every start-up of the library that registers
// classes for streaming, the form the walked components live in, a stock of components that
// properties can refer to, and the visit of every published property of an object and of the
// persistent objects it holds (sub-objects and collection items).
#pragma once

#include "components/dbgrid/DBGridEh.h"
#include "components/editors/CalculatorEh.h"
#include "components/editors/DBCtrlsEh.h"
#include "components/editors/MemoEditFormsEh.h"
#include "components/editors/PictureEditFormsEh.h"
#include "components/editors/RichEditFormsEh.h"
#include "components/foundation/DropDownFormEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "components/gridtools/DBGridEhFindDlgs.h"
#include "components/gridtools/DBGridEhSimpleFilterDlg.h"
#include "components/gridtools/DBGridFilterDropDownFormsEh.h"
#include "components/gridtools/FilterDropDownFormsEh.h"
#include "components/lookup/DBLookupEh.h"
#include "components/lookup/DBLookupGridsEh.h"
#include "components/memtable/DataDriverEh.h"
#include "components/memtable/MemTableDataEh.h"
#include "components/memtable/MemTableEh.h"
#include "components/output/DBGridEhImpExp.h"
#include "components/output/PrnDbgeh.h"
#include "components/output/PrnDgDlg.h"
#include "components/output/PrvFrmEh.h"
#include "platform/ado/ADODB.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Persistent.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/dbctrls/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/winapi/CommDlg.h"
#include "support/AppEnvironment.h"
#include "support/WidgetInput.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QWidget>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The root every walked component is made in, written from and read back into.
class TWalkForm : public TForm {
    DOV_PERSISTENT(TWalkForm, TForm)
public:
    explicit TWalkForm(TComponent* AOwner) : TForm(AOwner) {}
};

namespace published {

inline void Pump()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Shows the root and grabs its picture: the holder paints.
inline void ShowAndPaint(TWalkForm* Root, TComponent* Holder)
{
    if (!Root->Visible())
        Root->Show();
    if (auto* w = dynamic_cast<TWinControl*>(Holder); w && w->Parent())
        w->Handle();
    Pump();
    Root->Widget()->grab();
}

// The keys a user tries on a control: moves, a character and Escape.
inline void SendKeys(TComponent* Holder)
{
    auto* w = dynamic_cast<TWinControl*>(Holder);
    if (!w || !w->HandleAllocated() || !w->Parent())
        return;
    QWidget* widget = w->Widget();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_End, Qt::Key_Home, Qt::Key_Space, Qt::Key_Escape})
        testsupport::PressKey(widget, key);
    testsupport::Type(widget, QStringLiteral("a"));
    testsupport::PressKey(widget, Qt::Key_Escape);
    Pump();
}

// While it lives, every dialog and box asked for is answered with Cancel, and errors reported
// where they may not propagate are taken down: they are the user's to see, not the walk's.
class TQuietDialogs {
public:
    TQuietDialogs()
    {
        FDialogs = SetDialogHook([](TDialogCall&) -> std::optional<int> { return int(mrCancel); });
        FHandle = std::exchange(ApplicationHandleException, TNotifyEvent([](TObject*) {}));
    }
    ~TQuietDialogs()
    {
        SetDialogHook(FDialogs);
        ApplicationHandleException = FHandle;
    }
    TQuietDialogs(const TQuietDialogs&) = delete;
    TQuietDialogs& operator=(const TQuietDialogs&) = delete;

private:
    TDialogHook FDialogs;
    TNotifyEvent FHandle;
};

// Every start-up of the library that registers classes, and the classes the program's forms
// register beyond the library's (their form texts name them; RegisteredClassesTest checks the
// list against those texts).
inline void RegisterEverything()
{
    static const bool done = [] {
        ToolCtrlsUnitStartUp();
        RegisterToolCtrlsClasses();
        RegisterDropDownFormClasses();
        RegisterMemTableDataClasses();
        RegisterCalculatorClasses();
        MemoEditFormsUnitStartUp();
        PictureEditFormsUnitStartUp();
        RegisterRichEditFormsEh();
        DBAxisGridsEhUnitStartUp();
        DBGridEhUnitStartUp();
        DBLookupGridsEhUnitStartUp();
        FilterDropDownFormsUnitStartUp();
        DBGridFilterDropDownFormsUnitStartUp();
        DBGridEhSimpleFilterDlgUnitStartUp();
        DBGridEhFindDlgsUnitStartUp();
        DBGridEhImpExpUnitStartUp();
        // The preview and the print set-up register theirs when the first one is made.
        delete Create<TPreviewFormEh>(nullptr);
        delete Create<TfPrnDBGridEhSetupDialog>(nullptr);
        RegisterClasses<TPanel, TLabel, TDateTimePicker, TDBLookupComboboxEh, TButton, TProgressBar, TCheckBox,
                        TPageControl, TTabSheet, TDBGridEh, TGroupBox, TRadioGroup, TStatusBar, TOpenDialog,
                        TSaveDialog, TPopupMenu, TMainMenu, TMenuItem, TRowDetailPanelControlEh, TPrintDBGridEh,
                        TToolBar, TToolButton, TEdit, TBitBtn, TDBNavigator, TADOConnection, TADOQuery, TDataSource,
                        TDataSetDriverEh, TMemTableEh, TImageList>();
        // Grids refer to a style, edit buttons to an action, which the library does not register;
        // a form holding one reads it.
        RegisterClasses<TWalkForm, TDBGridEhStyle, TAction>();
        return true;
    }();
    (void)done;
}

// The program's own roots, made from their resources by the program; the walk does not make them.
inline bool IsProgramRoot(const TClassInfo& C)
{
    static const QStringList roots{"TCompDM", "TfrmComparer", "TfrmSearch", "TfrmFilterSettings",
                                   "TfrmZeroExcludeSettings", "TfrmAddUpdZeroExclude", "TfrmAddUpdDararedSigner"};
    return roots.contains(C.Name, Qt::CaseInsensitive);
}

// The path of a property from the walked component: "LookupParams.LookupDataSet",
// "Columns[0].Title.Caption".
struct TPropAt {
    TPersistent* Object;
    const TPropInfo* Prop;
    QString Path;
};

// Every published property of Object and, depth first, of the sub-objects and collection items
// it holds; Visit sees a sub-object's or collection's property before what it holds.
inline void ForEachProperty(TPersistent* Object, const QString& Path, const std::function<void(const TPropAt&)>& Visit,
                            int Depth = 0)
{
    if (!Object || Depth > 8)
        return;
    for (const TPropInfo* p : Object->ClassInfo().Properties()) {
        const QString path = Path.isEmpty() ? p->Name : Path + u'.' + p->Name;
        Visit({Object, p, path});
        if (p->Kind == pkClass) {
            ForEachProperty(p->GetObj(Object), path, Visit, Depth + 1);
        } else if (p->Kind == pkCollection) {
            auto* coll = dynamic_cast<TCollection*>(p->GetObj(Object));
            for (int i = 0; coll && i < coll->Count(); ++i)
                ForEachProperty(coll->Items(i), path + QStringLiteral("[%1]").arg(i), Visit, Depth + 1);
        }
    }
}

// The object a path segment leads to from Object: "Title", or "Columns[0]" for an item.
inline TPersistent* StepInto(TPersistent* Object, const QString& Segment)
{
    static const QRegularExpression item(QStringLiteral("^(.*)\\[(\\d+)\\]$"));
    QString name = Segment;
    int index = -1;
    if (const auto m = item.match(Segment); m.hasMatch()) {
        name = m.captured(1);
        index = m.captured(2).toInt();
    }
    const TPropInfo* p = Object->ClassInfo().FindProperty(name);
    if (!p || (p->Kind != pkClass && p->Kind != pkCollection))
        return nullptr;
    TPersistent* o = p->GetObj(Object);
    if (o && index >= 0) {
        auto* coll = dynamic_cast<TCollection*>(o);
        o = coll && index < coll->Count() ? coll->Items(index) : nullptr;
    }
    return o;
}

// The object at Path below Object ("" for Object itself, "Columns[0].Title"), or nullptr.
inline TPersistent* ObjectAt(TPersistent* Object, const QString& Path)
{
    if (Path.isEmpty())
        return Object;
    for (const QString& segment : Path.split(u'.')) {
        if (!Object)
            return nullptr;
        Object = StepInto(Object, segment);
    }
    return Object;
}

// The property at Path of Object (as ForEachProperty names it), or {nullptr, nullptr}.
inline TPropAt FindPropertyAt(TPersistent* Object, const QString& Path)
{
    const qsizetype dot = Path.lastIndexOf(u'.');
    TPersistent* holder = ObjectAt(Object, dot < 0 ? QString() : Path.left(dot));
    const TPropInfo* p = holder ? holder->ClassInfo().FindProperty(Path.mid(dot + 1)) : nullptr;
    return p ? TPropAt{holder, p, Path} : TPropAt{nullptr, nullptr, Path};
}

// Whether a row of a walk's table of exceptions names the setting: Prop may name the end of a
// path, "EmptyDataInfo.Font.Color" (collection indices left out), of a property of Class (or a
// descendant); a row covers what the property holds too.
inline bool NamesSetting(const char* Class, const char* Prop, const TPropAt& At)
{
    static const QRegularExpression index(QStringLiteral("\\[\\d+\\]"));
    const QString path = QString(At.Path).remove(index), end = QLatin1String(Prop);
    const bool at = path == end || path.endsWith(u'.' + end);
    const bool below = path.startsWith(end + u'.') || path.contains(u'.' + end + u'.');
    return (at && At.Object->ClassInfo().InheritsFrom(QLatin1String(Class))) || below;
}

// Gives every collection below Object one item, so that the items' properties are walked too.
inline void FillCollections(TPersistent* Object)
{
    ForEachProperty(Object, QString(), [](const TPropAt& at) {
        // A drop-down's columns have drop-downs of their own: two levels show every kind.
        if (at.Prop->Kind != pkCollection || at.Path.count(u'[') >= 2)
            return;
        if (auto* coll = dynamic_cast<TCollection*>(at.Prop->GetObj(at.Object)); coll && coll->Count() == 0)
            coll->Add();
    });
}

// The component classes a reference can be set to, made in the root on demand: every registered
// component class that can be made, and those the library's components refer to without
// registering them.
class TComponentStock {
public:
    explicit TComponentStock(TComponent* Root) : FRoot(Root) {}

    static const std::vector<const TClassInfo*>& Classes()
    {
        static const std::vector<const TClassInfo*> classes = [] {
            std::vector<const TClassInfo*> all;
            for (const TClassInfo* c : RegisteredClasses())
                if (c->CreateComponent && !IsProgramRoot(*c) && !c->InheritsFrom(&TCustomForm::StaticClassInfo()))
                    all.push_back(c);
            // The action first, whether or not a walk registered it already.
            const TClassInfo* action = &TAction::StaticClassInfo();
            std::erase(all, action);
            all.insert(all.begin(), action);
            return all;
        }();
        return classes;
    }

    // A new component that the property accepts (not Except), made in the root; nullptr when no
    // class of the stock fits. Plain classes first: a dataset before a grid's memtable.
    TComponent* MakeFor(const TPropInfo* P, const TComponent* Except = nullptr, const QString& Name = QString())
    {
        for (const TClassInfo* c : Preferred()) {
            if (!FitsClass(P, c))
                continue;
            TComponent* made = c->CreateComponent(FRoot);
            if (!P->AcceptsObj(made) || made == Except) {
                delete made;
                continue;
            }
            made->SetName(Name.isEmpty() ? QStringLiteral("Ref%1").arg(++FCount) : Name);
            return made;
        }
        return nullptr;
    }

private:
    TComponent* FRoot;
    int FCount = 0;

    // The stock, the classes most of the library's references name first.
    static const std::vector<const TClassInfo*>& Preferred()
    {
        static const std::vector<const TClassInfo*> ordered = [] {
            std::vector<const TClassInfo*> first{&TMemTableEh::StaticClassInfo(),  &TDataSource::StaticClassInfo(),
                                                 &TImageList::StaticClassInfo(),   &TPopupMenu::StaticClassInfo(),
                                                 &TDBGridEhStyle::StaticClassInfo(), &TADOConnection::StaticClassInfo()};
            for (const TClassInfo* c : Classes())
                if (std::find(first.begin(), first.end(), c) == first.end())
                    first.push_back(c);
            return first;
        }();
        return ordered;
    }

    // Whether an instance of C could be accepted, asked of a made one only when it might.
    static bool FitsClass(const TPropInfo* P, const TClassInfo* C)
    {
        static std::map<std::pair<const TPropInfo*, const TClassInfo*>, bool> known;
        auto key = std::make_pair(P, C);
        if (auto it = known.find(key); it != known.end())
            return it->second;
        bool fits = false;
        try {
            TComponent* probe = C->CreateComponent(nullptr);
            fits = P->AcceptsObj(probe);
            delete probe;
        } catch (...) {
            // made only inside an owner of its own kind
        }
        known[key] = fits;
        return fits;
    }
};

// What a property holds, as text comparable between two roots: a reference by its name.
inline QString HeldText(const TPropAt& At)
{
    TPersistent* o = At.Object;
    const TPropInfo* p = At.Prop;
    switch (p->Kind) {
    case pkInteger: case pkInt64: case pkBoolean:
        return QString::number(p->GetOrd(o));
    case pkEnum: {
        const int64_t v = p->GetOrd(o);
        const QString name = p->Enum->NameOf(v);
        return name.isEmpty() ? QString::number(v) : name;
    }
    case pkSet: {
        const uint64_t bits = uint64_t(p->GetOrd(o));
        QStringList members;
        for (int i = 0; i < 64; ++i)
            if (bits & (uint64_t(1) << i))
                members << p->Enum->NameOf(i);
        return u'[' + members.join(u',') + u']';
    }
    case pkFloat: case pkDate:
        return QString::number(p->GetFloat(o), 'g', 17);
    case pkCurrency:
        return QString::number(p->GetCurr(o).Value) + QStringLiteral(" (x10000)");
    case pkString:
        return u'\'' + p->GetStr(o) + u'\'';
    case pkComponent: {
        auto* c = dynamic_cast<TComponent*>(p->GetObj(o));
        return c ? (c->Name().isEmpty() ? QStringLiteral("(unnamed %1)").arg(c->ClassInfo().Name) : c->Name())
                 : QStringLiteral("nil");
    }
    case pkCollection: {
        auto* c = dynamic_cast<TCollection*>(p->GetObj(o));
        return c ? QStringLiteral("%1 items").arg(c->Count()) : QStringLiteral("nil");
    }
    case pkVariant: {
        // The form keeps a text, not which of the text tags it had.
        const Variant v = p->GetVar(o);
        const TVarType type = v.StringRef() ? varUString : v.VarType();
        return QStringLiteral("%1:%2").arg(type).arg(VarToStr(v));
    }
    case pkClass:
        return p->GetObj(o) ? QStringLiteral("(object)") : QStringLiteral("nil");
    case pkEvent:
        return QString();
    }
    return QString();
}

inline QString ValueText(const TPropAt& At)
{
    try {
        return HeldText(At);
    } catch (const Exception& e) {
        return QStringLiteral("(reading it raised %1)").arg(e.Message());
    }
}

// Gives the property a value other than its own, and other than Avoid when that is given (the
// text of the value another object holds there); what the setter refuses is left as it is, and
// a property that takes no value but Avoid's gets its own back.
inline void Change(const TPropAt& At, TComponentStock& Stock, TComponent* Holder, const QString* Avoid = nullptr)
{
    TPersistent* o = At.Object;
    const TPropInfo* p = At.Prop;
    if (!p->Writable() || p->Kind == pkClass || p->Kind == pkCollection || p->Kind == pkEvent)
        return;
    const QString before = ValueText(At);
    auto taken = [&] {
        const QString now = ValueText(At);
        return now != before && (!Avoid || now != *Avoid);
    };
    // Tries the candidates in turn until one is kept; Restore puts the own value back.
    auto tryEach = [&](const auto& Candidates, const auto& Set, const std::function<void()>& Restore = {}) {
        for (const auto& c : Candidates) {
            try {
                Set(c);
            } catch (const Exception&) {
                continue;
            }
            if (taken())
                return;
        }
        if (Avoid && Restore && ValueText(At) != before) {
            try {
                Restore();
            } catch (const Exception&) {
            }
        }
    };
    switch (p->Kind) {
    case pkInteger: case pkInt64: {
        const int64_t v = p->GetOrd(o);
        // Another object's value may be one of the first: more to try then.
        std::vector<int64_t> candidates{v + 1, v - 1, v + 8};
        if (Avoid)
            candidates.insert(candidates.end(), {v + 2, v - 2});
        tryEach(candidates, [&](int64_t c) { p->SetOrd(o, c); },
                [&] { p->SetOrd(o, v); });
        break;
    }
    case pkBoolean: {
        const int64_t v = p->GetOrd(o);
        tryEach(std::vector<int64_t>{v ? 0 : 1}, [&](int64_t c) { p->SetOrd(o, c); }, [&] { p->SetOrd(o, v); });
        break;
    }
    case pkEnum: {
        const int64_t v = p->GetOrd(o), n = p->Enum->Names.size();
        std::vector<int64_t> others;
        for (int64_t i = 1; i < n; ++i)
            others.push_back((v + i) % n);
        tryEach(others, [&](int64_t c) { p->SetOrd(o, c); }, [&] { p->SetOrd(o, v); });
        break;
    }
    case pkSet: {
        const int64_t v = p->GetOrd(o);
        std::vector<int64_t> others;
        for (int i = 0; i < p->Enum->Names.size(); ++i)
            others.push_back(v ^ (int64_t(1) << i));
        tryEach(others, [&](int64_t c) { p->SetOrd(o, c); }, [&] { p->SetOrd(o, v); });
        break;
    }
    case pkFloat: case pkDate: {
        const double v = p->GetFloat(o);
        std::vector<double> candidates{v + 1.25, v - 1.25, v + 0.25, v - 0.25};
        if (Avoid)
            candidates.push_back(v + 2.5);
        tryEach(candidates, [&](double c) { p->SetFloat(o, c); },
                [&] { p->SetFloat(o, v); });
        break;
    }
    case pkCurrency: {
        const int64_t v = p->GetCurr(o).Value;
        std::vector<int64_t> candidates{v + 12345, v - 12345};
        if (Avoid)
            candidates.push_back(v + 54321);
        tryEach(candidates, [&](int64_t c) { p->SetCurr(o, Currency::FromRaw(c)); },
                [&] { p->SetCurr(o, Currency::FromRaw(v)); });
        break;
    }
    case pkString: {
        const QString v = p->GetStr(o);
        QStringList candidates{QStringLiteral("Проверка"), QStringLiteral("Сумма, руб.")};
        if (Avoid)
            candidates << QStringLiteral("Итого");
        tryEach(candidates,
                [&](const QString& c) { p->SetStr(o, c); }, [&] { p->SetStr(o, v); });
        break;
    }
    case pkComponent:
        tryEach(std::vector<int>{0}, [&](int) {
            if (TComponent* c = Stock.MakeFor(p, Holder)) {
                // A control the form writes is one placed on it.
                if (auto* control = dynamic_cast<TControl*>(c); control && !control->Parent())
                    control->SetParent(dynamic_cast<TWinControl*>(Holder->Owner()));
                p->SetObj(o, c);
            }
        });
        break;
    case pkVariant: {
        const Variant v = p->GetVar(o);
        std::vector<Variant> candidates{Variant(QStringLiteral("Значение")), Variant(7)};
        if (Avoid)
            candidates.emplace_back(QStringLiteral("Иное"));
        tryEach(candidates,
                [&](const Variant& c) { p->SetVar(o, c); }, [&] { p->SetVar(o, v); });
        break;
    }
    case pkClass: case pkCollection: case pkEvent:
        break;
    }
}

// A grid's default columns are made anew at every layout and not written or copied: the walks
// set stored ones.
inline void StoreDefaultBars(TComponent* Holder)
{
    ForEachProperty(Holder, QString(), [](const TPropAt& at) {
        if (at.Prop->Kind != pkCollection)
            return;
        if (auto* bars = dynamic_cast<TGridAxisBarsEh*>(at.Prop->GetObj(at.Object)))
            for (int i = 0; i < bars->Count(); ++i)
                bars->Items(i)->SetStored(true);
    });
}

// Changes every setting below Holder, in walk order; with Other, each to a value other than the
// one Other holds at the same place. Step names the setting being changed.
inline void ChangeEverySetting(TComponent* Holder, TComponentStock& Stock, QString& Step, TComponent* Other = nullptr)
{
    QStringList paths;
    ForEachProperty(Holder, QString(), [&](const TPropAt& at) { paths << at.Path; });
    for (const QString& path : paths) {
        const TPropAt at = FindPropertyAt(Holder, path);
        Step = QStringLiteral("setting ") + path;
        if (!at.Prop)
            continue;
        if (!Other) {
            Change(at, Stock, Holder);
            continue;
        }
        const TPropAt there = FindPropertyAt(Other, path);
        const QString avoid = there.Prop ? ValueText(there) : QString();
        Change(at, Stock, Holder, there.Prop ? &avoid : nullptr);
    }
}

// The walked component made in Root: a control is placed on it.
inline TComponent* MakeHolder(const TClassInfo& C, TWinControl* Root, const QString& Name)
{
    TComponent* holder = C.CreateComponent(Root);
    holder->SetName(Name);
    if (auto* control = dynamic_cast<TControl*>(holder)) {
        control->SetBounds(8, 8, 320, 200);
        control->SetParent(Root);
    }
    return holder;
}

}  // namespace published
