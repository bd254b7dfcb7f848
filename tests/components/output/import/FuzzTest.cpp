// Damaged and random input for the importers, with a fixed seed: each import goes in or is
// refused with the format error, a refused one changes nothing, and no allocation grows with a
// size the input only claims. DOV_FUZZ_ROUNDS raises the number of rounds (run so under the
// sanitizer build).
#include "ImportFixtures.h"
#include "support/Sanitizers.h"

#include <QFile>

#include <random>
#include <sys/resource.h>
#include <unistd.h>

using namespace importtest;

#ifdef DOV_ADDRESS_SANITIZER
// Under the address sanitizer no single allocation of this suite may exceed 256 MB.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=256"; }
#endif

namespace {

// Without the sanitizer, the address space may grow by 256 MB at most while alive: a buffer
// sized by a length the stream only claims fails to be made.
class TAllocationLimit {
public:
    TAllocationLimit()
    {
#ifndef DOV_ADDRESS_SANITIZER
        getrlimit(RLIMIT_AS, &FOld);
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return;
        const rlim_t used = rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(sysconf(_SC_PAGESIZE));
        struct rlimit lim = FOld;
        lim.rlim_cur = std::min<rlim_t>(FOld.rlim_max, used + (rlim_t(256) << 20));
        FSet = setrlimit(RLIMIT_AS, &lim) == 0;
#endif
    }
    ~TAllocationLimit()
    {
        if (FSet)
            setrlimit(RLIMIT_AS, &FOld);
    }
    TAllocationLimit(const TAllocationLimit&) = delete;
    TAllocationLimit& operator=(const TAllocationLimit&) = delete;

private:
    struct rlimit FOld {};
    bool FSet = false;
};

int Rounds()
{
    const int n = qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS");
    return n > 0 ? n : 200;
}

// One random damage: a cut, changed bytes, inserted bytes, a length-sized word or a repeat.
QByteArray Damaged(QByteArray b, std::mt19937& rng)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int kind = pick(0, 5);
    const int at = b.isEmpty() ? 0 : pick(0, int(b.size()) - 1);
    switch (kind) {
    case 0:
        b.truncate(at);
        break;
    case 1:
        for (int i = pick(1, 4); i > 0 && !b.isEmpty(); --i)
            b[pick(0, int(b.size()) - 1)] = char(pick(0, 255));
        break;
    case 2: {
        QByteArray extra;
        for (int i = pick(1, 8); i > 0; --i)
            extra.append(char(pick(0, 255)));
        b.insert(at, extra);
        break;
    }
    case 3: {
        static const int32_t words[] = {-1, 0x7FFFFFFF, 0x40000000, int32_t(0x80000000), 1 << 20, 3};
        const int32_t w = words[pick(0, 5)];
        b.replace(at, 4, QByteArray(reinterpret_cast<const char*>(&w), 4));
        break;
    }
    case 4:
        b.insert(at, b.mid(pick(0, int(b.size())), pick(1, 20)));
        break;
    default:
        // A tag byte anywhere (a cut may have left nothing to change).
        if (!b.isEmpty())
            b[at] = char(pick(0, 9));
        break;
    }
    return b;
}

class ImportFuzz : public ImportFixture {
public:
    TDialogHook previous;
    void SetUp() override
    {
        ImportFixture::SetUp();
        // Values of the wrong type are skipped.
        previous = SetDialogHook([](TDialogCall&) -> std::optional<int> { return mrYes; });
    }
    void TearDown() override
    {
        SetDialogHook(previous);
        ImportFixture::TearDown();
    }

    void Run(TDBGridEhImportClass Class, TDBGridEh* Target, const QByteArray& Input, bool All,
             const QStringList& Messages)
    {
        TDataSet* ds = Table(Target);
        const QStringList before = Dump(ds);
        try {
            TAllocationLimit limit;
            Import(Class, Target, Input, All);
        } catch (const Exception& e) {
            EXPECT_TRUE(Messages.contains(e.Message())) << e.Message().toStdString();
            EXPECT_EQ(Lines(Dump(ds)), Lines(before)) << Input.toHex().toStdString();
        }
        ASSERT_EQ(ds->State(), dsBrowse) << Input.toHex().toStdString();
        ASSERT_FALSE(ds->ControlsDisabled());
        // Keep the target small between rounds.
        while (ds->RecordCount() > 6) {
            ds->Last();
            ds->Delete();
        }
    }
};

TEST_F(ImportFuzz, DamagedInterchangeStreams)
{
    const std::initializer_list<TFieldSpec> fields = {
        {"Code", ftInteger}, {"Name", ftString, 20}, {"Sum", ftFloat}, {"Wide", ftWideString, 20}, {"Date", ftDate}};
    TDBGridEh* source = MakeGrid(
        fields, {{Variant(1), Variant(QStringLiteral("Альфа")), Variant(10.5), Variant(QStringLiteral("日本")),
                  Variant::FromDate(43922)},
                 {Variant(2), Variant::Null(), Variant::Null(), Variant(QStringLiteral("😀")), Variant::Null()}});
    TDBGridEh* target = MakeGrid(fields, {{Variant(9), Variant(QStringLiteral("x")), Variant(1.0), Variant(QStringLiteral("y")),
                                           Variant::FromDate(1)}});
    const QByteArray good = Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, source);
    const QStringList messages = {QStringLiteral("TDBGridEhImportAsVCLDBIF.ReadPrefix: Неверный формат VCLDBIF")};
    std::mt19937 rng(20261212);
    for (int round = 0; round < Rounds(); ++round) {
        QByteArray input = Damaged(good, rng);
        if (round % 3 == 0)
            input = Damaged(input, rng);
        QStringList expected = messages;
        for (int tag = 8; tag < 256; ++tag)
            expected << QStringLiteral("ReadValueFromVCLDBIFStream: Unixpected value type: %1").arg(tag);
        Run(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, input, round % 2 == 1, expected);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(ImportFuzz, RandomTexts)
{
    TDBGridEh* target = MakeGrid({{"Code", ftInteger}, {"Name", ftString, 20}, {"Sum", ftFloat}},
                                 {{Variant(9), Variant(QStringLiteral("x")), Variant(1.0)}});
    const QStringList messages = {QStringLiteral("TDBGridEhImportAsText.CheckState: Неверный формат текста"),
                                  QStringLiteral("TDBGridEhImportAsUnicodeText.CheckState: Неверный формат текста")};
    static const char16_t alphabet[] = u"\t\t\r\n\n\"\"01-,9 aЖё\u00A0\xD800\xDC00\xFEFF";
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < Rounds(); ++round) {
        QString text;
        for (int i = pick(0, 40); i > 0; --i)
            text += QChar(alphabet[pick(0, int(std::size(alphabet)) - 2)]);
        const bool wide = round % 2 == 0;
        QByteArray input = wide ? QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)
                                : UnicodeToCP1251(text);
        if (pick(0, 3) == 0)
            input = Damaged(input, rng);
        Run(wide ? MakeImporter<TDBGridEhImportAsUnicodeText> : MakeImporter<TDBGridEhImportAsText>, target, input,
            round % 4 < 2, messages);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
