// What the import suites share: grids over in-memory tables of chosen fields on one shown form,
// the table's content as text to compare (each value with its type), and the streams.
#pragma once

#include "components/output/DBGridEhImpExp.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "support/AppEnvironment.h"
#include "support/DialogScript.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace importtest {

using namespace testsupport;

struct TFieldSpec {
    const char* Name;
    TFieldType Type;
    int Size = 0;
};

class ImportFixture : public ::testing::Test {
public:
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);

    void SetUp() override
    {
        form->SetBounds(0, 0, 900, 600);
        form->Show();
    }
    void TearDown() override { form.reset(); }

    // A grid with one column per field, over a new table holding the rows.
    TDBGridEh* MakeGrid(std::initializer_list<TFieldSpec> Fields,
                        std::initializer_list<std::vector<Variant>> Rows = {})
    {
        auto* table = Create<TMemTableEh>(form.get());
        for (const TFieldSpec& f : Fields)
            table->FieldDefs()->Add(QString::fromLatin1(f.Name), f.Type, f.Size);
        table->CreateDataSet();
        for (const std::vector<Variant>& r : Rows)
            table->AppendRecord(r);
        table->First();
        auto* src = Create<TDataSource>(form.get());
        src->SetDataSet(table);
        auto* grid = Create<TDBGridEh>(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(5, 5 + 120 * (++FGrids % 4), 880, 110);
        grid->SetDataSource(src);
        grid->Handle();
        QCoreApplication::processEvents();
        return grid;
    }
    static TDataSet* Table(TDBGridEh* Grid) { return Grid->DataSource()->DataSet(); }

    // Every record, each value with its type: "Integer 1 | String Альфа | Null".
    static QStringList Dump(TDataSet* DS)
    {
        QStringList rows;
        const TBookmark at = DS->Bookmark();
        DS->First();
        while (!DS->Eof()) {
            QStringList cells;
            for (int i = 0; i < DS->FieldCount(); ++i) {
                const Variant v = DS->Fields()->Fields(i)->Value();
                QString text;
                if (v.IsArray())
                    for (int k = v.ArrayLowBound(); k <= v.ArrayHighBound(); ++k)
                        text += QStringLiteral("%1").arg(v.GetElement(k).AsInteger(), 2, 16, QLatin1Char('0'));
                else
                    text = VarToStr(v);
                cells << (v.IsNull() ? QStringLiteral("Null") : VarTypeAsText(v.VarType()) + u' ' + text);
            }
            rows << cells.join(QStringLiteral(" | "));
            DS->Next();
        }
        DS->GotoBookmark(at);
        return rows;
    }

    static QByteArray Export(TDBGridEhExportClass Class, TDBGridEh* Grid, bool All = true)
    {
        TBytesStream s;
        ExportGridToStream(Class, Grid, &s, All);
        return s.Bytes();
    }
    static void Import(TDBGridEhImportClass Class, TDBGridEh* Grid, const QByteArray& Bytes, bool All = false)
    {
        TBytesStream s(Bytes);
        ImportGridFromStream(Class, Grid, &s, All);
    }

private:
    int FGrids = 0;
};

inline std::string Lines(const QStringList& L) { return L.join(u'\n').toStdString(); }

}  // namespace importtest
