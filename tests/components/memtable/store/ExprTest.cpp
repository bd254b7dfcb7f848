// Filter and aggregate expressions: compiled by the dataset framework's compiler and evaluated
// on memory records and views; hand-made compiled blocks for what the compiler never emits.
#include "StoreFixture.h"

#include <QtEndian>

#include <functional>
#include <random>

// Fixture around one record, rec (Code 5, Name Smith, Amount 120, plus the date D set in SetUp),
// which Eval uses whenever no other record is passed.
struct ExprTest : StoreFixture {
    TMemoryRecordEh* rec = nullptr;
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Adds a date-time field named D after the fixture's fields; the record below writes it as
        // field 3, after Code, Name and Amount.
        ds()->CreateField<TMTDateTimeDataFieldEh>()->SetFieldName("D");
        rec = Add(5, "Smith", Currency::FromInt(120));
        rec->Edit();
        // The 0.5 day fraction puts the time at noon, which the HOUR(D) = 12 case checks; the
        // value goes in through Edit and Post like any other change.
        rec->SetDataValue(3, dvvValueEh, Variant::FromDate(EncodeDate(2024, 3, 15) + 0.5));
        rec->Post();
    }
    // Compiles text as a filter against the store's field structure with the given options, then
    // evaluates it on r, or on rec when r is null; a text the compiler refuses raises from
    // ParseExpression.
    Variant Eval(const QString& text, TFilterOptions options = {}, TMemoryRecordEh* r = nullptr)
    {
        TDataSetExprParserEh p(nullptr, dsptFilterEh);
        p.DataStruct = ds();
        p.FilterOptions = options;
        p.ParseExpression(text);
        return p.EvaluateCompiledExpression(nullptr, r ? r : rec, 0);
    }
};

TEST_F(ExprTest, TableOfFilterExpressions)
{
    // Code, Name and Amount are all Null here; the cases on it show a Null Amount comparing below
    // 100 and a Null Name equal to the empty text, while IS NULL still tells it apart.
    TMemoryRecordEh* blank = Add(Variant::Null(), Variant::Null(), Variant::Null());
    // Each case gives the filter, the record to test (nullptr means rec), the expected verdict and
    // whether foCaseInsensitive is set; with it, 's%' matches Smith and 'smith' equals it.
    struct Case { const char* text; TMemoryRecordEh* on; bool expected; bool caseIns; } cases[] = {
        {"Name LIKE 'S%'", nullptr, true, false},
        {"Name LIKE 's%'", nullptr, false, false},
        {"Name LIKE 's%'", nullptr, true, true},
        {"Name = 'smith'", nullptr, true, true},
        {"Amount > 100", nullptr, true, false},
        {"Amount > 100", blank, false, false},
        {"Amount < 100", blank, true, false},
        {"Name = ''", blank, true, false},
        {"Name IS NULL", blank, true, false},
        {"Name IS NOT NULL", nullptr, true, false},
        {"Code IN (1, 5, 9)", nullptr, true, false},
        {"Code IN (1, 2)", nullptr, false, false},
        {"NOT (Code = 5)", nullptr, false, false},
        {"Code * 2 = 10 AND Code - 1 = 4", nullptr, true, false},
        {"Amount + 10 >= 130", nullptr, true, false},
        {"Name + 'x' = 'Smithx'", nullptr, true, false},
        {"UPPER(Name) = 'SMITH'", nullptr, true, false},
        {"LOWER(Name) <> 'smith'", nullptr, false, false},
        {"SUBSTRING(Name, 2) = 'mith'", nullptr, true, false},
        {"SUBSTRING(Name, 2, 2) = 'mi'", nullptr, true, false},
        {"YEAR(D) = 2024 AND MONTH(D) = 3 AND DAY(D) = 15", nullptr, true, false},
        {"HOUR(D) = 12", nullptr, true, false},
        {"Code > 3 OR Name = 'x'", nullptr, true, false},
        {"Code >= 5 AND Code <= 5", nullptr, true, false},
    };
    for (const Case& c : cases) {
        TFilterOptions o;
        if (c.caseIns)
            o.Include(foCaseInsensitive);
        EXPECT_EQ(Eval(c.text, o, c.on).AsBoolean(), c.expected) << c.text;
    }
}

TEST_F(ExprTest, TextFunctions)
{
    rec->Edit();
    // Name becomes 000120 so the trim cases have zeros at both ends.
    rec->SetDataValue(1, dvvValueEh, "000120");
    rec->Post();
    // TRIM with '0' strips zeros at both ends (000120 gives 12) and TRIMLEFT only the leading ones
    // (120); with the two-character '00' the expected text stays 000120.
    EXPECT_EQ(Eval("TRIM(Name, '0')").AsString(), "12");
    EXPECT_EQ(Eval("TRIMLEFT(Name, '0')").AsString(), "120");
    EXPECT_EQ(Eval("TRIM(Name, '00')").AsString(), "000120");
    // A Null Name gives Null from TRIM and SUBSTRING, not an empty text.
    TMemoryRecordEh* blank = Add(Variant::Null(), Variant::Null());
    EXPECT_TRUE(Eval("TRIM(Name)", {}, blank).IsNull());
    EXPECT_TRUE(Eval("SUBSTRING(Name, 2)", {}, blank).IsNull());
}

TEST_F(ExprTest, FilterVerdictOfNullIsAnError)
{
    // Flag becomes field 4; rec gets Flag true and keeps Code 5, so Flag AND Code < 3 is false,
    // not Null.
    ds()->CreateField<TMTBooleanDataFieldEh>()->SetFieldName("Flag");
    rec->Edit();
    rec->SetDataValue(4, dvvValueEh, true);
    rec->Post();
    TMemoryRecordEh* blank = Add(Variant::Null(), Variant::Null());
    TDataSetExprParserEh p(nullptr, dsptFilterEh);
    p.DataStruct = ds();
    EXPECT_FALSE(p.IsCurRecordInFilter(rec));   // nothing compiled
    p.ParseExpression("Flag AND Code < 3");
    EXPECT_FALSE(p.IsCurRecordInFilter(rec));
    // On blank, Flag and Code are both Null, so the filter is Null, and IsCurRecordInFilter raises
    // EVariantError instead of reading Null as false.
    EXPECT_THROW(p.IsCurRecordInFilter(blank), EVariantError);
}

// False decides an AND and true an OR, on whichever side it stands; otherwise a Null side makes
// the result Null.
TEST_F(ExprTest, AndOrWithANullSideGiveTheSameOnEitherSide)
{
    ds()->CreateField<TMTBooleanDataFieldEh>()->SetFieldName("Flag");
    // Code 1 with a Null Flag: Code > 3 is false and Code < 3 is true, so each case sets a known
    // side beside the Null one.
    TMemoryRecordEh* blank = Add(1, Variant::Null());
    const QString null = QStringLiteral("null");
    struct Case { const char* left; const char* op; const char* right; const char* expected; } cases[] = {
        {"Flag", "AND", "Code > 3", "false"},
        {"Flag", "OR", "Code < 3", "true"},
        {"Flag", "AND", "Code < 3", "null"},
        {"Flag", "OR", "Code > 3", "null"},
        {"Flag", "AND", "Flag", "null"},
    };
    // Turns a result into null, true or false, so a Null and a Boolean can be compared as text.
    const auto text = [&](const Variant& v) { return v.IsNull() ? null : QString(v.AsBoolean() ? "true" : "false"); };
    for (const Case& c : cases) {
        // Each case is evaluated as written and with its sides swapped, and both must give the
        // expected result.
        const QString l = QString("%1 %2 %3").arg(c.left, c.op, c.right);
        const QString r = QString("%1 %2 %3").arg(c.right, c.op, c.left);
        EXPECT_EQ(text(Eval(l, {}, blank)), QString(c.expected)) << qPrintable(l);
        EXPECT_EQ(text(Eval(r, {}, blank)), QString(c.expected)) << qPrintable(r);
    }
}

// Records read in place and values handed over by name give the same verdicts, errors included,
// over random records and random filters.
TEST_F(ExprTest, ValuesReadInPlaceAgreeWithValuesHandedOver)
{
    // A fixed seed keeps the random records and filters the same on every run.
    std::mt19937 rnd(20261213);
    const auto pick = [&rnd](std::initializer_list<const char*> from) {
        return QString::fromUtf8(*(from.begin() + std::uniform_int_distribution<int>(0, int(from.size()) - 1)(rnd)));
    };
    std::vector<TMemoryRecordEh*> recs{rec};
    for (int i = 0; i < 40; ++i) {
        // k 0, 1 or 2 makes Code, Name or Amount Null in turn; k 3 to 5 leaves all three set.
        const int k = int(rnd() % 6);
        const Variant code = k == 0 ? Variant::Null() : Variant(int(rnd() % 9));
        // Names mix case and Cyrillic letters, an empty text, digits and a text holding %, to
        // exercise case folding, comparison and LIKE.
        const Variant name = k == 1 ? Variant::Null() : Variant(pick({"Smith", "smith", "Иванов", "иВАНОВ", "Ёлкин", "", "50", "a%b"}));
        const Variant amount = k == 2 ? Variant::Null() : Variant(Currency::FromInt(int(rnd() % 300)));
        recs.push_back(Add(code, name, amount));
    }
    // An operand is a field, a literal or a computed expression; the last branch draws fields
    // again so they turn up more often.
    const auto operand = [&]() -> QString {
        switch (rnd() % 4) {
        case 0: return pick({"Code", "Name", "Amount"});
        case 1: return pick({"5", "120", "'Smith'", "'иванов'", "''", "'50'"});
        case 2: return pick({"UPPER(Name)", "Code * 2", "Name + 'x'", "Amount - 20"});
        default: return pick({"Name", "Code"});
        }
    };
    // At depth 0 only the four leaf forms are drawn; above it AND, OR, NOT or a plain step down
    // are possible as well, so condition(2) nests at most two levels.
    std::function<QString(int)> condition = [&](int depth) -> QString {
        switch (depth > 0 ? rnd() % 7 : rnd() % 4) {
        case 0: return operand() + pick({" = ", " <> ", " > ", " < ", " >= ", " <= "}) + operand();
        case 1: return pick({"Name", "UPPER(Name)"}) + " LIKE " + pick({"'S%'", "'%и%'", "'_mith'", "'%'", "'ив%'"});
        case 2: return pick({"Code", "Name"}) + " IN (" + operand() + ", " + operand() + ")";
        case 3: return pick({"Name", "Code", "Amount"}) + pick({" IS NULL", " IS NOT NULL"});
        case 4: return "(" + condition(depth - 1) + ")" + pick({" AND ", " OR "}) + "(" + condition(depth - 1) + ")";
        case 5: return "NOT (" + condition(depth - 1) + ")";
        default: return condition(depth - 1);
        }
    };
    // A result becomes its variant type and text, and a raise becomes its message, so the two
    // parsers must agree on type, value and any error.
    const auto verdict = [](auto&& eval) -> QString {
        try {
            const Variant v = eval();
            return QString::number(v.VarType()) + ":" + VarToStr(v);
        } catch (const Exception& e) {
            return "error: " + e.Message();
        }
    };
    int compiled = 0;
    for (int i = 0; i < 400; ++i) {
        const QString text = condition(2);
        const TFilterOptions options = rnd() % 2 ? TFilterOptions{foCaseInsensitive} : TFilterOptions{};
        TDataSetExprParserEh inPlace(nullptr, dsptFilterEh), handedOver(nullptr, dsptFilterEh);
        try {
            for (TDataSetExprParserEh* p : {&inPlace, &handedOver}) {
                p->DataStruct = ds();
                p->FilterOptions = options;
                p->ParseExpression(text);
            }
        } catch (const Exception&) {
            // The text is skipped for both parsers, which were given the same text and options.
            continue;   // a mix of kinds the compiler refuses
        }
        ++compiled;
        TMemoryRecordEh* current = nullptr;
        // handedOver gets each field value only through this callback, looked up by name in
        // current, and is evaluated with no record.
        handedOver.OnGetFieldValue = [&](const QString& Name) {
            return current->ValueRef(ds()->FindField(Name)->Index());
        };
        for (TMemoryRecordEh* r : recs) {
            // current must be set before either evaluation, since the callback reads through it.
            current = r;
            EXPECT_EQ(verdict([&] { return inPlace.EvaluateCompiledExpression(nullptr, r, 0); }),
                      verdict([&] { return handedOver.EvaluateCompiledExpression(nullptr, nullptr, 0); }))
                << qPrintable(text);
        }
    }
    // More than half of the 400 texts must compile, so the comparison covers more than the refused
    // mixes.
    EXPECT_GT(compiled, 200);
}

TEST(LikePattern, Cases)
{
    // Each case gives text, pattern and expected match with the last argument false: _ takes
    // exactly one character and % any run, empty included.
    struct Case { const char* text; const char* pattern; bool expected; } cases[] = {
        {"abc", "a_c", true}, {"abc", "a%b%b%c", false}, {"abc", "abc%", true}, {"", "%", true},
        {"", "a%", false}, {"abc", "%c", true}, {"abc", "%b%", true}, {"abc", "a%%c", true},
        {"abcd", "a_%_d", true}, {"abc", "b%", false}, {"abc", "%x", false}, {"abc", "ab", false},
        // what is left of the pattern when the text ends must take no character
        {"a", "a%c", false}, {"ab", "a%b%", true}, {"a", "a%%", true},
        // a "_" beside a "%" still takes one character
        {"a", "a_%", false}, {"ab", "a_%", true}, {"", "_%", false}, {"x", "%_", true}, {"a", "a%_", false},
        // "%" in the pattern is the wildcard also where the text holds a "%"
        {"a%bc", "a%c", true}, {"50%", "50%", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDataSetExprParserEh::MatchLikePattern(c.text, c.pattern, false), c.expected)
            << c.text << " LIKE " << c.pattern;
    // With the last argument true, 'ив%' matches Иванов although the case differs.
    EXPECT_TRUE(TDataSetExprParserEh::MatchLikePattern("Иванов", "ив%", true));
}

namespace {
// A compiled block made by hand: header, nodes (class, operator, words), literal pool.
struct Block {
    // nodes holds the node bytes and pool the literal pool that Bytes places after them.
    QByteArray nodes, pool;
    // Appends two little-endian 32-bit values, class then operator, then each word as a
    // little-endian 16-bit value (cut to 16 bits), and returns the node's byte offset in nodes.
    int Node(int cls, int op, std::initializer_list<int> words)
    {
        const int at = int(nodes.size());
        auto put32 = [&](int v) { char b[4]; qToLittleEndian<int32_t>(v, b); nodes.append(b, 4); };
        put32(cls);
        put32(op);
        for (int w : words) {
            char b[2];
            qToLittleEndian<uint16_t>(uint16_t(w), b);
            nodes.append(b, 2);
        }
        return at;
    }
    // Appends s and a zero byte to the pool and returns its offset there, for use as a node word.
    int Name(const char* s)
    {
        const int at = int(pool.size());
        pool.append(s);
        pool.append('\0');
        return at;
    }
    QByteArray Bytes() const
    {
        // The 10-byte zeroed header holds, as a 16-bit little-endian value at byte 8, 10 plus the
        // node bytes, which is where the pool begins; one node of 8 + 2 bytes puts it at 20.
        QByteArray h(10, '\0');
        qToLittleEndian<uint16_t>(uint16_t(10 + nodes.size()), h.data() + 8);
        return h + nodes + pool;
    }
};
}

TEST_F(ExprTest, WhatTheEvaluatorRefuses)
{
    // Loads the bytes straight into a parser, bypassing ParseExpression, and returns the message
    // that evaluating them on rec raises.
    auto run = [&](const Block& b) {
        TDataSetExprParserEh p(nullptr, dsptFilterEh);
        p.SetCompiled(b.Bytes());
        return ErrorOf([&] { p.EvaluateCompiledExpression(nullptr, rec, 0); });
    };
    Block unary;
    // The coGT operator on a unary node is refused with an operator error.
    unary.Node(ncUnary, coGT, {12});
    unary.Node(ncConst, coCONST2, {ecInteger, 4, 0});
    unary.pool.append(QByteArray(4, '\0'));
    EXPECT_EQ(run(unary), "Operator <1:5> not supported.");
    Block unknownType;
    // A constant whose type word is 0 is refused, and the message names that type.
    unknownType.Node(ncConst, coCONST2, {0, 4, 0});
    unknownType.pool.append(QByteArray(4, '\0'));
    EXPECT_EQ(run(unknownType), "Unsupported data type: [0].");
    Block func;
    func.Node(ncFunc, coFUNC2, {func.Name("FOO"), 0});
    EXPECT_EQ(run(func), "Unsupported function: FOO");
    Block args;
    // The lower-case name upper is still taken for UPPER, as the message shows, and zero arguments
    // is the wrong count for it.
    args.Node(ncFunc, coFUNC2, {args.Name("upper"), 0});
    EXPECT_EQ(run(args), "Incorrect number of arguments in function <UPPER>");
    Block other;
    // A tuple node alone raises nothing and evaluates to Null.
    other.Node(ncTuple, coTUPLE2, {});
    TDataSetExprParserEh p(nullptr, dsptFilterEh);
    p.SetCompiled(other.Bytes());
    EXPECT_TRUE(p.EvaluateCompiledExpression(nullptr, rec, 0).IsNull());
}

struct AggregateTest : StoreFixture {
    // SetUp attaches the view to the fixture data, so records added later are in it.
    std::unique_ptr<TRecordsViewEh> view = CreateUnique<TRecordsViewEh>(nullptr);
    void SetUp() override
    {
        StoreFixture::SetUp();
        view->SetMemTableData(data.get());
    }
    // Compiles text as an aggregate expression against the store's fields and computes it over the
    // view's records.
    Variant Calc(const QString& text)
    {
        TDataSetExprParserEh p(nullptr, dsptAggregateEh);
        p.DataStruct = ds();
        p.ParseExpression(text);
        return p.CalcAggregateValue(view.get());
    }
};

TEST_F(AggregateTest, AggregateFunctionsOverTheView)
{
    // With no records SUM is Null while COUNT(*) is 0.
    EXPECT_TRUE(Calc("SUM(Amount)").IsNull());
    EXPECT_EQ(Calc("COUNT(*)").AsInteger(), 0);
    Add(1, "b", Currency::FromInt(10));
    Add(2, Variant::Null(), Variant::Null());
    Add(3, "a", Currency::FromInt(20));
    // Amounts 10, Null and 20: SUM skips the Null (30), AVG divides 30 by all three records (10),
    // COUNT(Amount) counts the two set values and COUNT(*) all three.
    EXPECT_EQ(Calc("SUM(Amount)").AsDouble(), 30.0);
    EXPECT_EQ(Calc("AVG(Amount)").AsDouble(), 10.0);
    EXPECT_EQ(Calc("COUNT(Amount)").AsInteger(), 2);
    EXPECT_EQ(Calc("COUNT(*)").AsInteger(), 3);
    EXPECT_EQ(Calc("MAX(Amount)").AsDouble(), 20.0);
    EXPECT_TRUE(Calc("MIN(Amount)").IsNull());   // Null is the smallest value
    // Among b, Null and a, MAX of text is b.
    EXPECT_EQ(Calc("MAX(Name)").AsString(), "b");
    // An aggregate can sit inside a larger expression: SUM(Amount) * 2 is 60.
    EXPECT_EQ(Calc("SUM(Amount) * 2").AsDouble(), 60.0);
}

TEST_F(AggregateTest, AggregatesFollowTheView)
{
    // Both the aggregate and the collection must be active before a value is computed.
    TMTAggregatesEh* aggs = view->Aggregates();
    TMTAggregateEh* sum = aggs->Add();
    sum->SetExpression("SUM(Amount)");
    sum->SetActive(true);
    // An aggregate with no expression is active but its value stays Null.
    TMTAggregateEh* empty = aggs->Add();
    empty->SetActive(true);
    EXPECT_TRUE(sum->Value().IsNull());   // the collection is not active yet
    aggs->SetActive(true);
    // The sum follows each change: 10 after the first add, 15 after the second, 5 once the record
    // holding 10 is deleted.
    Add(1, "a", Currency::FromInt(10));
    EXPECT_EQ(sum->Value().AsDouble(), 10.0);
    Add(2, "b", Currency::FromInt(5));
    EXPECT_EQ(sum->Value().AsDouble(), 15.0);
    list()->DeleteRecord(0);
    EXPECT_EQ(sum->Value().AsDouble(), 5.0);
    EXPECT_TRUE(empty->Value().IsNull());
    // The sum's type is ftFloat although the amounts are currency, and its display name is its
    // expression.
    EXPECT_EQ(sum->DataType(), ftFloat);
    EXPECT_EQ(sum->DisplayName(), "SUM(Amount)");
    // Switching the collection off clears the value to Null.
    aggs->SetActive(false);
    EXPECT_TRUE(sum->Value().IsNull());
    aggs->SetActive(true);
    TMTAggregateEh* bad = aggs->Add();
    bad->SetExpression("SUM(Nope)");
    // A field that does not exist makes SetActive raise and leaves the aggregate inactive.
    EXPECT_THROW(bad->SetActive(true), Exception);
    EXPECT_FALSE(bad->Active());
}
