// What the import suites share: grids over in-memory tables of chosen fields on one shown form,
// the table's content as text to compare (each value with its type), and the streams.
#pragma once

#include "components/output/DBGridEhImpExp.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "support/AppEnvironment.h"
#include "support/DialogScript.h"
#include "support/TypedTables.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace importtest {

using namespace testsupport;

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
        const int top = 5 + 120 * (++FGrids % 4);
        TDBGridEh* grid = MakeTypedGrid(form.get(), TRect(5, top, 885, top + 110), Fields, Rows);
        grid->Handle();
        QCoreApplication::processEvents();
        return grid;
    }
    static TDataSet* Table(TDBGridEh* Grid) { return Grid->DataSource()->DataSet(); }

    static QStringList Dump(TDataSet* DS) { return DumpWithTypes(DS); }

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
