// Every published setting of every class registered for streaming, and of the persistent objects
// it holds (sub-objects, collection items), comes back from a form text: each is given a value
// other than its own, the form is written as text and read into a fresh one, and every property
// holds there what it held before writing.
#include "RegisteredClasses.h"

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

bool IsExpected(const TPropAt& At)
{
    return std::any_of(std::begin(kNotComingBack), std::end(kNotComingBack),
                       [&](const TNotComingBack& n) { return NamesSetting(n.Class, n.Prop, At); });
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
    StoreDefaultBars(holder);
    FillCollections(holder);
    TComponentStock stock(root.get());
    ChangeEverySetting(holder, stock, Step);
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
