// The current-account list's rows without a window: the selection, the four
// cell tests, the link rows, the "Rendezetlen" lines and the total.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "journal_lines.h"
#include "reports/current_account_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace {

namespace ca = reports::current_account;

struct Line {
    int64_t posting;
    int64_t line;
    const char* account;
    const char* contra;
    bool debit;
    int64_t amount;
    int64_t vat = 0;
    int64_t partner = 0;  // 0 leaves it blank
    int day = 10;         // sz_datum 2026-03-day
    const char* links = "";
    int64_t settled = 0;
    const char* kind = "";  // afatipus
    const char* text = "";
};

class CurrentAccount : public ::testing::Test {
protected:
    void SetUp() override {
        tables::setSyncWrites(false);
        const std::filesystem::path folder = dir_.path().toStdString();
        tables::Table::create(folder / "sz_tavir.dbf", tables::layout::journalFields());
        tables::Table::create(folder / "partner.dbf", tables::layout::partnerFields());
        journal_ = tables::Table::open(folder / "sz_tavir.dbf", tables::OpenMode::Exclusive);
        partners_ = tables::Table::open(folder / "partner.dbf", tables::OpenMode::Exclusive);
        for (auto [code, name] : {std::pair{5, "Vevő Kft."}, std::pair{6, "Szállító Bt."}}) {
            tables::Record r = partners_->blankRecord();
            r.set("partnerkod", code);
            r.set("nev", name);
            partners_->append(r);
        }
        selection_.customerAccount = "311";
        selection_.supplierAccount = "454";
        selection_.side = ca::Side::Customers;
        selection_.from = QDate(2026, 1, 1);
        selection_.to = QDate(2026, 3, 31);
    }

    void write(const std::vector<Line>& lines) {
        std::vector<journal_lines::Line> out;
        for (const Line& l : lines)
            out.push_back({.posting = l.posting,
                           .line = l.line,
                           .account = l.account,
                           .contra = l.contra,
                           .amount = l.amount,
                           .vat = l.vat,
                           .links = l.links,
                           .settled = l.settled,
                           .kind = l.kind,
                           .covered = std::nullopt,
                           .debit = l.debit,
                           .partner = l.partner,
                           .date = tables::Date{2026, 3, l.day},
                           .text = l.text});
        journal_lines::append(*journal_, out);
    }

    // The drawn rows as "[1]|[2]|[3]|[4]|[5]|[7]", separators as
    // "Rendezetlen <balance>", then "Összes <total>".
    QStringList printed() {
        list_ = ca::build(*journal_, selection_);
        ca::Cells cells(*journal_, *partners_, "yyyy.MM.dd.");
        QStringList out;
        for (const ca::Entry& e : list_.entries) {
            const std::vector<QString> c = cells.of(e);
            out << (e.kind == ca::Entry::Kind::Separator ? QStringLiteral("Rendezetlen %1").arg(e.amount)
                                                          : QStringList{c[1], c[2], c[3], c[4], c[5], c[7]}.join('|'));
        }
        out << QStringLiteral("Összes %1").arg(list_.total);
        return out;
    }

    QTemporaryDir dir_;
    std::unique_ptr<tables::Table> journal_, partners_;
    ca::Selection selection_;
    ca::List list_;
};

// A sale of 100 + 27 VAT on 911 against the customers' account, settled by a
// payment of 127 in another posting.
const std::vector<Line> kSaleAndPayment = {
    {1, 1, "311", "", true, 127, 27},
    {1, 2, "911", "311", false, 100, 27, 5, 10, "2;2;127;", 127, "", "Eladás"},
    {2, 1, "384", "", true, 127},
    {2, 2, "311", "384", false, 127, 0, 5, 20, "1;2;127;", 127, "", "Befizetés"},
};

TEST_F(CurrentAccount, AnItemSettledByOnePaymentLeavesNothing) {
    write(kSaleAndPayment);
    EXPECT_EQ(printed(), (QStringList{
                             "1|2026.03.10.|Eladás||127|Vevő Kft.",      // the item, under "Összeg"
                             "2|2026.03.20.|Befizetés|127||Vevő Kft.",   // its payment, under "Teljesítés"
                             "Rendezetlen 0",
                             "2|2026.03.20.|Befizetés|127||Vevő Kft.",   // the payment is an item of its own
                             "1|2026.03.10.|Eladás||127|Vevő Kft.",
                             "Rendezetlen 0",
                             "Összes 0",
                         }));
    EXPECT_EQ(list_.entries.size(), 6u);  // the final separator is drawn
    EXPECT_EQ(ca::title(selection_.side), QStringLiteral("Vevő tartozások"));
}

TEST_F(CurrentAccount, OnlyOpenItemsLeaveTheSettledOnesOut) {
    write(kSaleAndPayment);
    write({{3, 1, "311", "", true, 50}, {3, 2, "911", "311", false, 50, 0, 5, 25, "", 10, "", "Részben"}});
    selection_.openOnly = true;
    EXPECT_EQ(printed(), (QStringList{"3|2026.03.25.|Részben||50|Vevő Kft.", "Rendezetlen 50", "Összes 50"}));
}

TEST_F(CurrentAccount, ReverseChargeLinesShowNoVat) {
    write({{1, 2, "454", "529", false, 1000, 270, 6, 10, "", 0, "F", "Fordított"},
           {2, 2, "454", "529", false, 1000, 270, 6, 11, "", 0, "", "Egyenes"}});
    selection_.side = ca::Side::Suppliers;
    EXPECT_EQ(printed(), (QStringList{"1|2026.03.10.|Fordított|1000||Szállító Bt.", "Rendezetlen -1000",
                                      "2|2026.03.11.|Egyenes|1270||Szállító Bt.", "Rendezetlen -1270",
                                      "Összes -2270"}));
}

TEST_F(CurrentAccount, TheRangePartnersAndCodeZero) {
    write({{1, 2, "911", "311", false, 10, 0, 5, 31, "", 0, "", "utolsó nap"},
           {2, 2, "911", "311", false, 20, 0, 6, 20, "", 0, "", "másik partner"},
           {3, 2, "911", "311", false, 30, 0, 0, 20, "", 0, "", "kód nélkül"}});
    // The day after the end is not listed; the end date is.
    selection_.to = QDate(2026, 3, 30);
    EXPECT_EQ(printed(), (QStringList{"2|2026.03.20.|másik partner||20|Szállító Bt.", "Rendezetlen 20", "Összes 20"}));
    selection_.to = QDate(2026, 3, 31);
    EXPECT_EQ(printed().size(), 5);
    // One partner.
    selection_.partner = 5;
    EXPECT_EQ(printed(), (QStringList{"1|2026.03.31.|utolsó nap||10|Vevő Kft.", "Rendezetlen 10", "Összes 10"}));
    // A line with a code of 0 or none is never listed, not even as partner 0.
    selection_.partner = 0;
    EXPECT_EQ(printed(), (QStringList{"Rendezetlen 0", "Összes 0"}));
}

TEST_F(CurrentAccount, TheSupplierTestWinsAndSamePostingLinksFollowTheirSide) {
    // On 311 with its contra on 454: the customers' test says debited, the
    // suppliers' test, made later, credited.
    write({{1, 1, "311", "", true, 500},
           {1, 2, "311", "454", true, 500, 0, 6, 10, "1;3;200;", 200, "", "Beszámítás"},
           {1, 3, "454", "311", false, 200, 0, 6, 10, "1;2;200;", 200, "", "Ugyanaz"}});
    selection_.side = ca::Side::Suppliers;
    const QStringList p = printed();
    ASSERT_GE(p.size(), 3);
    EXPECT_EQ(p[0], "1|2026.03.10.|Beszámítás|500||Szállító Bt.");
    // The counterpart in the same posting credits: the item's side is credit too, so [5].
    EXPECT_EQ(p[1], "1|2026.03.10.|Ugyanaz||200|Szállító Bt.");
    EXPECT_EQ(p[2], "Rendezetlen -300");
}

// A link names the first live line with its posting and line number,
// wherever it lies in the journal: later than the item, out of posting
// order, with a deleted or a later copy of the same numbers beside it.
TEST_F(CurrentAccount, EachLinkFindsTheFirstLiveLineOfItsNumbers) {
    write({{7, 1, "384", "", true, 30, 0, 0, 20, "", 0, "", "Törölt"},
           {5, 2, "911", "311", false, 100, 0, 5, 10, "7;1;30;\r\n3;1;20;\r\n", 50, "", "Árú számla"},
           {3, 1, "384", "", true, 20, 0, 0, 5, "", 0, "", "Előbb"},
           {7, 1, "384", "", true, 30, 0, 6, 21, "", 0, "", "Élő"},
           {7, 1, "384", "", true, 30, 0, 0, 22, "", 0, "", "Második"}});
    journal_->remove(0);
    tables::Record r = journal_->record(1);
    r.set("biz_szam", "SZ-ő/1");
    journal_->update(1, r);
    EXPECT_EQ(printed(), (QStringList{"5|2026.03.10.|Árú számla||100|Vevő Kft.",
                                      "7|2026.03.21.|Élő|30||Szállító Bt.",
                                      "3|2026.03.05.|Előbb|20||",
                                      "Rendezetlen 50", "Összes 50"}));
    ca::Cells cells(*journal_, *partners_, "yyyy.MM.dd.");
    EXPECT_EQ(cells.of(list_.entries[0])[6], QStringLiteral("SZ-ő/1"));
    EXPECT_EQ(cells.of(list_.entries[1])[6], QString());  // a link row shows no document number
}

TEST_F(CurrentAccount, LinksToLinesThatAreGoneAddNothing) {
    write({{1, 2, "911", "311", false, 100, 0, 5, 10, "9;1;40;\r\n0;0;5;\r\nrossz\r\n1;ő;7;\r\n", 40, "", "Eladás"}});
    EXPECT_EQ(printed(), (QStringList{"1|2026.03.10.|Eladás||100|Vevő Kft.", "Rendezetlen 100", "Összes 100"}));
}

}  // namespace
