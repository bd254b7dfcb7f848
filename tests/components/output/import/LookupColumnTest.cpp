// A column shown through a lookup field: a copy carries its keys, a paste puts them back, and a
// pasted text finds its key by the name it shows.
#include "ImportFixtures.h"

using namespace importtest;

namespace {

// Records of a code and a kind, the kind shown by its name from a shared list of kinds.
class LookupColumn : public ImportFixture {
public:
    TMemTableEh* kinds = nullptr;
    TDBGridEh* LookupGrid(std::vector<Variant> keys)
    {
        if (!kinds) {
            kinds = Create<TMemTableEh>(form.get());
            kinds->FieldDefs()->Add(QStringLiteral("Id"), ftInteger);
            kinds->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
            kinds->CreateDataSet();
            kinds->AppendRecord({Variant(1), Variant(QStringLiteral("Приход"))});
            kinds->AppendRecord({Variant(2), Variant(QStringLiteral("Расход"))});
        }
        auto* t = Create<TMemTableEh>(form.get());
        auto* code = Create<TIntegerField>(form.get());
        code->SetFieldName(QStringLiteral("Code"));
        code->SetDataSet(t);
        auto* kind = Create<TIntegerField>(form.get());
        kind->SetFieldName(QStringLiteral("KindId"));
        kind->SetDataSet(t);
        auto* name = Create<TStringField>(form.get());
        name->SetFieldName(QStringLiteral("KindName"));
        name->SetFieldKind(fkLookup);
        name->SetKeyFields(QStringLiteral("KindId"));
        name->SetLookupDataSet(kinds);
        name->SetLookupKeyFields(QStringLiteral("Id"));
        name->SetLookupResultField(QStringLiteral("Name"));
        name->SetSize(20);
        name->SetDataSet(t);
        t->CreateDataSet();
        int i = 1;
        for (const Variant& k : keys)
            t->AppendRecord({Variant(i++), k});
        t->First();
        auto* src = Create<TDataSource>(form.get());
        src->SetDataSet(t);
        auto* g = Create<TDBGridEh>(form.get());
        g->SetParent(form.get());
        g->SetBounds(5, 5 + 150 * (n++ % 4), 600, 140);
        g->SetDataSource(src);
        g->Columns()->Clear();
        g->Columns()->Add()->SetFieldName(QStringLiteral("Code"));
        g->Columns()->Add()->SetFieldName(QStringLiteral("KindName"));
        g->Handle();
        QCoreApplication::processEvents();
        return g;
    }
    int n = 0;
};

TEST_F(LookupColumn, ACopyCarriesTheKeysAndATextFindsTheKeyByItsName)
{
    TDBGridEh* source = LookupGrid({Variant(2), Variant(1)});
    const QByteArray stream = Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, source);
    // The kinds travel as their keys ("2"), in UTF-16 text.
    EXPECT_TRUE(stream.contains(QByteArray::fromHex("07020000003200")));
    TDBGridEh* target = LookupGrid({Variant::Null(), Variant::Null()});
    Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, stream, true);
    EXPECT_EQ(Lines(Dump(Table(target))), Lines(Dump(Table(source))));

    TDBGridEh* typed = LookupGrid({Variant::Null(), Variant::Null()});
    Import(MakeImporter<TDBGridEhImportAsText>, typed,
           UnicodeToCP1251(QStringLiteral("7\tрасх\r\n8\tПРИХОД")) + QByteArray(1, 0), true);
    EXPECT_EQ(Lines(Dump(Table(typed))), "Integer 7 | Integer 2 | String Расход\n"
                                         "Integer 8 | Integer 1 | String Приход");
}

}  // namespace
