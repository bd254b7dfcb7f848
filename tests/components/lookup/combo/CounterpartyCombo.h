// The four counterparties the combo box tests choose from (key "idPredpr", name
// "NamePredprShort"), and a form holding the combo box and an edit to take the focus away.
#pragma once

#include "components/lookup/DBLookupEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "support/EditorFixtures.h"

#include <memory>
#include <utility>

class TCounterpartyCombo {
public:
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TMemTableEh* list = nullptr;
    TDataSource* listSource = nullptr;
    TDBLookupComboboxEh* combo = nullptr;
    TDBEditEh* other = nullptr;

    void MakeListAndControls()
    {
        list = Create<TMemTableEh>(form.get());
        list->FieldDefs()->Add(QStringLiteral("idPredpr"), ftInteger);
        list->FieldDefs()->Add(QStringLiteral("NamePredprShort"), ftString, 60);
        list->CreateDataSet();
        for (auto [id, name] : std::initializer_list<std::pair<int, const char*>>{
                 {10, "Абв"}, {20, "Альфа-Торг"}, {30, "Беларусбанк"}, {40, "ЗАО Вега"}})
            list->AppendRecord({Variant(id), Variant(QString::fromUtf8(name))});
        list->First();
        listSource = Create<TDataSource>(form.get());
        listSource->SetDataSet(list);

        form->SetBounds(100, 100, 400, 200);
        combo = testsupport::PlaceOn<TDBLookupComboboxEh>(form.get(), 10, 10, 200, 22);
        other = testsupport::PlaceOn<TDBEditEh>(form.get(), 10, 60, 160, 22);
    }
};
