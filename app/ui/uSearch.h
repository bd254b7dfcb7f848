// The enterprise search: finds enterprises of the summary database by a part of the name or of
// the taxpayer number and selects each hit in the caller's lookup combo box.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/dbctrls/DBCtrls.h"

class TRadioGroup;
class TEdit;
class TButton;
class TStatusBar;
class TADOQuery;
class TDataSource;
class TDataSet;
class TDBLookupComboboxEh;

class TfrmSearch : public TForm {
    DOV_PERSISTENT(TfrmSearch, TForm)
public:
    TfrmSearch(TComponent* AOwner, TDBLookupComboboxEh* ALookupCB);
    void AfterConstruction() override;

    TRadioGroup* SearchRG = nullptr;
    TEdit* SearchEdit = nullptr;
    TButton* SearchBtn = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;
    TStatusBar* SearchStatusBar = nullptr;
    TADOQuery* SearchQuery = nullptr;
    TDataSource* SearchDataSource = nullptr;
    // The selector that receives the hit.
    TDBLookupComboboxEh* LookupCB = nullptr;

    void SearchBtnClick(TObject* Sender);
    void SearchRGClick(TObject* Sender);
    void DBNavigator1Click(TObject* Sender, TNavigateBtn Button);

protected:
    // Esc closes the dialog as a Cancel button would.
    void CMDialogKey(TMessage& M) override;

private:
    void SelectCurrentHit();
};

// The text as a LIKE pattern that matches it anywhere and literally: the pattern characters
// of the text are bracketed.
QString ContainsLikePattern(const QString& Text);
