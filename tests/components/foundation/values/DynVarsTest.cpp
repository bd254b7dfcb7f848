/*
 * Checks the named-variable collections. It covers names matched with case folded and kept unique,
 * the stand-by variable that GetDynVar hands out, which joins the collection only on its first
 * write, and typed reads of Null and unassigned values. It also covers equality, Assign and
 * AssignValues, moving a variable between collections, and the Name=Value text form of the string
 * collection. Most tests build collections with no owner. The last one streams a holder component
 * to binary and text form and reads each back into a fresh holder.
 */
#include "components/foundation/core/DynVarsEh.h"
#include "support/ErrorCapture.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Filer.h"

#include <gtest/gtest.h>

namespace {

TEST(DynVars, NamesMatchWithoutCaseAndStayUnique)
{
    TDynVarsEh vars(nullptr);
    // CreateDynVar returns the variable it added, and the lookups below are compared against that
    // pointer.
    TDynVarEh* v = vars.CreateDynVar(QStringLiteral("сумма"), 5);
    // Lookup folds case for Cyrillic as well, so "сумма" and "СУММА" name one variable.
    EXPECT_EQ(vars.FindDynVar(QStringLiteral("СУММА")), v);
    EXPECT_TRUE(vars.VarExists(QStringLiteral("Сумма")));
    EXPECT_EQ(vars.FindDynVar(QStringLiteral("сумма2")), nullptr);
    // A name that is a duplicate once case is folded raises and adds nothing, which is why Count
    // stays 1.
    EXPECT_EQ(ErrorOf([&] { vars.CreateDynVar(QStringLiteral("СУММА"), 1); }),
              QStringLiteral("Переменная с именем 'СУММА' уже присутствует в Коллекции"));
    EXPECT_EQ(vars.Count(), 1);

    TDynVarEh* w = vars.CreateDynVar(QStringLiteral("Другая"), 1);
    // SetName checks the new name against the other members with case folded; when it raises, the
    // old name is kept.
    EXPECT_THROW(w->SetName(QStringLiteral("СуммА")), Exception);
    EXPECT_EQ(w->Name(), QStringLiteral("Другая"));
    v->SetName(QStringLiteral("СУММА"));  // renaming to itself in other case is fine
    EXPECT_EQ(v->Name(), QStringLiteral("СУММА"));
    // Letters that only collate alike are different names.
    EXPECT_NO_THROW(vars.CreateDynVar(QStringLiteral("ёлка"), 1));
    EXPECT_NO_THROW(vars.CreateDynVar(QStringLiteral("елка"), 1));
}

TEST(DynVars, StandByVariableBecomesMemberOnFirstWrite)
{
    TDynVarsEh vars(nullptr);
    int changes = 0;
    // OnChange gets the collection as sender; the counter shows that reads through GetDynVar fire
    // no event.
    vars.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &vars);
        ++changes;
    };
    // For a missing name GetDynVar returns the collection's stand-by variable under that name
    // rather than a new member, so asking for B returns the same object and renames it: a pointer
    // kept from the first call now reads B.
    TDynVarEh* a = vars.GetDynVar(QStringLiteral("A"));
    TDynVarEh* again = vars.GetDynVar(QStringLiteral("B"));
    EXPECT_EQ(a, again);
    EXPECT_EQ(a->Name(), QStringLiteral("B"));
    EXPECT_TRUE(a->Value().IsEmpty());
    EXPECT_EQ(vars.Count(), 0);
    EXPECT_EQ(changes, 0);

    // The first write makes the stand-by a member at index 0 and clears IsDummy; the next
    // GetDynVar for a missing name hands out a different stand-by.
    a->SetAsString(QStringLiteral("x"));
    EXPECT_EQ(vars.Count(), 1);
    EXPECT_EQ(vars.GetItem(0), a);
    EXPECT_FALSE(a->IsDummy());
    EXPECT_EQ(vars.GetDynVar(QStringLiteral("b")), a);
    TDynVarEh* c = vars.GetDynVar(QStringLiteral("C"));
    EXPECT_NE(c, a);
    EXPECT_TRUE(c->IsDummy());

    c->SetAsInteger(3);
    EXPECT_EQ(vars.Count(), 2);
    EXPECT_EQ(vars.FindDynVar(QStringLiteral("c"))->AsInteger(), 3);
    // Only "more than zero" is asserted, so the number of events per write is left open.
    EXPECT_GT(changes, 0);
}

TEST(DynVars, RenamingTheStandByChecksTheKeepingCollection)
{
    TDynVarsEh vars(nullptr);
    TDynVarEh* dummy = vars.GetDynVar(QStringLiteral("A"));
    dummy->SetValue(1);                                // realized; the collection has a new stand-by
    TDynVarEh* stale = vars.GetDynVar(QStringLiteral("B"));   // the new stand-by
    // The removed variable is deleted by hand, while stale is still the stand-by kept by vars.
    vars.RemoveDynVar(dummy);
    delete dummy;
    // Renaming a stand-by checks the collection that keeps it.
    vars.CreateDynVar(QStringLiteral("Taken"), 0);
    EXPECT_THROW(stale->SetName(QStringLiteral("TAKEN")), Exception);
    EXPECT_TRUE(stale->IsDummy());
    // A free name succeeds, and FindDynVar returns the stand-by under its new name although it is
    // not counted.
    stale->SetName(QStringLiteral("Free"));
    EXPECT_EQ(vars.FindDynVar(QStringLiteral("free")), stale);
}

TEST(DynVars, TypedReadsOfNullAndUnassigned)
{
    TDynVarsEh vars(nullptr);
    // With Null, typed reads give 0, 0.0, false, an empty string and a null pointer instead of
    // raising.
    TDynVarEh* v = vars.CreateDynVar(QStringLiteral("v"), Variant::Null());
    EXPECT_TRUE(v->IsNull());
    EXPECT_EQ(v->AsInteger(), 0);
    EXPECT_EQ(v->AsFloat(), 0.0);
    EXPECT_FALSE(v->AsBoolean());
    EXPECT_EQ(v->AsString(), QString());
    EXPECT_EQ(v->AsRefObject(), nullptr);

    // AsString of 0 is "0" while IsNull still reports true, so IsNull does not single out Null.
    v->SetValue(0);
    EXPECT_TRUE(v->IsNull());   // equal to Unassigned under Variant comparison
    EXPECT_EQ(v->AsString(), QStringLiteral("0"));
    v->SetValue(VarArrayOf({1}));
    EXPECT_FALSE(v->IsNull());

    // Text is converted on an integer read; text that is no number raises EVariantTypeCastError
    // rather than giving 0.
    v->SetValue("12");
    EXPECT_EQ(v->AsInteger(), 12);
    v->SetValue("abc");
    EXPECT_THROW(v->AsInteger(), EVariantTypeCastError);

    TObject obj;
    // Object references are kept as varObject, and CreateDynVar takes a pointer directly too.
    v->SetAsRefObject(&obj);
    EXPECT_EQ(v->Value().VarType(), varObject);
    EXPECT_EQ(v->AsRefObject(), &obj);
    EXPECT_EQ(vars.CreateDynVar(QStringLiteral("ref"), &obj)->AsRefObject(), &obj);

    // The typed setters fix the Variant type to varCurrency and varDate, not to a plain number.
    v->SetAsCurrency(Currency::FromRaw(12345));
    EXPECT_EQ(v->Value().VarType(), varCurrency);
    v->SetAsDateTime(45000);
    EXPECT_EQ(v->Value().VarType(), varDate);
}

TEST(DynVars, EqualityAssignmentAndValueCopy)
{
    TDynVarsEh a(nullptr), b(nullptr);
    a.CreateDynVar(QStringLiteral("x"), 1);
    a.CreateDynVar(QStringLiteral("y"), "t");
    b.CreateDynVar(QStringLiteral("y"), "t");
    b.CreateDynVar(QStringLiteral("x"), 1);
    // IsEqual compares position by position, so the same pairs in another order differ.
    EXPECT_FALSE(a.IsEqual(&b));   // order matters

    TDynVarsEh c(nullptr);
    // Assign copies the names and values in order, so c becomes equal to a.
    c.Assign(&a);
    ASSERT_EQ(c.Count(), 2);
    EXPECT_TRUE(c.IsEqual(&a));
    EXPECT_EQ(c.GetItem(1)->AsString(), QStringLiteral("t"));
    c.GetItem(0)->SetValue(int64_t(1));   // same value, other type
    // IsEqual also compares Variant types: int64 1 against int 1 is unequal.
    EXPECT_FALSE(c.IsEqual(&a));
    c.GetItem(0)->SetName(QStringLiteral("X"));
    c.GetItem(0)->SetValue(1);
    EXPECT_FALSE(c.IsEqual(&a));   // names compare with case here

    TDynVarsEh d(nullptr);
    d.CreateDynVar(QStringLiteral("X"), 0);
    d.CreateDynVar(QStringLiteral("z"), 0);
    // AssignValues keeps d's own variables and count. For each name also found in b with case
    // folded it takes b's value and spelling, so "X" becomes "x" with 1. "z", absent from b, keeps
    // 0.
    d.AssignValues(&b);
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d.GetItem(0)->Name(), QStringLiteral("x"));
    EXPECT_EQ(d.GetItem(0)->AsInteger(), 1);
    EXPECT_EQ(d.GetItem(1)->AsInteger(), 0);

    // DeleteDynVar also finds its name with case folded.
    d.DeleteDynVar(QStringLiteral("Z"));
    EXPECT_EQ(d.Count(), 1);
}

TEST(DynVars, MovingVariablesBetweenCollections)
{
    TDynVarsEh a(nullptr), b(nullptr);
    TDynVarEh* v = a.CreateDynVar(QStringLiteral("v"), 1);
    b.CreateDynVar(QStringLiteral("V"), 2);
    // Adding a variable whose folded name the target already has raises, and the variable stays in
    // a.
    EXPECT_THROW(b.AddDynVar(v), Exception);
    EXPECT_EQ(v->VarCollection(), &a);
    b.DeleteDynVar(QStringLiteral("v"));
    // Once the clash is gone, AddDynVar moves v: it leaves a and becomes b's first item.
    b.AddDynVar(v);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(b.GetItem(0), v);
    a.RemoveDynVar(v);   // not a's: nothing happens
    EXPECT_EQ(b.Count(), 1);
}

TEST(StringVars, TextFormRoundTrip)
{
    TStringVarsEh vars(nullptr);
    vars.CreateDynVar(QStringLiteral("Имя"), QStringLiteral("Иван"));
    vars.CreateDynVar(QStringLiteral("Формула"), QStringLiteral("a=b"));
    // Each variable gives one Name=Value line ending in CRLF, the last one included; an '=' inside
    // the value is written as is.
    const QString text = vars.GetAsTextString();
    EXPECT_EQ(text, QStringLiteral("Имя=Иван\r\nФормула=a=b\r\n"));

    TStringVarsEh copy(nullptr);
    copy.CreateDynVar(QStringLiteral("old"), QStringLiteral("gone"));
    // SetFromTextString drops the old variables and splits each line at its first '=', so
    // "Формула=a=b" gives the value "a=b", stored as text.
    copy.SetFromTextString(text);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetVarValue(QStringLiteral("имя")), QStringLiteral("Иван"));
    EXPECT_EQ(copy.GetItem(1)->Value(), QStringLiteral("a=b"));
    EXPECT_EQ(copy.GetItem(1)->Value(), copy.GetItem(1)->AsString());
    EXPECT_FALSE(copy.VarExists(QStringLiteral("old")));
}

TEST(StringVars, DuplicateLinesKeepWhatWasReadAndMissingNamesRaise)
{
    TStringVarsEh vars(nullptr);
    // Reading stops at the first duplicate: a and b are kept, A raises, and c is never read.
    EXPECT_EQ(ErrorOf([&] { vars.SetFromTextString(QStringLiteral("a=1\nb=2\nA=3\nc=4")); }),
              QStringLiteral("Переменная с именем 'A' уже присутствует в Коллекции"));
    EXPECT_EQ(vars.Count(), 2);
    // The update count is back to 0 after the raise.
    EXPECT_EQ(vars.UpdateCount(), 0);

    // The missing-name error names the variable and the collection's class; SetVarValue raises for
    // a missing name too.
    EXPECT_EQ(ErrorOf([&] { vars.GetVarValue(QStringLiteral("нет")); }),
              QStringLiteral("A Variable named 'нет' doesn't exist in the Collection 'TStringVarsEh'"));
    EXPECT_THROW(vars.SetVarValue(QStringLiteral("нет"), QStringLiteral("1")), Exception);
    vars.SetVarValue(QStringLiteral("B"), QStringLiteral("22"));
    EXPECT_EQ(vars.GetVarValue(QStringLiteral("b")), QStringLiteral("22"));
    EXPECT_EQ(vars.FindDynVar(QStringLiteral("b"))->Value(), QStringLiteral("22"));
}

// A component that keeps both kinds of collections, as a form keeps the parameters of a
// drop-down form.
class TVarsHolder : public TComponent {
    DOV_PERSISTENT(TVarsHolder, TComponent)
public:
    explicit TVarsHolder(TComponent* AOwner) : TComponent(AOwner) {}
    TDynVarsEh* Params() const { return FParams.get(); }
    // The setters copy into the collections the holder owns through Assign, so the holder keeps
    // ownership while streaming reads into them.
    void SetParams(TDynVarsEh* v) { FParams->Assign(v); }
    TStringVarsEh* Texts() const { return FTexts.get(); }
    void SetTexts(TStringVarsEh* v) { FTexts->Assign(v); }

private:
    std::unique_ptr<TDynVarsEh> FParams = std::make_unique<TDynVarsEh>(this);
    std::unique_ptr<TStringVarsEh> FTexts = std::make_unique<TStringVarsEh>(this);
};

DOV_PUBLISHED(TVarsHolder)
{
    // Publishing both collections as properties makes the streaming write and read them.
    P.Prop("Params", &TVarsHolder::Params, &TVarsHolder::SetParams);
    P.Prop("Texts", &TVarsHolder::Texts, &TVarsHolder::SetTexts);
}

// Stored in a form and read back, each variable keeps its name, its value and its kind; an
// empty value stays empty.
TEST(DynVars, StoredCollectionsComeBackWithTheirValues)
{
    // Registration lets the reader create TVarsHolder by its class name.
    RegisterClasses<TVarsHolder>();
    auto holder = CreateUnique<TVarsHolder>(nullptr);
    holder->SetName(QStringLiteral("Holder"));
    TDynVarsEh* p = holder->Params();
    p->CreateDynVar(QStringLiteral("Код"), Variant(42));
    p->CreateDynVar(QStringLiteral("Ноль"), Variant(0));
    p->CreateDynVar(QStringLiteral("Флаг"), Variant(true));
    p->CreateDynVar(QStringLiteral("Ложь"), Variant(false));
    p->CreateDynVar(QStringLiteral("Курс"), Variant(2.5));
    // A typed write through GetDynVar creates the variable; indices 5 and 6 below are this one and
    // the next, in creation order.
    p->GetDynVar(QStringLiteral("Сумма"))->SetAsCurrency(Currency::FromDouble(12.34));
    p->GetDynVar(QStringLiteral("Дата"))->SetAsDateTime(45292.5);
    p->CreateDynVar(QStringLiteral("Имя"), Variant(QStringLiteral("Иван")));
    p->CreateDynVar(QStringLiteral("Пусто"), Variant());
    holder->Texts()->CreateDynVar(QStringLiteral("Фильтр"), QStringLiteral("Код=5"));
    holder->Texts()->CreateDynVar(QStringLiteral("Нет"), QString());

    // Identical checks run on the binary form and on the text form converted to UTF-8.
    for (const QByteArray& stored : {ComponentToBinary(holder.get()), ComponentToText(holder.get()).toUtf8()}) {
        auto back = CreateUnique<TVarsHolder>(nullptr);
        ReadComponentRes(stored, back.get());
        ASSERT_EQ(back->Params()->Count(), p->Count());
        // IsSameVar is checked at each position, so order is kept too; the failure message names
        // the variable.
        for (int i = 0; i < p->Count(); ++i)
            EXPECT_TRUE(back->Params()->GetItem(i)->IsSameVar(p->GetItem(i))) << p->GetItem(i)->Name().toStdString();
        EXPECT_EQ(back->Params()->GetItem(5)->Value().VarType(), varCurrency);
        EXPECT_EQ(back->Params()->GetItem(6)->Value().VarType(), varDate);
        ASSERT_EQ(back->Texts()->Count(), 2);
        EXPECT_EQ(back->Texts()->GetVarValue(QStringLiteral("Фильтр")), QStringLiteral("Код=5"));
        EXPECT_EQ(back->Texts()->GetVarValue(QStringLiteral("Нет")), QString());
    }
}

}  // namespace
