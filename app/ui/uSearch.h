// The enterprise search: finds enterprises of the summary database by a part of the name or of
// the taxpayer number and selects each hit in the caller's lookup combo box.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TRadioGroup;
class TEdit;
class TButton;
class TStatusBar;
class TADOQuery;
class TDataSource;
class TDataSet;
class TDBLookupComboboxEh;

enum TNavigateBtn { nbPrior, nbNext };
using TNavClickEvent = Delegate<void(TObject* Sender, TNavigateBtn Button)>;

// Two buttons that move the data source's dataset to the prior and the next row.
class TDBNavigator : public TPanel {
    DOV_PERSISTENT(TDBNavigator, TPanel)
public:
    explicit TDBNavigator(TComponent* AOwner);
    void AfterConstruction() override;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    TButton* Button(TNavigateBtn Which) const { return Which == nbPrior ? FPrior : FNext; }
    // Moves the dataset as the button does, then runs OnNavigate.
    void BtnClick(TNavigateBtn Which);

    TNavClickEvent OnNavigate;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Resize() override;

private:
    TDataSource* FDataSource = nullptr;
    TButton* FPrior = nullptr;
    TButton* FNext = nullptr;
};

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

private:
    void SelectCurrentHit();
};

// The text as a LIKE pattern that matches it anywhere and literally: the pattern characters
// of the text are bracketed.
QString ContainsLikePattern(const QString& Text);
