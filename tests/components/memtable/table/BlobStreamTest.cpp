// Blob streams over memo, wide memo and binary fields in every mode, and object reference fields.
#include "components/memtable/MemTableEh.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct BlobStreamTest : ::testing::Test {
    // The tables of these tests are created with owner as their owner.
    std::unique_ptr<TComponent> owner = CreateUnique<TComponent>(nullptr);
    TMemTableEh* t = Create<TMemTableEh>(owner.get());
    std::vector<QString> handled;

    void SetUp() override
    {
        TMTDataStructEh* ds = t->RecordsStore()->DataStruct();
        ds->BuildDataFieldForDef("Code", ftInteger, 0, 0);
        ds->BuildDataFieldForDef("Memo", ftMemo, 0, 0);
        ds->BuildDataFieldForDef("Wide", ftWideMemo, 0, 0);
        ds->BuildDataFieldForDef("Data", ftBlob, 0, 0);
        t->Open();
        // The blob is sized explicitly to 3 because it starts with a zero byte. Reads and writes
        // go by length, so the zero and 0xFF both survive.
        t->AppendRecord({Variant(1), Variant::FromString("Привет"), Variant::FromOleStr("Ωmega✓"),
                         VarArrayFromBytes(QByteArray("\x00\x01\xFF", 3))});
        // This record is used to show that a Null blob reads as an empty byte array rather than
        // failing.
        t->AppendRecord({Variant(2), Variant::Null(), Variant::Null(), Variant::Null()});
        t->First();
        // Routes unhandled exceptions into handled. TearDown clears the handler again so no later
        // test calls into a destroyed fixture.
        ApplicationHandleException = TNotifyEvent(this, &BlobStreamTest::Handle);
    }
    void TearDown() override { ApplicationHandleException = TNotifyEvent(); }
    // Called from inside an active catch. The bare throw rethrows the current exception so its
    // message can be taken, and only Exception-derived ones are recorded. With no exception
    // active, a bare throw calls std::terminate.
    void Handle(TObject*)
    {
        try {
            throw;
        } catch (const Exception& e) {
            handled.push_back(e.Message());
        }
    }

    std::unique_ptr<TStream> Open(const char* field, TBlobStreamMode mode)
    {
        return std::unique_ptr<TStream>(t->CreateBlobStream(t->FieldByName(field), mode));
    }
    QByteArray Read(const char* field)
    {
        auto s = Open(field, bmRead);
        // Seeks to the start and reads Size() bytes, so the whole blob comes back. For "Привет" in
        // Memo that is 6 bytes.
        s->Seek(0, soBeginning);
        return s->ReadBytes(s->Size());
    }
    // With bmWrite the stream starts empty, so the bytes replace the value. With bmReadWrite and
    // atEnd the old bytes stay and the new ones are appended. The write-back happens when s leaves
    // scope at the end of this method.
    void Write(const char* field, TBlobStreamMode mode, const QByteArray& bytes, bool atEnd = false)
    {
        auto s = Open(field, mode);
        if (atEnd)
            s->Seek(0, soEnd);
        s->WriteBytes(bytes);
    }
    // Reads through the field rather than a stream, so it shows what a stream's write-back left in
    // the record buffer.
    QString Text(const char* field) { return t->FieldByName(field)->AsString(); }
};

TEST_F(BlobStreamTest, ReadingGivesTheBytesOfEachKindOfField)
{
    EXPECT_EQ(Read("Memo"), UnicodeToCP1251("Привет"));
    EXPECT_EQ(Read("Memo").size(), 6);   // one byte a character
    // The wide memo reads as two-byte units, low byte first: the 6 characters of "Ωmega✓" give 12
    // bytes.
    const QByteArray wide = Read("Wide");
    ASSERT_EQ(wide.size(), 12);          // two bytes a character
    EXPECT_EQ(uint8_t(wide[0]), 0xA9);   // Ω is U+03A9, low byte first
    EXPECT_EQ(uint8_t(wide[1]), 0x03);
    EXPECT_EQ(Read("Data"), QByteArray("\x00\x01\xFF", 3));
    // The second record is all Null: every blob read gives an empty array without an error.
    t->Next();
    EXPECT_EQ(Read("Memo"), QByteArray());
    EXPECT_EQ(Read("Data"), QByteArray());
}

TEST_F(BlobStreamTest, WritingModesAndTheirErrors)
{
    // Opening for writing outside Edit or Insert is refused at open time, for both writing modes.
    EXPECT_EQ(ErrorOf([&] { Open("Memo", bmWrite); }), "Dataset not in edit or insert mode");
    EXPECT_EQ(ErrorOf([&] { Open("Data", bmReadWrite); }), "Dataset not in edit or insert mode");
    // The field kind is checked even for a read: an integer field cannot give a blob stream.
    EXPECT_EQ(ErrorOf<EInvalidCast>([&] { Open("Code", bmRead); }), "Invalid class typecast");

    t->Edit();
    {
        auto s = Open("Memo", bmWrite);
        EXPECT_EQ(s->Size(), 0);   // starts empty; dropped unwritten it changes nothing
    }
    EXPECT_EQ(Text("Memo"), "Привет");
    // bmWrite replaces the whole text: "Привет" becomes "Счёт".
    Write("Memo", bmWrite, UnicodeToCP1251("Счёт"));
    EXPECT_EQ(Text("Memo"), "Счёт");
    // bmReadWrite keeps the current bytes and atEnd appends to them: "Счёт" plus " №5" gives "Счёт
    // №5".
    Write("Memo", bmReadWrite, UnicodeToCP1251(" №5"), true);
    EXPECT_EQ(Text("Memo"), "Счёт №5");
    Write("Wide", bmReadWrite, QByteArray("\x13\x27", 2), true);   // U+2713 appended
    EXPECT_EQ(Text("Wide"), QString::fromUtf8("Ωmega✓✓"));
    // bmWrite replaces the three stored bytes with two, and the trailing zero byte is kept because
    // the length is explicit.
    Write("Data", bmWrite, QByteArray("\x07\x00", 2));
    t->Post();
    EXPECT_EQ(Text("Memo"), "Счёт №5");
    EXPECT_EQ(Read("Data"), QByteArray("\x07\x00", 2));
    // After Post the wide memo still holds a wide string variant; it is not turned into a byte
    // array.
    EXPECT_EQ(t->FieldByName("Wide")->AsVariant().VarType(), varOleStr);

    // Emptied through a stream, the field holds Null.
    t->Edit();
    {
        auto s = Open("Memo", bmWrite);
        // Truncate is not on TStream, hence the cast. At position 0 it cuts the stream to nothing,
        // and the write-back then stores Null.
        static_cast<TMemBlobStreamEh*>(s.get())->Truncate();
    }
    {
        auto s = Open("Data", bmReadWrite);
        // SetSize(0) on a read-write stream empties the field the same way.
        s->SetSize(0);
    }
    t->Post();
    EXPECT_TRUE(t->FieldByName("Memo")->IsNull());
    EXPECT_TRUE(t->FieldByName("Data")->IsNull());

    // A read-only field refuses a writing stream with the field's own message, while reading
    // through a stream still works.
    t->FieldByName("Memo")->SetReadOnly(true);
    t->Edit();
    EXPECT_EQ(ErrorOf([&] { Open("Memo", bmWrite); }), "Field 'Memo' cannot be modified");
    EXPECT_EQ(ErrorOf([&] { Read("Memo"); }), "<no error>");
    t->Cancel();
    // Every refusal in this test was thrown at the call itself; none came from a stream's
    // write-back.
    EXPECT_TRUE(handled.empty());
}

TEST_F(BlobStreamTest, CancelledEditGivesTheOldBlobBack)
{
    t->Edit();
    Write("Memo", bmWrite, UnicodeToCP1251("черновик"));
    // During the edit, a read sees the edited buffer, not the stored record.
    EXPECT_EQ(Read("Memo"), UnicodeToCP1251("черновик"));
    t->Cancel();
    EXPECT_EQ(Read("Memo"), UnicodeToCP1251("Привет"));
    // Looks straight at store record 0, field index 1 (Memo): the draft never reached the store.
    EXPECT_EQ(t->RecordsStore()->RecordsList()->Rec(0)->ValueRef(1).AsString(), "Привет");

    // A stream still open when the edit is cancelled and the cursor moves to another record
    // must not write there: the write-back is reported and both records keep their values.
    t->Edit();
    // Opened during the edit of record 1 and kept alive across the Cancel and the move to record
    // 2.
    auto s = Open("Memo", bmReadWrite);
    s->WriteBytes("xx");
    t->Cancel();
    t->Next();
    t->Edit();
    // The write-back happens here, while the table is again in Edit, but on another record and
    // another edit. It is reported through the application handler, not thrown at this point.
    s.reset();
    t->Post();
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], "Dataset not in edit or insert mode");
    EXPECT_TRUE(t->FieldByName("Memo")->IsNull());
    t->First();
    EXPECT_EQ(Text("Memo"), "Привет");
}

TEST_F(BlobStreamTest, InsertedRecordTakesItsBlobFromAStream)
{
    t->Append();
    t->FieldByName("Code")->SetAsInteger(3);
    // The stream writes into the buffer of the record being appended, and Post stores it together
    // with Code 3.
    Write("Data", bmWrite, QByteArray("abc"));
    t->Post();
    EXPECT_EQ(Read("Data"), QByteArray("abc"));
    EXPECT_EQ(t->RecordCount(), 3);
}

// ---------------------------------------------------------------- object references

TEST(RefObjectFieldTest, HoldsAFullWidthObjectReference)
{
    auto owner = CreateUnique<TComponent>(nullptr);
    auto* t = Create<TMemTableEh>(owner.get());
    auto* target = Create<TComponent>(owner.get());
    TMTDataStructEh* ds = t->RecordsStore()->DataStruct();
    ds->BuildDataFieldForDef("Code", ftInteger, 0, 0);
    // A field defined as ftUnknown comes out as a TRefObjectField once the table is open; the
    // dynamic_cast checks this.
    ds->BuildDataFieldForDef("Obj", ftUnknown, 0, 0);
    t->Open();
    auto* f = dynamic_cast<TRefObjectField*>(t->FieldByName("Obj"));
    ASSERT_NE(f, nullptr);
    t->Append();
    f->SetValue(target);
    t->Post();
    EXPECT_EQ(f->Value(), target);
    // As a variant, the field gives back the same address that SetValue was given.
    EXPECT_EQ(f->AsVariant().AsObject(), static_cast<void*>(target));
    t->Edit();
    // Setting Null through the variant clears the reference, so Value() becomes nullptr.
    f->SetAsVariant(Variant::Null());
    t->Post();
    EXPECT_EQ(f->Value(), nullptr);

    // A field made on its own, with no dataset, cannot give a value and names itself in the error.
    auto* loose = Create<TRefObjectField>(owner.get());
    loose->SetFieldName("Loose");
    EXPECT_EQ(ErrorOf([&] { loose->Value(); }), "Field 'Loose' has no dataset");
}


// ---------------------------------------------------------------- kinds kept but not written

TEST_F(BlobStreamTest, KindsTheTableCannotWriteAreRefusedAndKeepTheirLoadedValue)
{
    // A field type, the field name, and the value put straight into the store for it.
    struct Case {
        TFieldType type;
        const char* field;
        Variant stored;
    };
    const Case cases[] = {
        {ftFmtMemo, "Rtf", Variant::FromString("{\\rtf1 a}")},
        {ftParadoxOle, "POle", VarArrayFromBytes(QByteArray("\x01\x02", 2))},
        {ftDBaseOle, "DOle", VarArrayFromBytes(QByteArray("\x03", 1))},
        {ftTypedBinary, "Typed", VarArrayFromBytes(QByteArray("\x00\xFF", 2))},
    };
    // A second table owned by the fixture's owner; its fields are built in cases order, so field i
    // matches cases[i].
    auto* u = Create<TMemTableEh>(owner.get());
    TMTDataStructEh* ds = u->RecordsStore()->DataStruct();
    for (const Case& c : cases)
        ds->BuildDataFieldForDef(c.field, c.type, 0, 0);
    // The values arrive as a load puts them, straight into the store.
    TMemoryRecordEh* r = u->RecordsStore()->RecordsList()->NewRecord();
    for (int i = 0; i < int(std::size(cases)); ++i)
        r->SetDataValue(i, dvvValueEh, cases[i].stored);
    r->Post();
    u->Open();
    ASSERT_EQ(u->RecordCount(), 1);

    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.field);
        TField* f = u->FieldByName(c.field);
        // The expected refusal is formed from the type's name and the field's name, so it differs
        // for each case.
        const QString refused = QStringLiteral("Неподдерживаемый тип (%1) для поля %2")
                                    .arg(QString::fromLatin1(FieldTypeName(c.type)), QString::fromLatin1(c.field));
        EXPECT_FALSE(f->IsNull());   // reading is fine
        u->Edit();
        // Setting through the field is refused at the call, whether the value is Null or a string.
        EXPECT_EQ(ErrorOf([&] { f->SetAsVariant(Variant::Null()); }), refused);
        EXPECT_EQ(ErrorOf([&] { f->SetAsString("new"); }), refused);
        // Cleared because the stream's refusal arrives through the application handler, not at the
        // write.
        handled.clear();
        {
            std::unique_ptr<TStream> s(u->CreateBlobStream(f, bmWrite));
            s->WriteBytes(QByteArray("zz"));
        }
        EXPECT_EQ(handled, std::vector<QString>{refused});
        u->Post();
        // CompareValuesEh gives 0: the stored value is still the loaded one after Post.
        EXPECT_EQ(CompareValuesEh(r->Data()[i], c.stored), 0);
        EXPECT_FALSE(f->IsNull());
    }
}

}  // namespace

// A stream that outlives the edit it was opened in writes nowhere, whether the edit was
// cancelled, the table closed (its fields made anew) or the table freed: the write-back is
// reported and the record keeps its value.
TEST_F(BlobStreamTest, AStreamOutlivingItsEditWritesNowhere)
{
    struct Case {
        const char* route;
        // Runs while the stream is still open, so the write-back that follows targets an edit that
        // no longer exists.
        std::function<void(BlobStreamTest&)> end;   // ends the edit and starts another, or frees the table
    };
    const Case cases[] = {
        {"cancelled, the same record edited again", [](BlobStreamTest& f) { f.t->Cancel(); f.t->Edit(); }},
        {"closed and opened, the same record edited again",
         [](BlobStreamTest& f) { f.t->Close(); f.t->Open(); f.t->Edit(); }},
        {"cancelled insert, another inserted", [](BlobStreamTest& f) { f.t->Cancel(); f.t->Append(); }},
        {"table freed", [](BlobStreamTest& f) { delete f.t; f.t = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        handled.clear();
        if (!t) {
            t = Create<TMemTableEh>(owner.get());
            t->RecordsStore()->DataStruct()->BuildDataFieldForDef("Memo", ftMemo, 0, 0);
            t->Open();
            t->AppendRecord({Variant::FromString("Привет")});
        }
        t->First();
        // Only the third route contains "insert", so only it appends instead of editing.
        const bool insert = QByteArray(c.route).contains("insert");
        insert ? t->Append() : t->Edit();
        auto s = Open("Memo", bmReadWrite);
        s->WriteBytes("draft");
        // In the first two routes the table is again in Edit on the same record, yet the stream's
        // write-back still reports the same error once.
        c.end(*this);
        s.reset();
        EXPECT_EQ(handled, std::vector<QString>{"Dataset not in edit or insert mode"});
        // The freed route has no table left to check.
        if (!t)
            continue;
        if (insert) {
            // The newly appended row shows Null: the "draft" of the cancelled insert did not carry
            // over.
            EXPECT_TRUE(t->FieldByName("Memo")->IsNull());
            t->Cancel();
        } else {
            // The edited record keeps "Привет" both before and after the new edit is posted.
            EXPECT_EQ(Text("Memo"), "Привет");
            t->Post();
            EXPECT_EQ(Text("Memo"), "Привет");
        }
    }
}
