// Every copy of every class registered for streaming, and of the persistent objects it holds
// (sub-objects, collections, collection items), holds what its source holds. Each setting of a
// walked component is given a value other than its own; then each object is copied by Assign
// into a fresh component's object at the same place, into one whose every setting differs from
// the source's, and onto itself, and a grid's columns also through their stored form. The fields
// of the record store are copied through their structure's routes: GetCopy, a restructure that
// changes nothing, the store's stream in both forms, table files in both forms and
// LoadFromMemTableEh. After each copy every setting is compared with the source's.
#include "RegisteredClasses.h"

#include <QSet>
#include <QTemporaryDir>

using namespace published;

namespace {

enum TCopyRoute { crFresh, crDiffering, crItself, crStoredColumns };

const char* RouteName(TCopyRoute Route)
{
    switch (Route) {
    case crFresh: return "into a fresh one";
    case crDiffering: return "into one whose settings differ";
    case crItself: return "onto itself";
    case crStoredColumns: return "through the columns' stored form";
    }
    return "";
}

// Settings a copy rightly does not take, and why. A row names the class that declares the
// property (or a descendant) and the property, as the settings walk's table does; When, if
// given, limits the row to the state it tells.
struct TNotCopied {
    const char* Class;
    const char* Prop;
    const char* Reason;
    bool (*When)(const TPropAt&) = nullptr;   // only then; always when not given
};

// Whether the object holding the setting has the Boolean property Name on.
bool Holds(const TPropAt& At, const char* Name)
{
    const TPropInfo* p = At.Object->ClassInfo().FindProperty(QLatin1String(Name));
    return p && p->Kind == pkBoolean && p->GetOrd(At.Object);
}
bool FollowsParentColor(const TPropAt& At) { return Holds(At, "ParentColor"); }
bool FollowsItsEdit(const TPropAt& At) { return !Holds(At, "AlignmentIsStored"); }

const TNotCopied kNotCopied[] = {
    {"TMTDataStructEh", "Tag", "the structure's own mark: a structure copied takes the other's fields"},
    {"TDBDateTimeEditEh", "Value", "a bound edit's value is its field's"},
    {"TDBNumberEditEh", "Value", "a bound edit's value is its field's"},
    {"TRowDetailPanelEh", "ActiveControl", "a control on the grid's own panel"},
    {"TControlEmptyDataInfoEh", "Alignment", "until it is set on the text it is its own edit's", FollowsItsEdit},
    {"TControlLabelEh", "Left", "an edit's label stands where its own edit places it"},
    {"TControlLabelEh", "Top", "an edit's label stands where its own edit places it"},
    {"TControlLabelEh", "Width", "an edit's label is as wide as its caption"},
    {"TControlLabelEh", "Height", "an edit's label is as high as its caption"},
    {"TControlLabelEh", "Align", "an edit's label stands where its own edit places it"},
    {"TControlLabelEh", "Anchors", "an edit's label stands where its own edit places it"},
    {"TRowDetailPanelEh", "Color", "while ParentColor it is its own grid's colour", FollowsParentColor},
    {"TGridDataGroupsEh", "Color", "while ParentColor it is its own grid's colour", FollowsParentColor},
    {"TGridDataGroupLevelEh", "Color", "while ParentColor it is its own grouping's colour", FollowsParentColor},
};

// Classes whose Assign copies something other than their settings, and what.
const TNotCopied kOtherAssign[] = {
    {"TField", "", "a field's Assign puts the other field's value into the current record"},
};

bool AssignsOtherThanSettings(const TClassInfo& C)
{
    return std::any_of(std::begin(kOtherAssign), std::end(kOtherAssign),
                       [&](const TNotCopied& n) { return C.InheritsFrom(QLatin1String(n.Class)); });
}

bool IsNotCopied(const TPropAt& At)
{
    return std::any_of(std::begin(kNotCopied), std::end(kNotCopied),
                       [&](const TNotCopied& n) { return NamesSetting(n.Class, n.Prop, At) && (!n.When || n.When(At)); });
}

using TValues = std::map<QString, QString>;

// Every setting at and below Object (found at Path) with what it holds.
TValues ValuesBelow(TPersistent* Object, const QString& Path)
{
    TValues values;
    ForEachProperty(Object, Path, [&](const TPropAt& at) {
        if (at.Prop->Kind != pkEvent && !IsNotCopied(at))
            values.emplace(at.Path, ValueText(at));
    });
    return values;
}

// The differences of a copy from its source, one line each.
void Compare(const TValues& Source, const TValues& Copy, const QString& Where, QStringList& Gaps)
{
    for (const auto& [path, value] : Source) {
        auto it = Copy.find(path);
        const QString copied = it == Copy.end() ? QStringLiteral("(no such setting)") : it->second;
        if (copied != value)
            Gaps << Where + QStringLiteral(": ") + path + QStringLiteral(" is ") + value + QStringLiteral(", the copy's ") +
                    copied;
    }
}

// The persistent objects below Holder: "" for the holder, then by path in walk order its
// sub-objects, collections and their items ("Columns", "Columns[0]", "Columns[0].Title"). They
// are looked up anew by path each time: a copy may make a holder's objects again.
QStringList ObjectPaths(TComponent* Holder)
{
    QStringList paths{QString()};
    ForEachProperty(Holder, QString(), [&](const TPropAt& at) {
        if (at.Prop->Kind != pkClass && at.Prop->Kind != pkCollection)
            return;
        TPersistent* o = at.Prop->GetObj(at.Object);
        if (!o)
            return;
        paths << at.Path;
        if (auto* coll = dynamic_cast<TCollection*>(o))
            for (int i = 0; i < coll->Count(); ++i)
                paths << at.Path + QStringLiteral("[%1]").arg(i);
    });
    return paths;
}

// Whether the exception says the object takes no copy from its kind at all (no Assign of its own).
bool TakesNoCopy(const Exception& E, TPersistent* To)
{
    return dynamic_cast<const EConvertError*>(&E) &&
           E.Message() == QStringLiteral("Cannot assign a %1 to a %1").arg(To->ClassName());
}

// One walked class: its holder with every setting changed, copied object by object by each route.
class TClassCopies {
public:
    TClassCopies(const TClassInfo& C, QStringList& Gaps, QStringList& Walked, QStringList& NoAssign)
        : FClass(C), FGaps(Gaps), FWalked(Walked), FNoAssign(NoAssign)
    {
    }

    void Run()
    {
        try {
            Steps();
        } catch (const Exception& e) {
            FGaps << FClass.Name + QStringLiteral(": ") + FStep + QStringLiteral(" raised ") + e.Message();
        }
    }

private:
    const TClassInfo& FClass;
    QStringList& FGaps;
    QStringList& FWalked;
    QStringList& FNoAssign;
    QString FStep = QStringLiteral("making the holder");
    std::unique_ptr<TWalkForm> FRoot;
    TComponent* FHolder = nullptr;
    QStringList FPaths;

    // Whether Object is the first of its class in Seen (and notes it).
    static bool Once(QSet<QString>& Seen, TPersistent* Object)
    {
        const QString name = Object->ClassName();
        if (Seen.contains(name))
            return false;
        Seen.insert(name);
        return true;
    }

    QString Where(TCopyRoute Route, const QString& Path) const
    {
        return QStringLiteral("%1%2 %3").arg(FClass.Name, Path.isEmpty() ? QString() : u'.' + Path,
                                             QLatin1String(RouteName(Route)));
    }

    // Made as the settings walk makes it, or nullptr when the class is made only inside an owner
    // of its own kind (which walks it).
    TComponent* MakeOne(const QString& Name)
    {
        TComponent* made = nullptr;
        try {
            // A field of the record store lives in a structure, which keeps its names apart.
            if (FClass.InheritsFrom(&TMTDataFieldEh::StaticClassInfo())) {
                auto* structure = Create<TMTDataStructEh>(FRoot.get());
                structure->SetName(Name + QStringLiteral("Struct"));
                made = structure->CreateField(&FClass);
            } else {
                made = MakeHolder(FClass, FRoot.get(), Name);
            }
        } catch (...) {
            return nullptr;
        }
        StoreDefaultBars(made);
        FillCollections(made);
        return made;
    }

    void Steps()
    {
        FRoot = CreateUnique<TWalkForm>(nullptr);
        FRoot->SetBounds(0, 0, 640, 480);
        FHolder = MakeOne(QStringLiteral("Holder"));
        if (!FHolder)
            return;
        TComponentStock stock(FRoot.get());
        ChangeEverySetting(FHolder, stock, FStep);
        FPaths = ObjectPaths(FHolder);
        FWalked << QStringLiteral("%1 (%2 objects)").arg(FClass.Name).arg(FPaths.size());

        FStep = QStringLiteral("making a fresh one");
        if (TComponent* fresh = MakeOne(QStringLiteral("Fresh"))) {
            CopyInto(fresh, crFresh);
            CopyStoredColumns(fresh);
        }
        FStep = QStringLiteral("making one whose settings differ");
        if (TComponent* other = MakeOne(QStringLiteral("Other"))) {
            ChangeEverySetting(other, stock, FStep, FHolder);
            CopyInto(other, crDiffering);
        }
        CopyOntoItself();
    }

    // Each object of the holder into the object at the same place of Target, parents first:
    // a parent's copy is compared with everything it holds. An object of a class copied
    // already (nearer the holder, so with more below it) is left out: a drop-down's columns
    // have drop-downs of their own, level after level, all of the same classes.
    void CopyInto(TComponent* Target, TCopyRoute Route)
    {
        QSet<QString> copied;
        for (const QString& path : FPaths) {
            TPersistent* from = ObjectAt(FHolder, path);
            TPersistent* to = ObjectAt(Target, path);
            if (!from || !to || (!path.isEmpty() && !Once(copied, from)))
                continue;
            FStep = QStringLiteral("copying %1 %2").arg(path, QLatin1String(RouteName(Route)));
            // Through the property's setter where it has one (what a caller writes), else by
            // Assign; a setter that cannot take a copy is a gap.
            const TPropAt at = path.isEmpty() || path.endsWith(u']') ? TPropAt{} : FindPropertyAt(Target, path);
            const bool bySetter = at.Prop && at.Prop->SetObj;
            try {
                if (bySetter)
                    at.Prop->SetObj(at.Object, from);
                else
                    to->Assign(from);
            } catch (const Exception& e) {
                if (!bySetter && TakesNoCopy(e, to)) {
                    if (Route == crFresh)
                        FNoAssign << FClass.Name + (path.isEmpty() ? QString() : u'.' + path) + u' ' + to->ClassName();
                    continue;
                }
                FGaps << Where(Route, path) + QStringLiteral(": raised ") + e.Message();
                continue;
            }
            to = ObjectAt(Target, path);
            Compare(ValuesBelow(ObjectAt(FHolder, path), path), to ? ValuesBelow(to, path) : TValues(),
                    Where(Route, path), FGaps);
        }
    }

    void CopyOntoItself()
    {
        QSet<QString> copied;
        for (const QString& path : FPaths) {
            TPersistent* object = ObjectAt(FHolder, path);
            if (!object || (!path.isEmpty() && !Once(copied, object)))
                continue;
            FStep = QStringLiteral("copying %1 onto itself").arg(path);
            const TValues before = ValuesBelow(object, path);
            try {
                object->Assign(object);
            } catch (const Exception& e) {
                if (!TakesNoCopy(e, object))
                    FGaps << Where(crItself, path) + QStringLiteral(": raised ") + e.Message();
                continue;
            }
            object = ObjectAt(FHolder, path);
            Compare(before, object ? ValuesBelow(object, path) : TValues(), Where(crItself, path), FGaps);
        }
    }

    // A grid's columns written to their stored form and read into the fresh grid's. (A column's
    // drop-down list is a grid of no form: the references its columns write name nothing it
    // could find.)
    void CopyStoredColumns(TComponent* Target)
    {
        for (const QString& path : FPaths) {
            auto* from = dynamic_cast<TGridAxisBarsEh*>(ObjectAt(FHolder, path));
            auto* to = dynamic_cast<TGridAxisBarsEh*>(ObjectAt(Target, path));
            if (!from || !to || static_cast<TComponent*>(from->Grid()) != FHolder)
                continue;
            FStep = QStringLiteral("copying %1 through its stored form").arg(path);
            TBytesStream stored;
            from->SaveToStream(&stored);
            stored.SetPosition(0);
            to->LoadFromStream(&stored);
            Compare(ValuesBelow(from, path), ValuesBelow(ObjectAt(Target, path), path),
                    Where(crStoredColumns, path), FGaps);
        }
    }
};

// The walk comes in parts that run apart, a share of the classes each.
constexpr int kCopyParts = 3;

}  // namespace

class Copies : public ::testing::TestWithParam<int> {};

TEST_P(Copies, EveryObjectCopiedByAssignHoldsWhatItsSourceHolds)
{
    RegisterEverything();
    QStringList gaps, walked, noAssign;
    const std::vector<const TClassInfo*>& classes = TComponentStock::Classes();
    for (size_t i = GetParam(); i < classes.size(); i += kCopyParts)
        if (!AssignsOtherThanSettings(*classes[i]))
            TClassCopies(*classes[i], gaps, walked, noAssign).Run();
    RecordProperty("walked", walked.join(u'\n').toStdString());
    RecordProperty("without Assign", noAssign.join(u'\n').toStdString());
    EXPECT_GT(walked.size(), 40 / kCopyParts);
    EXPECT_TRUE(gaps.isEmpty()) << gaps.size() << " gaps:\n" << gaps.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Parts, Copies, ::testing::Range(0, kCopyParts));

namespace {

// The settings of each field of a structure, by position.
std::vector<TValues> FieldValues(TMTDataStructEh* Structure)
{
    std::vector<TValues> fields;
    for (int i = 0; i < Structure->Count(); ++i)
        fields.push_back(ValuesBelow(Structure->GetDataField(i), QString()));
    return fields;
}

void CompareFields(const std::vector<TValues>& Source, TMTDataStructEh* Copy, const QString& Route,
                   const QStringList& Classes, QStringList& Gaps)
{
    const std::vector<TValues> copied = Copy ? FieldValues(Copy) : std::vector<TValues>();
    if (copied.size() != Source.size()) {
        Gaps << QStringLiteral("%1: %2 fields, the copy has %3").arg(Route).arg(Source.size()).arg(copied.size());
        return;
    }
    for (size_t i = 0; i < Source.size(); ++i)
        Compare(Source[i], copied[i], Classes[qsizetype(i)] + u' ' + Route, Gaps);
}

}  // namespace

// A structure with a field of every field class, each setting changed, copied by each route that
// copies a structure; every field of the copy holds what the source's field holds.
TEST(Copies, EveryFieldOfTheStoreComesThroughEveryCopyOfItsStructure)
{
    RegisterEverything();
    auto root = CreateUnique<TWalkForm>(nullptr);
    TComponentStock stock(root.get());
    auto* table = Create<TMemTableEh>(root.get());
    table->SetName(QStringLiteral("Table"));
    TMTDataStructEh* structure = table->RecordsStore()->DataStruct();
    QStringList classes;
    QString step;
    for (const TClassInfo* c : RegisteredClasses()) {
        if (!c->CreateComponent || !c->InheritsFrom(&TMTDataFieldEh::StaticClassInfo()))
            continue;
        TMTDataFieldEh* field = structure->CreateField(c);
        ChangeEverySetting(field, stock, step);
        // The names a structure's fields need: their own each.
        field->SetFieldName(QStringLiteral("F%1").arg(classes.size()));
        classes << c->Name;
    }
    RecordProperty("walked", classes.join(u'\n').toStdString());
    ASSERT_GE(classes.size(), 10);
    const std::vector<TValues> source = FieldValues(structure);
    QStringList gaps;

    std::unique_ptr<TMTDataStructEh> copy(structure->GetCopy());
    CompareFields(source, copy.get(), QStringLiteral("GetCopy"), classes, gaps);

    auto stream = [&](bool Text) {
        TMemoryStream binary;
        table->RecordsStore()->SaveToStream(&binary);
        binary.SetPosition(0);
        TMemoryStream text;
        if (Text) {
            ObjectBinaryToText(&binary, &text);
            text.SetPosition(0);
        }
        auto read = CreateUnique<TMemTableDataEh>(nullptr);
        read->LoadFromStream(Text ? &text : &binary);
        CompareFields(source, read->DataStruct(),
                      Text ? QStringLiteral("the store's text stream") : QStringLiteral("the store's stream"), classes,
                      gaps);
    };
    stream(false);
    stream(true);

    QTemporaryDir dir;
    for (TDfmStreamFormatEh format : {dfmBinaryEh, dfmTextEh}) {
        const QString path = dir.filePath(format == dfmTextEh ? QStringLiteral("t.txt") : QStringLiteral("t.bin"));
        table->SaveToFile(path, format);
        auto other = CreateUnique<TMemTableEh>(nullptr);
        other->LoadFromFile(path);
        CompareFields(source, other->RecordsStore()->DataStruct(),
                      format == dfmTextEh ? QStringLiteral("a table's text file") : QStringLiteral("a table's file"),
                      classes, gaps);
    }

    for (bool open : {false, true}) {
        if (open)
            table->Open();
        auto other = CreateUnique<TMemTableEh>(nullptr);
        other->LoadFromMemTableEh(table, 0, lmCopy, {});
        CompareFields(source, other->RecordsStore()->DataStruct(),
                      open ? QStringLiteral("LoadFromMemTableEh from an open table")
                           : QStringLiteral("LoadFromMemTableEh"),
                      classes, gaps);
        table->Close();
    }

    // Last, as it replaces the fields.
    TMTDataStructEh* next = structure->BeginRestructure();
    structure->EndRestructure(next, true);
    CompareFields(source, structure, QStringLiteral("a restructure that changes nothing"), classes, gaps);

    EXPECT_TRUE(gaps.isEmpty()) << gaps.size() << " gaps:\n" << gaps.join(u'\n').toStdString();
}
