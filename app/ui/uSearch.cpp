// The enterprise search dialog. The search text reaches the database only as a parameter
// value, with its pattern characters bracketed, so it is matched literally.
#include "uSearch.h"

#include "app/engine/uCompDM.h"
#include "components/lookup/DBLookupEh.h"
#include "platform/ado/ADODB.h"
#include "platform/db/DB.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"

// Runs the enterprise search dialog over SearchQuery, whose SQL text comes from the form resource
// and is patched line by line, counting from its end. AfterConstruction sets the join condition
// and wires the navigator. Each search rewrites the filter line for the chosen column, binds the
// text as a contains-pattern parameter and opens the query. The current row after a search or a
// navigator move is shown in the status bar and put into the caller's lookup combo box, or both
// are cleared when there is none.
static void InitSearchResource() { Q_INIT_RESOURCE(uSearch); }

static void SearchUnitStartUp()
{
    // Runs only on the first call, so the resource and the classes are set up once per process.
    static const bool done = [] {
        InitSearchResource();
        RegisterClasses<TRadioGroup, TEdit, TButton, TDBNavigator, TStatusBar, TADOQuery, TDataSource>();
        return true;
    }();
    (void)done;
}

// ============================================================================================
// The dialog
// ============================================================================================

DOV_PUBLISHED(TfrmSearch)
{
    // Publishes the names the form resource binds components and handlers to.
    P.Prop("ClientHeight", [](TfrmSearch* f) { return f->ClientHeight(); },
           [](TfrmSearch* f, int v) { f->SetClientHeight(v); })
        .Stored(false);
    P.Prop("ClientWidth", [](TfrmSearch* f) { return f->ClientWidth(); }, [](TfrmSearch* f, int v) { f->SetClientWidth(v); })
        .Stored(false);
    P.Field("SearchRG", &TfrmSearch::SearchRG);
    P.Field("SearchEdit", &TfrmSearch::SearchEdit);
    P.Field("SearchBtn", &TfrmSearch::SearchBtn);
    P.Field("DBNavigator1", &TfrmSearch::DBNavigator1);
    P.Field("SearchStatusBar", &TfrmSearch::SearchStatusBar);
    P.Field("SearchQuery", &TfrmSearch::SearchQuery);
    P.Field("SearchDataSource", &TfrmSearch::SearchDataSource);
    P.Method("SearchBtnClick", &TfrmSearch::SearchBtnClick);
    P.Method("SearchRGClick", &TfrmSearch::SearchRGClick);
}

// LookupCB may be null; SelectCurrentHit then updates only the status bar.
TfrmSearch::TfrmSearch(TComponent* AOwner, TDBLookupComboboxEh* ALookupCB) : TForm(AOwner), LookupCB(ALookupCB)
{
    SearchUnitStartUp();
}

namespace {

// The SQL's placeholder lines, counted from its end.
constexpr int kWhereFromEnd = 3;
constexpr int kSearchFromEnd = 2;

// Replaces a whole line, counting from the end. With 10 lines, fromEnd 3 writes index 7. The SQL
// must keep both placeholders in those positions.
void SetLineFromEnd(TStrings* sql, int fromEnd, const QString& text)
{
    sql->SetStrings(sql->Count() - fromEnd, text);
}

}  // namespace

void TfrmSearch::AfterConstruction()
{
    TForm::AfterConstruction();
    // Set once, after the resource has loaded the SQL. A search rewrites only the next line.
    SetLineFromEnd(SearchQuery->SQL(), kWhereFromEnd, QStringLiteral("WHERE idPredpr = idPlat"));
    // OnNavigate is assigned in code rather than published, and each move selects the row the
    // navigator lands on.
    DBNavigator1->OnNavigate = [this](TObject* Sender, TNavigateBtn Button) { DBNavigator1Click(Sender, Button); };
}

QString ContainsLikePattern(const QString& Text)
{
    // Example: 50%_A becomes %50[%][_]A%. Empty text gives %%, which matches any non-null value.
    QString pattern = QStringLiteral("%");
    for (QChar c : Text) {
        if (c == u'%' || c == u'_' || c == u'[')
            pattern += u'[' + QString(c) + u']';
        else
            pattern += c;
    }
    return pattern + u'%';
}

void TfrmSearch::SearchBtnClick(TObject*)
{
    // The query is closed first, so the new SQL line and parameter value take effect on Open.
    SearchQuery->Close();
    // ItemIndex 1 picks UNN. Any other value, including -1 when nothing is chosen, picks
    // namePredpr.
    const QString column = SearchRG->ItemIndex() == 1 ? QStringLiteral("UNN") : QStringLiteral("namePredpr");
    // Only one of two fixed column names enters the SQL text; the user's text goes only into the
    // SearchText parameter.
    SetLineFromEnd(SearchQuery->SQL(), kSearchFromEnd, QStringLiteral("AND ") + column + QStringLiteral(" LIKE :SearchText"));
    SearchQuery->Parameters()->ParamByName(QStringLiteral("SearchText"))->SetValue(Variant(ContainsLikePattern(SearchEdit->Text())));
    try {
        SearchQuery->Open();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // the catalog busy with a save that waits for another program, for one: the dialog stays
        SelectCurrentHit();
        // SelectCurrentHit has just cleared the status bar and the lookup, because the failed
        // query has no row. The message box shows the error text after a fixed prefix.
        Application->MessageBox(QStringLiteral("Поиск не выполнен: ") + e.Message(), Application->Title,
                                MB_OK | MB_ICONERROR);
        return;
    }
    // Moves to the first hit so that it is the one selected.
    SearchQuery->First();
    SelectCurrentHit();
}

void TfrmSearch::SearchRGClick(TObject*)
{
    // SetFocus raises on a control that cannot take focus, so CanFocus is checked first.
    if (SearchEdit->CanFocus())
        SearchEdit->SetFocus();
}

void TfrmSearch::DBNavigator1Click(TObject*, TNavigateBtn)
{
    SelectCurrentHit();
}

void TfrmSearch::CMDialogKey(TMessage& M)
{
    TForm::CMDialogKey(M);
    // Unlike the list dialogs, this sets ModalResult instead of calling Close, so a ShowModal ends
    // with mrCancel.
    if (M.Result == 0 && M.WParam == VK_ESCAPE) {
        SetModalResult(mrCancel);
        M.Result = 1;
    }
}

void TfrmSearch::SelectCurrentHit()
{
    // An inactive query and an empty one both count as no hit: the status text is emptied and the
    // lookup key set to Null.
    const bool none = !SearchQuery->Active() || SearchQuery->IsEmpty();
    SearchStatusBar->SetSimpleText(none ? QString() : SearchQuery->FieldByName(QStringLiteral("namePredpr"))->AsString());
    if (LookupCB)
        LookupCB->SetKeyValue(none ? Variant::Null() : SearchQuery->FieldByName(QStringLiteral("idPredpr"))->Value());
}
