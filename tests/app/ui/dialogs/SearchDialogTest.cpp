// The enterprise search over the demo summary catalog: hits selected in a lookup combo box on
// the enterprise list, stepping through them, texts with quotes and pattern characters matched
// literally, and the main window refusing the search while a job runs.
#include "DialogsFixture.h"

#include "app/ui/uSearch.h"
#include "components/lookup/DBLookupEh.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

using namespace dialogtests;

namespace {

class SearchDialog : public ListDialogs {
protected:
    std::unique_ptr<TForm> owner;
    TDBLookupComboboxEh* combo = nullptr;
    std::unique_ptr<TfrmSearch> f;

    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        // Enterprises of our own whose names hold the characters a pattern or a string
        // literal would take for its own; 900005 pays for another and is never found.
        for (const char* row : {
                 "(900001, 'Ромашка', 900001, '555000017', 0, 'ООО ''Ромашка''')",
                 "(900002, '100%', 900002, '555000028', 0, 'ЧУП 100% Качество')",
                 "(900003, 'Подчёркнутый', 900003, '555000039', 0, 'ИП Под_чёркнутый')",
                 "(900004, 'Скобки', 900004, '555000040', 0, 'ОДО [Скобки]')",
                 "(900005, 'Филиал', 900001, '555000051', 0, 'Филиал ООО ''Ромашка''')",
             })
            Sql(QStringLiteral("INSERT INTO tbPredpr (idPredpr, NamePredprShort, idPlat, UNN, dopUNN, namePredpr) VALUES ") +
                QString::fromUtf8(row));
        dm->SelectPlatPredpr->Close();
        dm->SelectPlatPredpr->Open();
        owner = CreateUnique<TForm>(nullptr);
        combo = Create<TDBLookupComboboxEh>(owner.get());
        combo->SetParent(owner.get());
        combo->SetKeyField(QStringLiteral("idPredpr"));
        combo->SetListField(QStringLiteral("NamePredprShort"));
        combo->SetListSource(dm->SelectPlatPredprDS);
        f.reset(Create<TfrmSearch>(nullptr, combo));
    }
    void Search(int mode, const QString& text)
    {
        f->SearchRG->SetItemIndex(mode);
        f->SearchEdit->SetText(text);
        f->SearchBtn->Click();
    }
    int64_t Key() const { return combo->KeyValue().IsNull() ? 0 : combo->KeyValue().AsInt64(); }
    QString Status() const { return f->SearchStatusBar->SimpleText(); }
};

}  // namespace

TEST_F(SearchDialog, TheDialogAsTheUserSeesIt)
{
    Open();
    EXPECT_EQ(f->Text(), QStringLiteral("Поиск предприятия"));
    EXPECT_EQ(f->ClientWidth(), 265);
    EXPECT_EQ(f->ClientHeight(), 106);
    EXPECT_EQ(f->SearchRG->ItemIndex(), 0);
    ASSERT_EQ(f->SearchRG->Items()->Count(), 2);
    EXPECT_EQ(f->SearchRG->Items()->Strings(0), QStringLiteral("Наименование"));
    EXPECT_EQ(f->SearchRG->Items()->Strings(1), QStringLiteral("УНП"));
    EXPECT_EQ(f->SearchQuery->SQL()->Strings(2), QStringLiteral("WHERE idPredpr = idPlat"));
}

TEST_F(SearchDialog, TextsAreMatchedLiterally)
{
    Open();
    struct Case {
        int mode;
        const char* text;
        int64_t key;   // 0: nothing found
    } cases[] = {
        {0, "'Ромашка'", 900001},       // quotes are part of the text
        {0, "100%", 900002},            // a percent sign is no wildcard
        {0, "0% К", 900002},
        {0, "Под_ч", 900003},           // nor is an underscore
        {0, "Подxч", 0},
        {0, "[Скобки]", 900004},         // nor are brackets
        {0, "'; DROP TABLE tbPredpr; --", 0},
        {0, "ромашка", 900001},          // the database compares without case
        {1, "5500002", 900002},            // digits anywhere in the taxpayer number
        {1, "555000051", 0},             // the branch pays through another enterprise
    };
    for (const Case& c : cases) {
        Search(c.mode, QString::fromUtf8(c.text));
        EXPECT_EQ(Key(), c.key) << c.text;
        if (c.key)
            EXPECT_EQ(Status(), f->SearchQuery->FieldByName(QStringLiteral("namePredpr"))->AsString());
        else
            EXPECT_EQ(Status(), QString()) << c.text;
    }
    EXPECT_GT(Count(QStringLiteral("tbPredpr")), 0);
}

TEST_F(SearchDialog, NothingFoundClearsTheSelectorAndStepsSelectEachHit)
{
    Open();
    Search(0, QStringLiteral("Ромашка"));
    ASSERT_EQ(Key(), 900001);
    EXPECT_EQ(combo->Text(), QStringLiteral("Ромашка"));

    Search(0, QStringLiteral("Нет такого предприятия"));
    EXPECT_EQ(Key(), 0);
    EXPECT_EQ(combo->Text(), QString());

    // An empty text finds every enterprise paying for itself, the first by name first.
    Search(0, QString());
    const int hits = f->SearchQuery->RecordCount();
    EXPECT_EQ(hits, Count(QStringLiteral("tbPredpr WHERE idPredpr = idPlat AND namePredpr IS NOT NULL")));
    const int64_t first = Key();
    ASSERT_NE(first, 0);
    f->DBNavigator1->Button(nbNext)->Click();
    const int64_t second = Key();
    EXPECT_NE(second, first);
    EXPECT_EQ(Status(), f->SearchQuery->FieldByName(QStringLiteral("namePredpr"))->AsString());
    EXPECT_EQ(combo->Text(), dm->SelectPlatPredpr->Lookup(QStringLiteral("idPredpr"), Variant(second),
                                                          QStringLiteral("NamePredprShort")).AsString());
    f->DBNavigator1->Button(nbPrior)->Click();
    EXPECT_EQ(Key(), first);
}

TEST(SearchPattern, BracketsThePatternCharacters)
{
    EXPECT_EQ(ContainsLikePattern(QStringLiteral("a%b_c[d]'")), QStringLiteral("%a[%]b[_]c[[]d]'%"));
    EXPECT_EQ(ContainsLikePattern(QString()), QStringLiteral("%%"));
}
