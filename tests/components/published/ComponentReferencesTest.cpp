// Every published reference to another component, of every class registered for streaming and of
// the persistent objects it holds (sub-objects, collection items): the component it refers to is
// freed before the holder has a window and after it is shown; the reference is let go, and the
// holder then paints, takes keys, is assigned to another one and is written to a form without
// reaching the freed component (the suite runs under the address sanitizer in the check build).
// The same for the components a holder refers to from the start, and for the process-wide styles
// every grid takes when it is made: each is freed under every walked class.
#include "RegisteredClasses.h"

#include "components/dbgrid/DBGridEh_Style.h"
#include "components/foundation/GridsEh.h"

using namespace published;

DOV_PUBLISHED(TWalkForm) {}

namespace {

enum class TWhen { BeforeShown, AfterShown };

// Assigns every persistent object Holder holds to the same one of Other, and Holder to Other;
// what a class cannot take from another is not the point here.
void AssignAll(TComponent* Holder, TComponent* Other)
{
    ForEachProperty(Holder, QString(), [&](const TPropAt& at) {
        if (at.Prop->Kind != pkClass && at.Prop->Kind != pkCollection)
            return;
        TPropAt same = FindPropertyAt(Other, at.Path);
        TPersistent* from = at.Prop->GetObj(at.Object);
        TPersistent* to = same.Prop ? same.Prop->GetObj(same.Object) : nullptr;
        if (!from || !to)
            return;
        try {
            to->Assign(from);
        } catch (const Exception&) {
        }
    });
    try {
        Other->Assign(Holder);
    } catch (const Exception&) {
    }
}

// The process-wide components a holder may use without a property naming them. The data grids'
// style is made again when next asked for; the base grids' draw style is put back by the walk.
struct TProcessDefault {
    const char* Name;
    TComponent* (*Get)();
    void (*PutBack)();
};
const TProcessDefault kProcessDefaults[] = {
    {"the data grids' default style", [] { return static_cast<TComponent*>(DBGridEhDefaultStyle()); }, [] {}},
    {"the grids' default draw style", [] { return static_cast<TComponent*>(GetDefaultGridDrawStyle()); },
     [] {
         if (!GetDefaultGridDrawStyle())
             SetDefaultGridDrawStyle(Create<TGridDrawStyleEh>(nullptr));
     }},
};

struct TReferenceCase {
    const TClassInfo* Class;
    QString Path;
    bool Initial;                                // the reference the holder has from the start
    const TProcessDefault* Default = nullptr;    // or a process-wide component, freed
};

void RunCaseSteps(const TReferenceCase& Case, TWhen When, QStringList& Gaps, QString& Step);

// One case: set (or take) the reference, free the component, use the holder. Gaps are added;
// an error a step raises is one too.
void RunCase(const TReferenceCase& Case, TWhen When, QStringList& Gaps)
{
    QString step = QStringLiteral("making the holder");
    try {
        RunCaseSteps(Case, When, Gaps, step);
    } catch (const Exception& e) {
        Gaps << Case.Class->Name + u'.' + Case.Path + QStringLiteral(": ") + step + QStringLiteral(" raised ") +
                e.Message();
    }
    if (Case.Default)
        Case.Default->PutBack();
}

// Paints, takes keys, is assigned to another of its class and written to a form.
void UseHolder(TWalkForm* Root, TComponent* Holder, const TClassInfo& Class, const QString& Where, QStringList& Gaps,
               QString& Step)
{
    Step = QStringLiteral("painting");
    ShowAndPaint(Root, Holder);
    Step = QStringLiteral("keys");
    SendKeys(Holder);
    Step = QStringLiteral("assigning");
    TComponent* other = MakeHolder(Class, Root, QStringLiteral("Other"));
    FillCollections(other);
    AssignAll(Holder, other);
    Step = QStringLiteral("painting after the assignment");
    ShowAndPaint(Root, Holder);
    try {
        ComponentToText(Root);
    } catch (const Exception& e) {
        Gaps << Where + QStringLiteral(": writing the form raised ") + e.Message();
    }
}

void RunCaseSteps(const TReferenceCase& Case, TWhen When, QStringList& Gaps, QString& Step)
{
    const QString where = Case.Class->Name + u'.' + Case.Path +
        (When == TWhen::BeforeShown ? QStringLiteral(" (freed before shown)") : QStringLiteral(" (freed when shown)"));
    auto root = CreateUnique<TWalkForm>(nullptr);
    root->SetBounds(0, 0, 640, 480);
    TComponentStock stock(root.get());
    TComponent* holder = MakeHolder(*Case.Class, root.get(), QStringLiteral("Holder"));
    FillCollections(holder);
    if (Case.Default) {
        Step = QStringLiteral("showing it");
        if (When == TWhen::AfterShown)
            ShowAndPaint(root.get(), holder);
        Step = QStringLiteral("freeing the component");
        delete Case.Default->Get();
        UseHolder(root.get(), holder, *Case.Class, where, Gaps, Step);
        return;
    }
    TPropAt at = FindPropertyAt(holder, Case.Path);
    if (!at.Prop) {
        Gaps << where + QStringLiteral(": the property is not there");
        return;
    }
    TComponent* referred = nullptr;
    if (Case.Initial) {
        referred = dynamic_cast<TComponent*>(at.Prop->GetObj(at.Object));
    } else {
        referred = stock.MakeFor(at.Prop, holder, QStringLiteral("Referred"));
        if (!referred) {
            Gaps << where + QStringLiteral(": no component of the library fits");
            return;
        }
        Step = QStringLiteral("setting it");
        try {
            at.Prop->SetObj(at.Object, referred);
        } catch (const Exception&) {
            return;   // the holder takes no such component (an edit button's action, for one)
        }
        if (at.Prop->GetObj(at.Object) != referred)
            return;   // the holder takes no such component here (the reference was refused)
    }
    if (!referred)
        return;
    Step = QStringLiteral("showing it");
    if (When == TWhen::AfterShown)
        ShowAndPaint(root.get(), holder);
    Step = QStringLiteral("freeing the component");
    delete referred;
    TPersistent* now = at.Prop->GetObj(at.Object);
    if (now == referred) {
        Gaps << where + QStringLiteral(": still refers to the freed component");
        return;   // what follows would only crash
    }
    UseHolder(root.get(), holder, *Case.Class, where, Gaps, Step);
}

// Every reference of every walked class, with whether the holder has one from the start.
std::vector<TReferenceCase> ReferenceCases(QStringList& Walked)
{
    std::vector<TReferenceCase> cases;
    for (const TClassInfo* c : RegisteredClasses()) {
        if (IsProgramRoot(*c) || !c->CreateComponent || c->InheritsFrom(&TCustomForm::StaticClassInfo()))
            continue;
        auto root = CreateUnique<TWalkForm>(nullptr);
        TComponent* holder = nullptr;
        try {
            holder = MakeHolder(*c, root.get(), QStringLiteral("Holder"));
        } catch (...) {
            continue;   // made only inside an owner of its own kind, which walks it
        }
        FillCollections(holder);
        ForEachProperty(holder, QString(), [&](const TPropAt& at) {
            if (at.Prop->Kind != pkComponent)
                return;
            auto* initial = dynamic_cast<TComponent*>(at.Prop->GetObj(at.Object));
            // What the holder owns goes with it; anything else it refers to may go first.
            const bool foreign = initial && initial != holder && initial->Owner() != holder &&
                initial->Owner() != root.get();
            if (at.Prop->SetObj)
                cases.push_back({c, at.Path, false});
            if (foreign)
                cases.push_back({c, at.Path, true});
            Walked << c->Name + u'.' + at.Path + (foreign ? QStringLiteral(" (and its initial one)") : QString());
        });
        for (const TProcessDefault& d : kProcessDefaults) {
            const QString path = u'(' + QLatin1String(d.Name) + u')';
            cases.push_back({c, path, false, &d});
            Walked << c->Name + u'.' + path;
        }
    }
    return cases;
}

}  // namespace

// The walk shows and paints a window for each case, so it comes in parts that run apart.
constexpr int kReferenceParts = 4;

class ComponentReferences : public ::testing::TestWithParam<int> {};

TEST_P(ComponentReferences, AFreedComponentIsLetGoByEveryReferenceToIt)
{
    RegisterEverything();
    QStringList walked, gaps;
    const std::vector<TReferenceCase> cases = ReferenceCases(walked);
    RecordProperty("walked", walked.join(u'\n').toStdString());
    for (size_t i = GetParam(); i < cases.size(); i += kReferenceParts)
        for (TWhen when : {TWhen::BeforeShown, TWhen::AfterShown})
            RunCase(cases[i], when, gaps);
    EXPECT_GT(walked.size(), 40);
    EXPECT_TRUE(gaps.isEmpty()) << gaps.size() << " gaps:\n" << gaps.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Parts, ComponentReferences, ::testing::Range(0, kReferenceParts));

// A change of either process-wide style lays the grids that use it out anew, and the layout frees
// the drop-down lists of the columns it makes again: the change reaches only the grids left.
TEST(ProcessStyles, AChangeOfEitherStyleReachesOnlyTheGridsLeft)
{
    RegisterEverything();
    const struct {
        const char* name;
        void (*change)();
    } changes[] = {
        {"the grids' draw style",
         [] { GetDefaultGridDrawStyle()->SetDrawFocusFrame(!GetDefaultGridDrawStyle()->DrawFocusFrame()); }},
        {"the data grids' style",
         [] {
             TDBGridEhStyle* style = DBGridEhDefaultStyle();
             style->SetSelectionColor(style->SelectionColor() == clRed ? clBlue : clRed);
         }},
    };
    for (const auto& change : changes)
        for (const TClassInfo* c : {&TDBLookupComboboxEh::StaticClassInfo(), &TDBGridEh::StaticClassInfo()}) {
            SCOPED_TRACE(c->Name.toStdString() + ", " + change.name);
            auto root = CreateUnique<TWalkForm>(nullptr);
            root->SetBounds(0, 0, 640, 480);
            TComponent* holder = MakeHolder(*c, root.get(), QStringLiteral("Holder"));
            FillCollections(holder);
            change.change();
            ShowAndPaint(root.get(), holder);
            SendKeys(holder);
        }
}
