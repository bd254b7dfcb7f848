/*
 * Builds a reference reconciliation for a period from a demo model. Ledger entries are filtered
 * and grouped per branch, then joined to invoices by number. The resulting branch rows are
 * compared against imported workbook rows. Compute is the only entry point: it calls BranchRows
 * for each branch that Configured accepts, pairs the collected rows with the workbook rows, totals
 * both sides and lists repeated invoice numbers. When they are set, o.Filial narrows everything to
 * one branch and o.IdPredpr narrows it to one counterparty code.
 */
#include "Reference.h"

#include <set>

namespace runref {

namespace {

bool EqualIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Strips leading '0' characters, but an all-zero string is returned unchanged. For example, "0012"
// gives "12", "000" stays "000", and an empty string stays empty.
QString WithoutLeadingZeros(const QString& s)
{
    int i = 0;
    while (i < s.size() && s[i] == u'0') ++i;
    return i < s.size() ? s.mid(i) : s;
}
// Drops at most one trailing '.' or ','. For example, "12.," becomes "12.".
QString WithoutTrailingMark(const QString& s)
{
    return (s.endsWith(u'.') || s.endsWith(u',')) ? s.left(s.size() - 1) : s;
}

// One aggregate of ledger entries. Every field except Summ and Matched forms the merge key.
// Matched is set once an invoice has consumed the group.
struct TGroup {
    QString Nsf, NumDoc, Part, Buh, GlobalCode;
    QDate DataDoc, Mes;
    int LocalPredpr = 0;
    int64_t Summ = 0;
    bool Matched = false;
};

// An id of zero means no enterprise, so the branch lookup is skipped.
const demo::TDemoLocalEnterprise* Local(const demo::TDemoBranch& b, int id) { return id ? b.Local(id) : nullptr; }

// A ledger entry that the period's certificate filter keeps.
bool EntryCounts(const demo::TDemoModel& m, const demo::TDemoBranch& b, const demo::TDemoEntry& e, bool selfProv)
{
    if (e.Branch != b.Number || !e.Mes.isValid() || e.Mes < m.FirstDate || e.Mes > m.SecondDate) return false;
    // A pair matches on exact account numbers and on case-insensitive analytics. The loop keeps
    // running after a hit, but the result is the same.
    if (e.PrizRej != 1 || e.Sv != 0) return false;
    bool pair = false;
    for (const auto& p : m.AccountPairs)
        pair = pair || (p.Dt == e.Dt && EqualIgnoringCase(p.AuDt, e.AuDt) && p.Kt == e.Kt && EqualIgnoringCase(p.AuKt, e.AuKt));
    if (!pair) return false;
    if (selfProv) {
        // In self-provision mode, an entry without a known enterprise is dropped. So is an entry
        // whose enterprise has the organisation's own Unn.
        const auto* pred = Local(b, e.IdPredpr);
        if (!pred || EqualIgnoringCase(pred->Unn, m.OrgUnn)) return false;
    }
    return true;
}

const demo::TDemoInvoice* FindInvoice(const demo::TDemoModel& m, int branch, int sender, int year, int64_t number)
{
    for (const auto& i : m.Invoices)
        if (i.Branch == branch && i.Sender == sender && i.Year == year && i.Number == number) return &i;
    return nullptr;
}

// The window runs one month either side of the period. For example, with the period 2.–3. month,
// the window is 1.–4. month. A missing document date counts as out of window.
bool InvoiceInWindow(const demo::TDemoModel& m, const demo::TDemoInvoice& i)
{
    const QDate from = m.FirstDate.addMonths(-1), to = m.SecondDate.addMonths(1);
    auto in = [&](const QDate& d) { return d.isValid() && d >= from && d <= to; };
    const QDate doc = i.HasDocument ? i.DocDate : QDate();
    if (!i.Sv) return false;
    // Document types 1 and 4 are judged only by their own dates. Other types fall back to the
    // dates of their original.
    if (i.DocumentType == 1 || i.DocumentType == 4) return in(i.DateTransaction) || in(doc);
    if (in(i.DateTransaction) || in(doc)) return true;
    if (i.Original.isEmpty()) return false;
    // The original is located by parsing the year from characters 10–13 of Original and the number
    // from characters 15–24. It is found within the same branch and sender. An unparsable part
    // gives 0, which normally finds nothing.
    const demo::TDemoInvoice* org =
        FindInvoice(m, i.Branch, i.Sender, i.Original.mid(10, 4).toInt(), i.Original.mid(15, 10).toLongLong());
    return org && (in(org->DateTransaction) || in(org->HasDocument ? org->DocDate : QDate()));
}

// Produces this branch's rows in three passes. First, counted entries are grouped. Next, each
// windowed invoice yields one row per group whose Nsf matches it, or one bare row if none matches.
// Last, every group that no invoice claimed yields a row of its own.
std::vector<TInvProvRow> BranchRows(const demo::TDemoModel& m, const demo::TDemoBranch& b, const TOptions& o)
{
    std::vector<TGroup> groups;
    for (const auto& e : m.Entries) {
        if (!EntryCounts(m, b, e, o.SelfProv)) continue;
        const auto* pred = Local(b, e.IdPredpr);
        // Document numbers are normalised before keying. The trailing mark goes first, then
        // leading zeros, so "007." keys as "7".
        TGroup g{e.Nsf, WithoutLeadingZeros(WithoutTrailingMark(e.NumDoc)), WithoutTrailingMark(e.NumDocPart), e.NumBuhSpr,
                 pred ? pred->GlobalCode : QString(), e.DataDoc, e.Mes, e.IdPredpr, e.Summ};
        bool merged = false;
        for (auto& x : groups)
            if (x.Nsf == g.Nsf && x.DataDoc == g.DataDoc && EqualIgnoringCase(x.NumDoc, g.NumDoc) && EqualIgnoringCase(x.Part, g.Part) &&
                x.Buh == g.Buh && x.LocalPredpr == g.LocalPredpr && x.GlobalCode == g.GlobalCode && x.Mes == g.Mes) {
                x.Summ += g.Summ;
                merged = true;
            }
        if (!merged) groups.push_back(g);
    }
    const QString chosen = QString::number(o.IdPredpr);
    auto row = [&](const demo::TDemoInvoice* inv, const TGroup* g) -> std::optional<TInvProvRow> {
        const auto* supplier = inv ? Local(b, inv->Sender) : nullptr;
        // The counterparty code prefers the group's enterprise. It falls back to the invoice
        // sender's only when the group has no code.
        const QString code = g && !g->GlobalCode.isEmpty() ? g->GlobalCode : (supplier ? supplier->GlobalCode : QString());
        if (o.IdPredpr > 0 && code != chosen) return std::nullopt;
        // A bare invoice only needs to fall inside the widened window. Without a group it must
        // also have its transaction date inside the period itself.
        if (inv && !(inv->DateTransaction >= m.FirstDate && inv->DateTransaction <= m.SecondDate) && !g) return std::nullopt;
        TInvProvRow r;
        r.FullName = inv ? inv->FullName : QString();
        if (g) r.SprSum = g->Summ;
        if (inv) r.TotalVat = inv->Vat;
        r.DocNumber = inv && inv->HasDocument ? WithoutLeadingZeros(inv->DocNumber) : (g ? g->NumDoc : QString());
        r.DocDate = inv && inv->HasDocument ? inv->DocDate : (g ? g->DataDoc : QDate());
        r.LocalPredpr = g && g->LocalPredpr ? g->LocalPredpr : (inv ? inv->Sender : 0);
        // A code ending in '*' or an empty code leaves GlobalCode at its default.
        if (!code.isEmpty() && !code.endsWith(u'*')) r.GlobalCode = code.toLongLong();
        r.Filial = b.Number;
        return r;
    };
    std::vector<TInvProvRow> out;
    for (const auto& inv : m.Invoices) {
        if (inv.Branch != b.Number || !InvoiceInWindow(m, inv)) continue;
        bool any = false;
        for (auto& g : groups)
            if (g.Nsf.mid(2, 25) == inv.FullName) {
                any = g.Matched = true;
                if (auto r = row(&inv, &g)) out.push_back(*r);
            }
        if (!any)
            if (auto r = row(&inv, nullptr)) out.push_back(*r);
    }
    for (const auto& g : groups)
        if (!g.Matched)
            if (auto r = row(nullptr, &g)) out.push_back(*r);
    return out;
}

bool Configured(const demo::TDemoModel& m, const TOptions& o, int branch)
{
    if (o.Branches.empty()) return o.AllBranches;
    for (int b : o.Branches)
        if (b == branch) return true;
    (void)m;
    return false;
}

}  // namespace

// Assembles the whole reference. Order matters: the workbook must be filtered before the
// comparison, and SvodInv must be complete before the repeat counts are taken.
TReference Compute(const demo::TDemoModel& m, const TOptions& o)
{
    TReference ref;
    const bool branchMode = !o.Filial.isEmpty();
    const int filial = o.Filial.toInt();

    // the import
    std::vector<const demo::TDemoWorkbookRow*> book;
    // The first signer whose name matches case-insensitively supplies the branch. An empty name
    // never resolves.
    auto signerFilial = [&](const QString& fio) -> std::optional<int> {
        for (const auto& s : m.Signers)
            if (!fio.isEmpty() && EqualIgnoringCase(s.Fio, fio)) return s.Filial;
        return std::nullopt;
    };
    for (const auto& w : m.Workbook) {
        if (branchMode) {
            // In branch mode, a row is kept in three cases: it has neither a signer nor a DopUnn,
            // its DopUnn equals the chosen branch, or its signer belongs to that branch.
            bool keep = (w.Signer.isEmpty() && !w.DopUnn) || (w.DopUnn && QString::number(w.DopUnn) == o.Filial);
            for (const auto& s : m.Signers)
                keep = keep || (s.Filial == filial && EqualIgnoringCase(s.Fio, w.Signer));
            if (!keep) continue;
        }
        book.push_back(&w);
        ref.ImportedInvoices.push_back(w.Invoice);
    }

    // the branches
    for (const auto& b : m.Branches) {
        if (!Configured(m, o, b.Number)) continue;
        std::vector<TInvProvRow> rows = BranchRows(m, b, o);
        for (const auto& main : rows) {
            // A row with a certificate sum but no invoice is compared with the invoice rows. A
            // match on the same sum, document number and enterprise records that invoice as a
            // possible duplicate.
            if (!main.FullName.isEmpty() || !main.SprSum) continue;
            for (const auto& esf : rows)
                if (!esf.FullName.isEmpty() && esf.SprSum == main.SprSum && EqualIgnoringCase(esf.DocNumber, main.DocNumber) &&
                    esf.LocalPredpr == main.LocalPredpr)
                    ref.Duples.push_back({esf.FullName, b.Number});
        }
        ref.SvodInv.insert(ref.SvodInv.end(), rows.begin(), rows.end());
        for (const auto& e : m.Entries) {
            if (!EntryCounts(m, b, e, o.SelfProv)) continue;
            const auto* pred = Local(b, e.IdPredpr);
            // The certificate total applies the same counterparty filter as the rows, but against
            // the enterprise's GlobalCode only.
            if (o.IdPredpr > 0 && (!pred || pred->GlobalCode != QString::number(o.IdPredpr))) continue;
            ref.SprSum += e.Summ;
            ref.HasSprSum = true;
            ++ref.SprRows;
        }
    }

    // the comparison
    std::map<QString, int> count;
    for (const auto& r : ref.SvodInv)
        if (!r.FullName.isEmpty()) ++count[r.FullName];
    // VAT exclusions apply only outside branch mode and only when the branch is known.
    auto zeroed = [&](const QString& invoice, std::optional<int> f) {
        if (branchMode || !f) return false;
        for (const auto& z : m.ZeroExcludes)
            if (z.Filial == *f && EqualIgnoringCase(z.Invoice, invoice)) return true;
        return false;
    };
    // Packs supplier Unn and supplier branch into one id. For example, Unn "123" with branch 5
    // gives 1230005.
    auto bookId = [](const demo::TDemoWorkbookRow& w) { return w.SupplierUnn.toLongLong() * 10000 + w.SupplierBranch; };
    auto keep = [&](const TResultRow& r) {
        if (branchMode && r.Filial != filial) return false;
        if (o.IdPredpr > 0 && r.IdPredpr != o.IdPredpr) return false;
        return true;
    };
    std::set<QString> matched;
    for (const auto& r : ref.SvodInv) {
        // of a number several branch rows carry, those without a certificate sum are left out
        // before the workbook's rows are paired: one no branch booked stands as the workbook's
        if (!r.FullName.isEmpty() && count[r.FullName] > 1 && !r.SprSum) continue;
        const demo::TDemoWorkbookRow* w = nullptr;
        for (const auto* x : book)
            if (!r.FullName.isEmpty() && EqualIgnoringCase(x->Invoice, r.FullName)) w = x;
        if (w) matched.insert(w->Invoice);
        TResultRow out{r.FullName, std::nullopt, r.SprSum, r.TotalVat, r.Filial, r.GlobalCode};
        if (w) {
            out.NdsExcel = zeroed(w->Invoice, r.Filial) ? 0 : w->Vat;
            // A counterparty code from the branch row takes precedence. The packed workbook id is
            // used only when that code is zero.
            if (!out.IdPredpr) out.IdPredpr = bookId(*w);
        }
        if (keep(out)) ref.Result.push_back(out);
    }
    // Workbook rows that no branch row claimed are listed with only the workbook's VAT. Their
    // branch comes from the signer, or else from DopUnn.
    for (const auto* w : book) {
        if (matched.count(w->Invoice)) continue;
        std::optional<int> f = signerFilial(w->Signer);
        if (!f && w->DopUnn) f = w->DopUnn;
        TResultRow out{w->Invoice, zeroed(w->Invoice, f) ? 0 : w->Vat, std::nullopt, std::nullopt, f, bookId(*w)};
        if (keep(out)) ref.Result.push_back(out);
    }

    // the workbook total, limited to the branch in branch mode; with a counterparty chosen, the
    // workbook rows the comparison shows for it: those a branch row of it matches, and the
    // unmatched ones the workbook books to it
    for (const auto* w : book) {
        std::optional<int> f = signerFilial(w->Signer);
        if (!f && w->DopUnn) f = w->DopUnn;
        // In branch mode, a row whose branch cannot be resolved is left out of the total.
        if (branchMode && f != filial) continue;
        if (o.IdPredpr > 0 && !matched.count(w->Invoice) && bookId(*w) != o.IdPredpr) continue;
        ref.ExcSum += w->Vat;
        ref.HasExcSum = true;
    }

    // the duplicate lists over all branches
    for (const auto& r : ref.SvodInv)
        if (!r.FullName.isEmpty() && count[r.FullName] > 1) ref.InvoiceNumberDuples.push_back({r.FullName, r.Filial});
    for (const auto& r : ref.SvodInv) {
        if (!r.SprSum || !r.TotalVat) continue;
        int same = 0;
        for (const auto& x : ref.SvodInv)
            same += x.SprSum && x.TotalVat && EqualIgnoringCase(x.FullName, r.FullName) && EqualIgnoringCase(x.DocNumber, r.DocNumber) &&
                    x.DocDate == r.DocDate && x.SprSum == r.SprSum && x.TotalVat == r.TotalVat;
        if (same > 1) ref.OblpoInvoices.push_back(r.FullName);
    }
    return ref;
}

}  // namespace runref
