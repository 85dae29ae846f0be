#include "support/temp_data.h"

#include "base/i18n.h"
#include "database/db.h"
#include "database/payment_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The text every row is searched in, written out in full.
QString row_text(const core::PaymentHistory& history, const core::HistoryPayment& row) {
    // The parts are joined by single blanks in a fixed order, so a search may run from one part
    // into the next, such as the end of the date and the start of the property. An empty part
    // still leaves its blanks. Lower-casing comes last and covers the whole row.
    return (QString::number(row.id) + " " + history.text(row.month_text) + " " +
            history.text(row.date_text) + " " + history.contract_of(row).property + " " +
            history.contract_of(row).tenant + " " + history.text(row.method))
        .toLower();
}

// Reference result for the filter: the indexes into history.payments of the matching rows, in
// ascending order. The order counts too, since the test compares whole vectors.
std::vector<qint32> search_in_full(const core::PaymentHistory& history, const QString& search) {
    // Only the outer blanks go; those inside the search stay and must match. A search of blanks
    // alone becomes empty and selects every row.
    const QString needle = search.trimmed().toLower();
    std::vector<qint32> rows;
    for (qint32 i = 0; i < qint32(history.payments.size()); ++i) {
        const core::HistoryPayment& row = history.payments[size_t(i)];
        const QString& method = history.text(row.method);
        // The method also matches as it is shown, by its label in the current language.
        const bool label_hit =
            !method.isEmpty() && core::tr_text(method).toLower().contains(needle);
        if (needle.isEmpty() || row_text(history, row).contains(needle) || label_hit)
            rows.push_back(i);
    }
    return rows;
}

// The history read a few rows at a time, as the payments page reads it while it scrolls.
core::PaymentHistory read_in_pieces(const QString& search, int limit,
                                    const QString& totals_month = {}) {
    core::Connection connection = core::get_connection();
    core::PaymentHistory history = core::start_payment_history(connection, totals_month);
    for (;;) {
        const std::vector<core::HistoryPayment> rows =
            core::read_payment_rows(connection, history, search, limit);
        history.payments.insert(history.payments.end(), rows.begin(), rows.end());
        if (int(rows.size()) < limit)
            return history;
    }
}

// The history of the rows that match `search` through the search index, read a few at a time.
core::PaymentHistory read_through_index(const QString& search, size_t limit) {
    core::Connection connection = core::get_connection();
    const core::PaymentSearchIndex index = core::read_payment_search_index(connection);
    core::PaymentHistory history = core::start_payment_history(connection);
    const std::vector<qint64> ids = core::match_payment_search_index(history, index, search);
    for (size_t first = 0; first < ids.size(); first += limit) {
        const std::vector<qint64> piece(ids.begin() + qsizetype(first),
                                        ids.begin() +
                                            qsizetype(std::min(ids.size(), first + limit)));
        const std::vector<core::HistoryPayment> rows =
            core::read_payment_rows_by_id(connection, history, piece);
        history.payments.insert(history.payments.end(), rows.begin(), rows.end());
    }
    return history;
}

// Each row as the history shows it: identifier, texts, contract and its month's figures.
QStringList shown_rows(const core::PaymentHistory& history, const std::vector<qint32>& rows) {
    QStringList shown;
    for (const qint32 index : rows) {
        const core::HistoryPayment& row = history.payments[size_t(index)];
        const core::HistoryMonth& month = history.month_of(row);
        shown << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                     .arg(row_text(history, row))
                     .arg(row.amount, 0, 'f', 2)
                     .arg(month.rent, 0, 'f', 2)
                     .arg(month.digital_duty, 0, 'f', 2)
                     .arg(month.total, 0, 'f', 2)
                     .arg(month.paid, 0, 'f', 2)
                     .arg(month.balance_cents)
                     .arg(int(month.status))
                     .arg(row.tax_recognised);
    }
    return shown;
}

QStringList shown_rows(const core::PaymentHistory& history) {
    std::vector<qint32> all(history.payments.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = qint32(i);
    return shown_rows(history, all);
}

// Starts each test with two contracts and no payments. Contract 1 costs 500 plus 3.6 % duty,
// 518.00 a month; contract 2 costs 1200 with the duty off.
class PaymentHistoryTest : public testing_support::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        core::Connection connection = core::get_connection();
        // Properties and tenants go in before the contracts that refer to them. Tenant 1 has no
        // company name and tenant 2 has one, which covers both forms of the tenant text.
        connection.run("INSERT INTO properties (id, code, property_type, address) VALUES "
                       "(1, 'A1', 'apartment', 'Ερμού 5'), "
                       "(2, 'ΚΑΤ-2', 'shop', 'Λεωφόρος Βασιλίσσης Σοφίας 122, Αθήνα')");
        connection.run("INSERT INTO tenants (id, full_name, company_name) VALUES "
                       "(1, 'Νίκος', NULL), (2, 'Ελένη Παπαδοπούλου', 'Παπαδοπούλου & Σια ΟΕ')");
        connection.run("INSERT INTO contracts (id, property_id, tenant_id, start_date, end_date, "
                       "monthly_rent, increase_type, digital_duty_enabled, digital_duty_rate) "
                       "VALUES (1, 1, 1, '01/01/2026', '31/12/2026', 500, 'none', 1, 3.6), "
                       "(2, 2, 2, '01/01/2026', '31/12/2026', 1200, 'none', 0, 0)");
    }

    // The month is a QVariant so that a test can store NULL with an empty QVariant(). The month
    // and date are stored as the text given, which lets a test use forms such as 8/2026.
    void pay(qint64 contract, const QVariant& month, double amount, const QString& method,
             const QString& date) {
        core::Connection connection = core::get_connection();
        connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                       "payment_method) VALUES (?, ?, ?, ?, ?)",
                       {contract, date, amount, month, method});
    }

    core::PaymentHistory read() {
        core::Connection connection = core::get_connection();
        return core::read_payment_history(connection);
    }
};

// Contract 1 gets 300.10 + 217.90 = 518.00 in July, which is exactly paid, and 600 in August,
// which is 82.00 too much and gives a balance of -8200 cents.
TEST_F(PaymentHistoryTest, MonthSumsAndStatusesInWholeCents) {
    pay(1, "07/2026", 300.10, "cash", "01/07/2026");
    pay(1, "07/2026", 217.90, "card", "02/07/2026");
    pay(1, "08/2026", 600, "cash", "03/08/2026");
    pay(2, "07/2026", 1000, "cash", "04/07/2026");
    pay(2, QVariant(), 50, "", "05/07/2026"); // no month: a month of its own, nothing summed
    const core::PaymentHistory history = read();
    ASSERT_EQ(history.payments.size(), 5u);
    struct Expected {
        qint64 id;
        double total;
        double paid;
        core::HistoryStatus status;
        qint64 balance_cents;
    };
    // Rows are expected with the highest id first, not by date: payment 3 of 03/08/2026 stands
    // below payment 4 of 04/07/2026. The balance is the total less what was paid, so 1200 - 1000
    // leaves 20000 cents.
    const Expected expected[] = {
        {5, 1200.0, 0.0, core::HistoryStatus::Partial, 120000},
        {4, 1200.0, 1000.0, core::HistoryStatus::Partial, 20000},
        {3, 518.0, 600.0, core::HistoryStatus::Overpaid, -8200},
        {2, 518.0, 518.0, core::HistoryStatus::Paid, 0},
        {1, 518.0, 518.0, core::HistoryStatus::Paid, 0},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const core::HistoryPayment& row = history.payments[i];
        const core::HistoryMonth& month = history.month_of(row);
        SCOPED_TRACE(row.id);
        EXPECT_EQ(row.id, expected[i].id);
        EXPECT_DOUBLE_EQ(month.total, expected[i].total);
        // The paid sum is added up in binary floating point and may be off by a tiny fraction,
        // hence the tolerance. The status and the cents are compared exactly.
        EXPECT_NEAR(month.paid, expected[i].paid, 1e-9);
        EXPECT_EQ(month.status, expected[i].status);
        EXPECT_EQ(month.balance_cents, expected[i].balance_cents);
    }
    // Five payments fall into four months: 07 and 08 of contract 1, 07 of contract 2, and the one
    // without a month.
    EXPECT_EQ(history.months.size(), 4u); // the split month is priced once
    EXPECT_EQ(history.contract_of(history.payments[0]).tenant,
              QString("Ελένη Παπαδοπούλου - Παπαδοπούλου & Σια ΟΕ"));
}

// The totals count every stored payment, those of a contract gone too, while the rows leave
// those out; a contract under a very large identifier is found like any other.
TEST_F(PaymentHistoryTest, TotalsCountEveryStoredPaymentAndRowsOnlyJoinedOnes) {
    {
        core::Connection connection = core::get_connection();
        connection.run("INSERT INTO contracts (id, property_id, tenant_id, start_date, end_date, "
                       "monthly_rent, increase_type) "
                       "VALUES (5000000000, 1, 2, '01/01/2026', '31/12/2026', 700, 'none')");
    }
    pay(1, "07/2026", 300.10, "cash", "01/07/2026");
    pay(2, "07/2026", 1000, "cash", "02/07/2026");
    pay(1, "08/2026", 600, "cash", "03/08/2026");
    pay(5000000000, "07/2026", 700, "card", "04/07/2026");
    {
        // Left behind by an older version that did not check its links.
        core::Connection connection = core::get_connection();
        connection.run("PRAGMA foreign_keys = OFF");
        connection.run("INSERT INTO payments (contract_id, payment_date, amount, payment_month) "
                       "VALUES (999, '05/07/2026', 25, '07/2026'), "
                       "(999, '06/07/2026', 5, '08/2026')");
    }
    core::Connection connection = core::get_connection();
    const core::PaymentHistory history = core::read_payment_history(connection, "07/2026");
    EXPECT_EQ(history.totals.count, 6);
    EXPECT_NEAR(history.totals.total, 2630.10, 1e-9);
    EXPECT_NEAR(history.totals.month_total, 2025.10, 1e-9);
    ASSERT_EQ(history.payments.size(), 4u);
    EXPECT_EQ(history.payments[0].id, 4);
    EXPECT_EQ(history.contract_of(history.payments[0]).id, 5000000000);
    EXPECT_DOUBLE_EQ(history.month_of(history.payments[0]).total, 700.0);
    EXPECT_EQ(history.month_of(history.payments[0]).status, core::HistoryStatus::Paid);
    EXPECT_EQ(history.totals.largest_id, 6);

    // Read a screenful at a time, the totals are counted in the database alike.
    const core::PaymentHistory pieces = read_in_pieces("", 3, "07/2026");
    EXPECT_EQ(pieces.totals.count, 6);
    EXPECT_NEAR(pieces.totals.total, 2630.10, 1e-9);
    EXPECT_NEAR(pieces.totals.month_total, 2025.10, 1e-9);
    EXPECT_EQ(pieces.totals.largest_id, 6);
    EXPECT_EQ(shown_rows(pieces), shown_rows(history));
}

// The search looks into the kept parts without writing each row out; it must find exactly
// the rows whose full text holds the search, for any piece of any row and some that match
// nothing, with and without blanks.
TEST_F(PaymentHistoryTest, SearchFindsExactlyTheRowsWhoseTextHoldsIt) {
    pay(1, "07/2026", 518, "cash", "01/07/2026");
    pay(2, "07/2026", 1200, "standing_order", "02/07/2026");
    pay(1, "8/2026", 518, "weird method", "3/8/2026");
    pay(2, QVariant(), 10, "", "04/08/2026");
    const core::PaymentHistory history = read();
    std::set<QString> searches = {"",
                                  "   ",
                                  "zz",
                                  "ΠΑΠΑ",
                                  "σια οε cash",
                                  "2026 λεω",
                                  "ε",
                                  "07/2026 01/07/2026 a1 - ερμού 5 νίκος cash",
                                  "Μετρητά",
                                  "πάγια εντολή",
                                  "εντολή"};
    for (const core::HistoryPayment& row : history.payments) {
        const QString text = row_text(history, row);
        for (qsizetype start = 0; start < text.size(); ++start) {
            for (qsizetype length = 1; length <= 14 && start + length <= text.size(); ++length)
                searches.insert(text.mid(start, length));
        }
        searches.insert(text);
        searches.insert(text + " x");
    }
    searches.insert("Cash");
    searches.insert("standing order");
    for (const char* language : {"el", "en"}) {
        core::set_language(language);
        for (const QString& search : searches) {
            SCOPED_TRACE(std::string(language) + " " + search.toStdString());
            const std::vector<qint32> expected = search_in_full(history, search);
            EXPECT_EQ(core::filter_payment_history(history, search), expected);
            // Read two rows at a time, the search finds the same rows in the database.
            EXPECT_EQ(shown_rows(read_in_pieces(search, 2)), shown_rows(history, expected));
            // And through the search index, the same rows again.
            EXPECT_EQ(shown_rows(read_through_index(search, 2)), shown_rows(history, expected));
        }
    }
    core::set_language("el");
}

// Read a screenful at a time, every row carries the same month figures as the whole read:
// months split across the reads, months of increases, an older one-digit month, none.
TEST_F(PaymentHistoryTest, PiecesGiveTheWholeReadsRowsAndFigures) {
    {
        core::Connection connection = core::get_connection();
        connection.run("INSERT INTO contracts (id, property_id, tenant_id, start_date, end_date, "
                       "monthly_rent, increase_type, increase_value, increase_frequency_months, "
                       "first_increase_date) VALUES (3, 1, 2, '01/01/2024', '31/12/2027', 400, "
                       "'percentage', 5, 12, '01/01/2025')");
    }
    const char* const months[] = {"12/2024", "01/2025", "06/2026", "07/2026", "3/2026"};
    int day = 1;
    for (int round = 0; round < 3; ++round) {
        for (const char* month : months) {
            for (qint64 contract : {1, 2, 3})
                pay(contract, QString::fromUtf8(month), 100.0 + day * 0.01,
                    round == 1 ? "cash" : "bank_deposit",
                    QStringLiteral("%1/04/2026").arg(day % 28 + 1, 2, 10, QChar('0')));
            ++day;
        }
    }
    pay(3, QVariant(), 33.33, "cash", "30/04/2026");
    const core::PaymentHistory whole = read();
    ASSERT_EQ(whole.payments.size(), 46u);
    for (const int limit : {1, 4, 7, 46, 100}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(shown_rows(read_in_pieces("", limit)), shown_rows(whole));
        EXPECT_EQ(shown_rows(read_through_index("", size_t(limit))), shown_rows(whole));
    }
}

// Rent paid in cash on or after 01/04/2026 is not recognised for tax; other methods, and cash
// paid before, are.
TEST_F(PaymentHistoryTest, CashFromAprilIsNotRecognisedForTax) {
    static const struct {
        const char* date;
        const char* method;
        bool recognised;
    } cases[] = {{"31/03/2026", "cash", true},           {"01/04/2026", "cash", false},
                 {"15/09/2026", "cash", false},          {"01/04/2026", "bank_deposit", true},
                 {"02/04/2026", "standing_order", true}, {"not a date", "cash", true}};
    for (const auto& c : cases)
        pay(1, "04/2026", 518, QString::fromUtf8(c.method), QString::fromUtf8(c.date));
    const core::PaymentHistory whole = read();
    const core::PaymentHistory pieces = read_in_pieces("", 2);
    ASSERT_EQ(whole.payments.size(), std::size(cases));
    ASSERT_EQ(pieces.payments.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[std::size(cases) - 1 - i]; // newest first
        SCOPED_TRACE(std::string(c.date) + " " + c.method);
        EXPECT_EQ(whole.payments[i].tax_recognised, c.recognised);
        EXPECT_EQ(pieces.payments[i].tax_recognised, c.recognised);
    }
}

} // namespace
