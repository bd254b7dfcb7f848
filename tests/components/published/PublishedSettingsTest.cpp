// Every published setting of every class registered for streaming, and of the persistent objects
// it holds (sub-objects, collection items), comes back from a form text: each is given a value
// other than its own, the form is written as text and read into a fresh one, and every property
// holds there what it held before writing.
#include "RegisteredClasses.h"

#include "platform/rtl/Variants.h"

using namespace published;

namespace {

// Settings that do not come back, and why that is no fault of streaming. A row names the class
// that declares the property (or a descendant) and the property.
struct TNotComingBack {
    const char* Class;
    const char* Prop;
    const char* Reason;
};
const TNotComingBack kNotComingBack[] = {
    {"TDBDateTimeEditEh", "Value", "a bound edit's value is its field's; the form holds the binding"},
    {"TDBNumberEditEh", "Value", "a bound edit's value is its field's; the form holds the binding"},
    {"TDBLookupComboboxEh", "Text", "the text is the list's for the key value"},
    {"TDBLookupComboboxEh", "Caption", "the text is the list's for the key value"},
    {"TCalculatorEh", "PixelsPerInch", "the screen's density, taken when the form is read"},
    {"TPopupCalculatorEh", "PixelsPerInch", "the screen's density, taken when the form is read"},
    {"TPopupCalculatorEh", "Visible", "the pop-up shows only when it is dropped down"},
    {"TSplitter", "Cursor", "the splitter takes its cursor from its alignment"},
    {"TDBNumberEditEh", "Caption", "a bound edit's text is its field's"},
    {"TDBCheckBoxEh", "Checked", "a bound box's state is its field's; the form holds the binding"},
    {"TDBCheckBoxEh", "State", "a bound box's state is its field's; the form holds the binding"},
    {"TMemTableEh", "FieldDefs",
     "written only while StoreDefs, which any change of the definitions turns on and the walk then turns off"},
    {"TMemTableEh", "IndexDefs", "written only while StoreDefs, as FieldDefs"},
    {"TDrawPanel", "Cursor", "the page's cursor is the preview's own, made when the first preview is"},
};

// Prop may name the end of a path, "EmptyDataInfo.Font.Color" (collection indices left out); a row
// covers what the property holds too.
bool Matches(const TNotComingBack& N, const TPropAt& At)
{
    static const QRegularExpression index(QStringLiteral("\\[\\d+\\]"));
    const QString path = QString(At.Path).remove(index), end = QLatin1String(N.Prop);
    const bool at = path == end || path.endsWith(u'.' + end);
    const bool below = path.startsWith(end + u'.') || path.contains(u'.' + end + u'.');
    return (at && At.Object->ClassInfo().InheritsFrom(QLatin1String(N.Class))) || below;
}

bool IsExpected(const TPropAt& At)
{
    return std::any_of(std::begin(kNotComingBack), std::end(kNotComingBack),
                       [&](const TNotComingBack& n) { return Matches(n, At); });
}

QString HeldText(const TPropAt& At);

// What a property holds, as text comparable between two roots: a reference by its name.
QString ValueText(const TPropAt& At)
{
    try {
        return HeldText(At);
    } catch (const Exception& e) {
        return QStringLiteral("(reading it raised %1)").arg(e.Message());
    }
}

QString HeldText(const TPropAt& At)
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

// Gives the property a value other than its own; what the setter refuses is left as it is.
void Change(const TPropAt& At, TComponentStock& Stock, TComponent* Holder)
{
    TPersistent* o = At.Object;
    const TPropInfo* p = At.Prop;
    if (!p->Writable() || p->Kind == pkClass || p->Kind == pkCollection || p->Kind == pkEvent)
        return;
    const QString before = ValueText(At);
    // Tries the candidates in turn until one is kept.
    auto tryEach = [&](const auto& Candidates, const auto& Set) {
        for (const auto& c : Candidates) {
            try {
                Set(c);
            } catch (const Exception&) {
                continue;
            }
            if (ValueText(At) != before)
                return;
        }
    };
    switch (p->Kind) {
    case pkInteger: case pkInt64: {
        const int64_t v = p->GetOrd(o);
        tryEach(std::vector<int64_t>{v + 1, v - 1, v + 8}, [&](int64_t c) { p->SetOrd(o, c); });
        break;
    }
    case pkBoolean:
        tryEach(std::vector<int64_t>{p->GetOrd(o) ? 0 : 1}, [&](int64_t c) { p->SetOrd(o, c); });
        break;
    case pkEnum: {
        const int64_t v = p->GetOrd(o), n = p->Enum->Names.size();
        std::vector<int64_t> others;
        for (int64_t i = 1; i < n; ++i)
            others.push_back((v + i) % n);
        tryEach(others, [&](int64_t c) { p->SetOrd(o, c); });
        break;
    }
    case pkSet: {
        const int64_t v = p->GetOrd(o);
        std::vector<int64_t> others;
        for (int i = 0; i < p->Enum->Names.size(); ++i)
            others.push_back(v ^ (int64_t(1) << i));
        tryEach(others, [&](int64_t c) { p->SetOrd(o, c); });
        break;
    }
    case pkFloat: case pkDate: {
        const double v = p->GetFloat(o);
        tryEach(std::vector<double>{v + 1.25, v - 1.25, v + 0.25, v - 0.25}, [&](double c) { p->SetFloat(o, c); });
        break;
    }
    case pkCurrency: {
        const int64_t v = p->GetCurr(o).Value;
        tryEach(std::vector<int64_t>{v + 12345, v - 12345}, [&](int64_t c) { p->SetCurr(o, Currency::FromRaw(c)); });
        break;
    }
    case pkString:
        tryEach(QStringList{QStringLiteral("Проверка"), QStringLiteral("Сумма, руб.")},
                [&](const QString& c) { p->SetStr(o, c); });
        break;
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
    case pkVariant:
        tryEach(std::vector<Variant>{Variant(QStringLiteral("Значение")), Variant(7)},
                [&](const Variant& c) { p->SetVar(o, c); });
        break;
    case pkClass: case pkCollection: case pkEvent:
        break;
    }
}

// Every property below Holder with what it holds, in walk order.
std::vector<std::pair<QString, QString>> Snapshot(TComponent* Holder)
{
    std::vector<std::pair<QString, QString>> values;
    ForEachProperty(Holder, QString(), [&](const TPropAt& at) {
        if (at.Prop->Kind != pkEvent && !IsExpected(at))
            values.emplace_back(at.Path, ValueText(at));
    });
    return values;
}

void RoundTripSteps(const TClassInfo& C, QStringList& Differences, QStringList& Walked, QString& Step);

// Sets, writes, reads back and compares one class; differences are added one line each, an error
// a step raises is one too.
void RoundTrip(const TClassInfo& C, QStringList& Differences, QStringList& Walked)
{
    QString step = QStringLiteral("making the holder");
    try {
        RoundTripSteps(C, Differences, Walked, step);
    } catch (const Exception& e) {
        Differences << C.Name + QStringLiteral(": ") + step + QStringLiteral(" raised ") + e.Message();
    }
}

void RoundTripSteps(const TClassInfo& C, QStringList& Differences, QStringList& Walked, QString& Step)
{
    auto root = CreateUnique<TWalkForm>(nullptr);
    root->SetBounds(0, 0, 640, 480);
    TComponent* holder = nullptr;
    try {
        holder = MakeHolder(C, root.get(), QStringLiteral("Holder"));
    } catch (...) {
        return;   // made only inside an owner of its own kind, which walks it
    }
    if (holder->HasParent() && !holder->GetParentComponent())
        return;   // written by the component it belongs to (a field by its dataset, an item by its menu)
    // A grid's default columns are made anew at every layout and not written: the walk sets
    // stored ones.
    ForEachProperty(holder, QString(), [](const TPropAt& at) {
        if (at.Prop->Kind != pkCollection)
            return;
        if (auto* bars = dynamic_cast<TGridAxisBarsEh*>(at.Prop->GetObj(at.Object)))
            for (int i = 0; i < bars->Count(); ++i)
                bars->Items(i)->SetStored(true);
    });
    FillCollections(holder);
    QStringList paths;
    ForEachProperty(holder, QString(), [&](const TPropAt& at) { paths << at.Path; });
    TComponentStock stock(root.get());
    for (const QString& path : paths) {
        const TPropAt at = FindPropertyAt(holder, path);
        Step = QStringLiteral("setting ") + path;
        if (at.Prop)
            Change(at, stock, holder);
    }
    Step = QStringLiteral("taking what it holds");
    const auto wrote = Snapshot(holder);
    Walked << QStringLiteral("%1 (%2 settings)").arg(C.Name).arg(wrote.size());
    QString text;
    try {
        text = ComponentToText(root.get());
    } catch (const Exception& e) {
        Differences << C.Name + QStringLiteral(": writing raised ") + e.Message();
        return;
    }
    auto back = CreateUnique<TWalkForm>(nullptr);
    try {
        ReadComponentRes(text.toUtf8(), back.get());
    } catch (const Exception& e) {
        Differences << C.Name + QStringLiteral(": reading raised ") + e.Message() + u'\n' + text;
        return;
    }
    TComponent* read = back->FindComponent(QStringLiteral("Holder"));
    if (!read) {
        Differences << C.Name + QStringLiteral(": not read back");
        return;
    }
    Step = QStringLiteral("taking what was read");
    std::map<QString, QString> got;
    for (auto& [path, value] : Snapshot(read))
        got.emplace(path, value);
    for (const auto& [path, value] : wrote) {
        auto it = got.find(path);
        const QString readValue = it == got.end() ? QStringLiteral("(no such property)") : it->second;
        if (readValue != value)
            Differences << C.Name + u'.' + path + QStringLiteral(": wrote ") + value + QStringLiteral(", read ") + readValue;
    }
}

}  // namespace

TEST(PublishedSettings, EveryPublishedSettingComesBackFromAFormText)
{
    RegisterEverything();
    QStringList differences, walked;
    for (const TClassInfo* c : TComponentStock::Classes())
        RoundTrip(*c, differences, walked);
    RecordProperty("walked", walked.join(u'\n').toStdString());
    EXPECT_GT(walked.size(), 40);
    EXPECT_TRUE(differences.isEmpty()) << differences.size() << " differences:\n"
                                       << differences.join(u'\n').toStdString();
}

// A form leaves out a setting equal to its published default and reading leaves the fresh value,
// so the two must agree, also for values the walk above does not happen to try (an alignment, a
// cursor, a bevel).
TEST(PublishedSettings, AFreshComponentHoldsTheDefaultsItsClassPublishes)
{
    RegisterEverything();
    QStringList differences;
    for (const TClassInfo* c : TComponentStock::Classes()) {
        auto root = CreateUnique<TWalkForm>(nullptr);
        TComponent* fresh = nullptr;
        try {
            fresh = c->CreateComponent(root.get());   // as made, not yet placed anywhere
        } catch (...) {
            continue;   // made only inside an owner of its own kind
        }
        for (const TPropInfo* p : fresh->ClassInfo().Properties()) {
            const TPropAt at{fresh, p, p->Name};
            if (!p->IsOrdinal() || !p->Default || !p->Writable() || !p->IsStored(fresh) || IsExpected(at))
                continue;
            if (p->GetOrd(fresh) != *p->Default)
                differences << QStringLiteral("%1.%2: starts %3, publishes %4")
                                   .arg(c->Name, p->Name, ValueText(at))
                                   .arg(*p->Default);
        }
    }
    EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
}
