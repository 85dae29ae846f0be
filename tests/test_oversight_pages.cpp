// The dashboard and reminders pages on real widgets: cards, charts, table colours, empty
// texts in both languages, refresh, the buttons that open other pages and the failure paths.
// With CASOVEL_SHOTS set, both pages are also rendered on a sample portfolio to PNG files.

#include "support/page_harness.h"

#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "database/db.h"
#include "screens/common/overview_widgets.h"
#include "screens/dashboard/dashboard_page.h"
#include "screens/page.h"
#include "screens/reminders/reminders_page.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

using testing_support::execute;
using testing_support::PageHarness;

namespace {

// The fixed day on which the page tests run. Day counts in the expected texts are taken from here,
// such as 16 days to 31/12/2026.
const QDate TODAY(2026, 12, 15);

// Inserts of a case go through one connection; `Batch` makes them one commit.
core::Connection* g_batch = nullptr;

// While a Batch lives, execute_here sends its inserts through this connection, and the destructor
// commits them together. There is one global pointer, so batches must not be nested: the inner one
// would clear it for the outer. The block must end before a page is opened, so that the page finds
// the rows committed.
struct Batch {
    core::Connection connection{core::database_file()};
    // Declared after the connection because it is built from it. Members are destroyed in reverse
    // order, so the transaction is gone before the connection closes.
    core::Transaction transaction{connection};
    Batch() { g_batch = &connection; }
    ~Batch() {
        transaction.commit();
        g_batch = nullptr;
    }
};

// Helpers call this and need not know whether a Batch is open. With one, the insert and the id
// both come from its connection; without one, execute handles the statement on its own.
qint64 execute_here(const QString& sql, std::initializer_list<QVariant> values) {
    if (!g_batch)
        return execute(sql, values);
    g_batch->run(sql, values);
    return g_batch->last_insert_id();
}

qint64 add_property(const QString& code, const QString& address, const QString& status) {
    return execute_here("INSERT INTO properties (code, property_type, address, status) "
                        "VALUES (?, 'apartment', ?, ?)",
                        {code, address, status});
}

// A tenant given without a company, or with an empty one, gets NULL in that column.
qint64 add_tenant(const QString& name, const QString& company = QString()) {
    return execute_here("INSERT INTO tenants (full_name, company_name) VALUES (?, ?)",
                        {name, company.isEmpty() ? QVariant() : QVariant(company)});
}

// Callers fill this by position, as in {"percentage", 3, "01/03/2026", 2, 1300, 1}. The order of
// the fields is therefore part of each call, and swapping two numeric ones would still compile.
struct Terms {
    QString increase_type = "none";
    double increase_value = 0;
    QVariant first_increase;
    double deposit_months = 0;
    double deposit_paid = 0;
    int duty = 0;
};

// Takes ids that already exist and creates nothing else. The increase frequency is not among the
// columns, so the table's default applies to each lease made here.
qint64 add_contract(qint64 property, qint64 tenant, const QString& start, const QString& end,
                    double rent, const Terms& terms = {}) {
    return execute_here("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                        "monthly_rent, increase_type, increase_value, first_increase_date, "
                        "deposit_months, deposit_paid, digital_duty_enabled) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {property, tenant, start, end, rent, terms.increase_type,
                         terms.increase_value, terms.first_increase, terms.deposit_months,
                         terms.deposit_paid, terms.duty});
}

// The payment date is fixed in December 2026 whatever month is paid, so a page that sorts payments
// into months must go by the payment month.
void pay(qint64 contract, const QString& month, double amount) {
    execute_here("INSERT INTO payments (contract_id, payment_date, amount, payment_month, "
                 "payment_method) VALUES (?, '05/12/2026', ?, ?, 'bank_transfer')",
                 {contract, amount, month});
}

// Pays every month of a contract in full from `first` to `last` ("MM/YYYY" as dates).
void pay_months(qint64 contract, QDate first, const QDate& last, double amount) {
    // Both ends are included, and a `first` after `last` pays nothing. `first` is a copy that the
    // loop moves forward. The callers pass the 1st of a month, so adding months never has to
    // shorten the day.
    for (; first <= last; first = first.addMonths(1))
        pay(contract, first.toString("MM/yyyy"), amount);
}

// A small portfolio seen on 15/12/2026: paid, partly paid and unpaid months, contracts
// ending soon, a deposit shortfall and coming increases.
void fill_sample_portfolio() {
    // It needs a name to live until the end of the function. An unnamed temporary would commit and
    // clear g_batch at once, and the inserts below would then run one by one.
    const Batch batch;
    const qint64 p1 = add_property("ΑΘ-101", "Πατησίων 112, Αθήνα", "rented");
    const qint64 p2 = add_property("ΑΘ-205", "Λεωφ. Κηφισίας 45, Μαρούσι", "rented");
    const qint64 p3 = add_property("ΘΕΣ-12", "Τσιμισκή 31, Θεσσαλονίκη", "rented");
    const qint64 p4 = add_property("ΠΕΙ-3", "Ακτή Μιαούλη 8, Πειραιάς", "rented");
    const qint64 p5 = add_property("ΗΡ-7", "Λ. Ικάρου 19, Ηράκλειο", "available");
    const qint64 p6 = add_property("ΑΘ-330", "Σόλωνος 60, Αθήνα", "renovation");
    const qint64 p7 = add_property("ΠΑΤ-2", "Μαιζώνος 140, Πάτρα", "rented");
    const qint64 t1 = add_tenant("Γιώργος Παπαδόπουλος");
    const qint64 t2 = add_tenant("Μαρία Κωνσταντίνου", "Κ. Ιατρική ΙΚΕ");
    const qint64 t3 = add_tenant("Δημήτρης Αλεξίου");
    const qint64 t4 = add_tenant("Ελένη Σταθοπούλου");
    const qint64 t5 = add_tenant("Νίκος Ραφαηλίδης");
    const qint64 t6 = add_tenant("Αικατερίνη Μελά");

    // The deposit of 2 * 650 = 1300 is paid in full, so this lease adds no shortfall. With
    // November partly paid and December not at all, it supplies both kinds of open month. Its next
    // yearly increase falls in March 2027, within the 90 days.
    const qint64 c1 = add_contract(p1, t1, "01/03/2025", "28/02/2028", 650,
                                   {"percentage", 3, "01/03/2026", 2, 1300, 1});
    pay_months(c1, {2025, 3, 1}, {2026, 10, 1}, 650);
    pay(c1, "11/2026", 400);
    // Ends 16 days after the sample day, so it counts as expiring. The deposit needs 2 * 1200 =
    // 2400 and 2000 is paid, which makes it the one lease in the deposit table.
    const qint64 c2 = add_contract(p2, t2, "15/01/2024", "31/12/2026", 1200,
                                   {"fixed", 50, "15/01/2025", 2, 2000});
    pay_months(c2, {2024, 1, 1}, {2024, 12, 1}, 1200);
    // From 2025 the payments follow the fixed increase of 50, from 1200 to 1250.
    pay_months(c2, {2025, 1, 1}, {2026, 11, 1}, 1250);
    pay(c2, "12/2026", 1250);
    const qint64 c3 = add_contract(p3, t3, "01/09/2025", "31/08/2027", 480);
    pay_months(c3, {2025, 9, 1}, {2026, 8, 1}, 480);
    // Two payments that make exactly 480.00 together, so September closes and October to December
    // remain unpaid.
    pay(c3, "09/2026", 300.10);
    pay(c3, "09/2026", 179.90);
    // Ends 25 days after the sample day, the second of the two expiring contracts. Its next yearly
    // increase would come in February 2027, after the lease is over.
    const qint64 c4 = add_contract(p4, t4, "10/02/2023", "09/01/2027", 820,
                                   {"percentage", 2.5, "10/02/2024", 1, 820});
    // Pays 1000 for each month against a rent of 820, so this lease leaves no open month.
    for (QDate m(2023, 2, 1); m <= QDate(2026, 12, 1); m = m.addMonths(1))
        pay(c4, m.toString("MM/yyyy"), 1000);
    // Paid up to September, so October to December are open. Its first increase, on 01/02/2027, is
    // 48 days ahead.
    const qint64 c5 = add_contract(p7, t5, "01/06/2026", "31/05/2029", 390,
                                   {"fixed_amount", 15, "01/02/2027", 0, 0});
    pay_months(c5, {2026, 6, 1}, {2026, 9, 1}, 390);
    // An ended lease with no payments at all: 36 owed months that take the dashboard's overdue
    // count well past the ten rows it shows. The other ended lease below is paid in full for its
    // 72 months and owes nothing.
    add_contract(p5, t6, "01/01/2022", "31/12/2024", 700);
    const qint64 old = add_contract(p6, t6, "01/01/2020", "31/12/2025", 560);
    pay_months(old, {2020, 1, 1}, {2025, 12, 1}, 560);
    Q_UNUSED(c4);
}

// A label that is not found gives a text with its name instead of a null pointer access, so the
// comparison fails with a message that says which label was missing.
QString label_text(QWidget* root, const QString& name) {
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

QColor pixel(const QImage& image, double x, double y) {
    return image.pixelColor(int(x), int(y));
}

} // namespace

// Each test works on its own harness, which holds the area, the dialogs and the current page. The
// open helpers store the new page in the harness because its child lookups start from there. Tests
// then compare labels and tables by object name.
class OversightPagesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PageHarness> m_harness;
    // Page keys in the order the buttons asked for them. No other page is really opened.
    QStringList m_opened;

    // Hands a page the harness's dialogs, so that tests can read what was shown, and a callback
    // that records the requested key. The last callback does nothing.
    ui::PageContext context() {
        return {m_harness->dialogs, [this](const QString& key) { m_opened << key; }, [] {}};
    }
    // The pending events are handled before the test looks at the widgets. The cast gives null if
    // the page built is of another type. Calling this again in one test makes the newer page the
    // current one.
    ui::DashboardPage* open_dashboard() {
        m_harness->page = ui::show_dashboard(&m_harness->area, context());
        QCoreApplication::processEvents();
        return qobject_cast<ui::DashboardPage*>(m_harness->page);
    }
    ui::RemindersPage* open_reminders() {
        m_harness->page = ui::show_reminders(&m_harness->area, context());
        QCoreApplication::processEvents();
        return qobject_cast<ui::RemindersPage*>(m_harness->page);
    }
    QWidget* page() const { return m_harness->page; }

private slots:
    void initTestCase() { core::install_widget_hooks(); }

    // Some tests drop the payments table and later ones insert into it, so each test relies on the
    // new harness to start from a complete database. The clock is set again for each test too.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        m_opened.clear();
        core::set_now(QDateTime(TODAY, QTime(10, 0)));
    }

    // Qt Test runs this after a failed test as well. Without the language reset, a test that
    // stopped while in English would make the Greek texts of the following tests fail.
    void cleanup() {
        m_harness.reset();
        core::set_language("el");
    }

    // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and 1234567.5 gives 1.234.568.
    // Grouping comes after rounding, so 999.5 needs a separator. A negative amount that rounds to
    // zero must not keep its minus sign.
    void chart_amounts_round_to_even_and_group_thousands() {
        // In the interface language: Greek groups thousands with ".", English with ",".
        const struct {
            double value;
            const char* greek;
            const char* english;
        } cases[] = {{0, "0", "0"},
                     {2.5, "2", "2"},
                     {3.5, "4", "4"},
                     {0.25, "0", "0"},
                     {-0.25, "0", "0"},
                     {999.5, "1.000", "1,000"},
                     {1234567.5, "1.234.568", "1,234,568"},
                     {-1500, "-1.500", "-1,500"},
                     {12345.49, "12.345", "12,345"}};
        for (const auto& c : cases) {
            core::set_language("el");
            QCOMPARE(ui::chart_amount_text(c.value), QString(c.greek));
            core::set_language("en");
            QCOMPARE(ui::chart_amount_text(c.value), QString(c.english));
        }
    }

    // Checks single pixels at positions worked out from the layout. Slot i has its centre at x =
    // 52 + 88 * i + 44, and the baseline is at y = 20 + 182 = 202.
    void bar_chart_follows_its_geometry() {
        QImage image(600, 250, QImage::Format_RGB32);
        // Black is not one of the chart's expected colours, so the white corner checked at the end
        // proves that the chart paints its own background.
        image.fill(Qt::black);
        QPainter painter(&image);
        ui::draw_bar_chart(painter, image.size(), {"Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
                           {0, 0, 50, 0, 0, 100});
        painter.end();
        // Plot 528 x 182 from (52, 20); six slots of 88; bars 42 wide.
        const QColor blue("#2563eb");
        QCOMPARE(pixel(image, 52 + 88 * 5 + 44, 30), blue);       // full bar reaches the top
        // 50 of 100 gives a bar of 91 pixels, with its top at y = 111. A point 60 above the
        // baseline is inside it and one 100 above is not.
        QCOMPARE(pixel(image, 52 + 88 * 2 + 44, 202 - 60), blue); // half bar
        QVERIFY(pixel(image, 52 + 88 * 2 + 44, 202 - 100) != blue);
        // Half of 42 is 21, so 22 pixels from the centre is just outside the bar.
        QVERIFY(pixel(image, 52 + 88 * 5 + 44 + 22, 100) != blue);    // 42 wide, not more
        QVERIFY(pixel(image, 52 + 88 * 0 + 44, 200) != blue);         // zero: no bar
        // x = 300 lies between the September bar, which ends near 293, and the next slot, so the
        // grid line is not covered there.
        QCOMPARE(pixel(image, 300, 20 + 182 / 2), QColor("#e2e8f0")); // middle grid line
        QCOMPARE(pixel(image, 5, 5), QColor("#ffffff"));
    }

    // One of four is a quarter turn, from 12 to 3 o'clock. The samples lie on the ring at 45
    // degrees to either side of the top and at the bottom. Drawn the other way round, the upper
    // left would be green instead of the upper right.
    void ring_runs_clockwise_from_the_top() {
        QImage image(400, 250, QImage::Format_RGB32);
        QPainter painter(&image);
        ui::draw_occupancy_chart(painter, image.size(), 1, 4);
        painter.end();
        // The centre is 4 pixels above the middle of the image, and the radius of 77.5 is where
        // the samples are taken. 0.7071 is the sine and cosine of 45 degrees.
        const double cx = 200, cy = 125 - 4, r = 250 * 0.31;
        const QColor green("#059669");
        const QColor grey("#e2e8f0");
        QCOMPARE(pixel(image, cx + r * 0.7071, cy - r * 0.7071), green); // 12 to 3 o'clock
        QCOMPARE(pixel(image, cx - r * 0.7071, cy - r * 0.7071), grey);
        QCOMPARE(pixel(image, cx, cy + r), grey);
    }

    void empty_dashboard_in_both_languages() {
        const struct {
            const char* language;
            const char* rate;
            const char* expirations;
            const char* top;
            const char* title;
        } cases[] = {
            {"el", "Ποσοστό είσπραξης 0,0 %", "Δεν υπάρχουν λήξεις στις επόμενες 30 ημέρες.",
             "Δεν υπάρχουν ακόμη δεδομένα.", "Οφειλές που χρειάζονται προσοχή"},
            {"en", "Collection rate 0.0%", "There are no expirations within the next 30 days.",
             "There is no data yet.", "Balances requiring attention"},
        };
        for (const auto& c : cases) {
            // The language is set before the page is opened, since the texts are compared on a
            // page built in that language.
            core::set_language(c.language);
            open_dashboard();
            QCOMPARE(label_text(page(), "expected_card_value"), QString("0,00 €"));
            QCOMPARE(label_text(page(), "outstanding_card_value"), QString("0,00 €"));
            QCOMPARE(label_text(page(), "active_card_value"), QString("0"));
            QCOMPARE(label_text(page(), "received_card_description"), QString::fromUtf8(c.rate));
            QCOMPARE(label_text(page(), "expirations_empty"), QString::fromUtf8(c.expirations));
            QCOMPARE(label_text(page(), "top_properties_empty"), QString::fromUtf8(c.top));
            QCOMPARE(label_text(page(), "overdue_card_title"), QString::fromUtf8(c.title));
            QCOMPARE(m_harness->child<ui::ModelTable>("overdue_table")->row_count(), 0);
            // An empty database is a normal state. The page shows its empty texts and must not
            // also announce that loading failed.
            QVERIFY(!page()->findChild<QLabel*>("failure_notice"));
        }
    }

    void dashboard_shows_the_portfolio() {
        fill_sample_portfolio();
        auto* dashboard = open_dashboard();
        QVERIFY(dashboard);
        // The five leases still running on the sample day; the two that ended in 2024 and 2025 do
        // not count. The two expiring ones end in 16 and 25 days.
        QCOMPARE(label_text(page(), "active_card_value"), QString("5"));
        QCOMPARE(label_text(page(), "expiring_card_value"), QString("2"));
        auto* table = m_harness->child<ui::ModelTable>("overdue_table");
        QVERIFY(table->row_count() > 0);
        QVERIFY(table->row_count() <= 10);
        QCOMPARE(dashboard->data().overdue_count > 10, true);
        for (int row = 0; row < table->row_count(); ++row) {
            const core::OverdueItem& item = dashboard->data().overdue_items[size_t(row)];
            QCOMPARE(table->cell(row, 0), item.month_text);
            // A month with some money in it is amber and one without is red, so the row colour has
            // to agree with the paid amount of the same item in the data.
            QCOMPARE(table->row_background(row), QColor(item.paid > 0 ? "#fffbeb" : "#fef2f2"));
        }
        QCOMPARE(page()->findChildren<QFrame*>("expiring_item").size(), 2);
        QCOMPARE(page()->findChildren<QWidget*>("top_property").size(), 5);
    }

    void expiring_panels_stop_at_six_and_overdue_rows_at_ten() {
        const qint64 property = add_property("Π1", "Οδός 1", "rented");
        const qint64 tenant = add_tenant("Ένοικος");
        // Eight leases ending 1 to 8 days from now, all inside the 30 day window. Each owes the
        // twelve months of 2026, so there are 96 overdue months.
        for (int day = 16; day <= 23; ++day)
            add_contract(property, tenant, "01/01/2026", QString("%1/12/2026").arg(day), 100);
        auto* dashboard = open_dashboard();
        QCOMPARE(int(dashboard->data().expiring_contracts.size()), 8);
        // The limit belongs to the panel: the data and the card still say 8 while six entries are
        // drawn. In the same way the table stops at ten rows while the count stays at 96.
        QCOMPARE(page()->findChildren<QFrame*>("expiring_item").size(), 6);
        QCOMPARE(dashboard->data().overdue_count, 8 * 12);
        QCOMPARE(m_harness->child<ui::ModelTable>("overdue_table")->row_count(), 10);
        QCOMPARE(label_text(page(), "expiring_card_value"), QString("8"));
    }

    void refresh_rebuilds_and_buttons_open_pages() {
        const qint64 property = add_property("Π1", "Οδός 1", "rented");
        const qint64 contract =
            add_contract(property, add_tenant("Ένοικος"), "01/12/2026", "30/11/2027", 500);
        auto* first = open_dashboard();
        QCOMPARE(label_text(page(), "received_card_value"), QString("0,00 €"));
        QCOMPARE(m_harness->child<ui::ModelTable>("overdue_table")->row_background(0),
                 QColor("#fef2f2"));
        pay(contract, "12/2026", 250);
        // The click goes through the real button. On the dashboard a refresh builds a new page
        // instead of updating the old one.
        QTest::mouseClick(first->findChild<QPushButton*>("refresh_button"), Qt::LeftButton);
        QCoreApplication::processEvents();
        // The page replaced is already out of the area, waiting to be deleted.
        auto* second = m_harness->area.findChild<ui::DashboardPage*>("dashboard_page");
        QVERIFY(second);
        QVERIFY(second != first);
        QCOMPARE(label_text(second, "received_card_value"), QString("250,00 €"));
        QCOMPARE(label_text(second, "received_card_description"),
                 QString("Ποσοστό είσπραξης 50,0 %"));
        // The harness still points at the page that was replaced, and its child lookups would
        // search there.
        m_harness->page = second;
        auto* table = m_harness->child<ui::ModelTable>("overdue_table");
        QCOMPARE(table->row_count(), 1);
        QCOMPARE(table->row_background(0), QColor("#fffbeb"));
        // Half of the 500 is paid, so the row turns from red to amber, the balance is 250 and the
        // collection rate is 50 %.
        QCOMPARE(table->cell(0, 5), QString("250,00 €"));

        QTest::mouseClick(second->findChild<QPushButton*>("record_payment_button"), Qt::LeftButton);
        QTest::mouseClick(second->findChild<QPushButton*>("properties_action_button"),
                          Qt::LeftButton);
        QTest::mouseClick(second->findChild<QPushButton*>("contracts_action_button"),
                          Qt::LeftButton);
        QCOMPARE(m_opened, QStringList({"payments", "properties", "contracts"}));
    }

    void record_payment_button_in_english() {
        core::set_language("en");
        open_dashboard();
        QCOMPARE(m_harness->child<QPushButton>("record_payment_button")->text(),
                 QString("+  Record Payment"));
        QCOMPARE(m_harness->child<QPushButton>("refresh_button")->text(), QString("Refresh"));
    }

    // The dashboard must still open when the payments cannot be read, with a notice in the current
    // language above whatever could be gathered.
    void failed_gathering_is_announced() {
        add_property("Π1", "Οδός 1", "rented");
        execute("DROP TABLE payments");
        for (const auto& [language, text] :
             {std::pair{"el", "Ορισμένα στοιχεία δεν φορτώθηκαν."},
              std::pair{"en", "Some figures could not be loaded."}}) {
            core::set_language(language);
            open_dashboard();
            QCOMPARE(label_text(page(), "failure_notice"), QString::fromUtf8(text));
            QCOMPARE(label_text(page(), "active_card_value"), QString("0"));
        }
    }

    void reminders_show_cards_tables_and_tags() {
        fill_sample_portfolio();
        auto* reminders = open_reminders();
        QVERIFY(reminders);
        const auto& data = reminders->data();
        auto* rent = m_harness->child<ui::ModelTable>("rent_card_table");
        // The rows are compared with the page's own data, so the test follows the sample portfolio
        // without repeating its number of open months.
        QCOMPARE(rent->row_count(), int(data.rent_items.size()));
        QVERIFY(rent->row_count() > 0);
        bool partial = false;
        bool unpaid = false;
        for (int row = 0; row < rent->row_count(); ++row) {
            const bool is_partial = rent->cell(row, 6) == "Μερικό";
            QCOMPARE(rent->row_background(row), QColor(is_partial ? "#fffbeb" : "#fef2f2"));
            partial |= is_partial;
            unpaid |= rent->cell(row, 6) == "Απλήρωτο";
        }
        // Guards the loop above: without both kinds of row in the sample, one of the two colours
        // would go unchecked.
        QVERIFY(partial && unpaid);
        QCOMPARE(label_text(page(), "rent_stat_value"), core::format_money(data.rent_total));
        QCOMPARE(label_text(page(), "rent_stat_description"),
                 QString("Ενεργές μισθώσεις · %1 μήνες").arg(data.rent_items.size()));
        QCOMPARE(label_text(page(), "deposit_stat_description"),
                 QString(data.deposit_items.size() == 1 ? "%1 συμφωνητικό" : "%1 συμφωνητικά")
                     .arg(data.deposit_items.size()));
        auto* deposits = m_harness->child<ui::ModelTable>("deposit_card_table");
        // The lease of 1200 with 2000 paid out of 2400. The other running leases have paid their
        // deposit or ask for none, and the tenant cell joins the name and the company.
        QCOMPARE(deposits->row_count(), 1);
        QCOMPARE(deposits->cell(0, 1), QString("Μαρία Κωνσταντίνου - Κ. Ιατρική ΙΚΕ"));
        QCOMPARE(deposits->row_background(0), QColor("#fffbeb"));
        auto* expiries = m_harness->child<ui::ModelTable>("expiry_card_table");
        QCOMPARE(expiries->row_count(), 2);
        QCOMPARE(expiries->cell(0, 0), QString("31/12/2026"));
        // Days left from 15/12/2026 to the end date. The nearest expiry is the first row.
        QCOMPARE(expiries->cell(0, 1), QString("16"));
        QCOMPARE(expiries->row_background(0), QColor("#eff6ff"));
        auto* increases = m_harness->child<ui::ModelTable>("increase_card_table");
        QVERIFY(increases->row_count() >= 1);
        QCOMPARE(increases->row_background(0), QColor("#ecfdf5"));
    }

    void reminders_in_english() {
        fill_sample_portfolio();
        // The rows are already stored, so the English statuses checked below come from building
        // the page and not from the database.
        core::set_language("en");
        open_reminders();
        QCOMPARE(label_text(page(), "page_title"), QString("Reminders"));
        QCOMPARE(label_text(page(), "rent_card_title"), QString("Unpaid and partially paid rents"));
        auto* rent = m_harness->child<ui::ModelTable>("rent_card_table");
        QStringList statuses;
        for (int row = 0; row < rent->row_count(); ++row)
            statuses << rent->cell(row, 6);
        QVERIFY(statuses.contains("Partial"));
        QVERIFY(statuses.contains("Unpaid"));
        QCOMPARE(rent->model()->headerData(3, Qt::Horizontal).toString(), QString("Charge"));
        QVERIFY(label_text(page(), "rent_stat_description").startsWith("Running leases · "));
    }

    // A lease started this month waits for its declaration; one whose deadline passed is red;
    // a declaration number recorded after the start clears it.
    void reminders_list_lease_declarations_due() {
        // The fixed ids 1 and 2 used below rely on both tables being empty when the test starts.
        execute("INSERT INTO properties (code, property_type, address) VALUES "
                "('A1', 'apartment', 'Οδός 1'), ('B2', 'apartment', 'Οδός 2')");
        execute("INSERT INTO tenants (full_name) VALUES ('Νέος Ένοικος'), ('Άλλος Ένοικος')");
        execute("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                "monthly_rent) VALUES (1, 1, '01/12/2026', '30/11/2029', 500), "
                "(2, 2, '01/10/2026', '30/09/2029', 400)");
        open_reminders();
        auto* table = m_harness->child<ui::ModelTable>("declaration_card_table");
        QCOMPARE(table->row_count(), 2);
        // The expected deadline is the last day of the month after the start: October gives
        // 30/11/2026 and December 31/01/2027. The earlier deadline comes first, and on 15 December
        // it has already passed.
        QCOMPARE(table->cell(0, 0), QString("30/11/2026")); // October's start, overdue
        QCOMPARE(table->row_background(0), QColor("#fef2f2"));
        QCOMPARE(table->cell(1, 0), QString("31/01/2027"));
        QCOMPARE(table->cell(1, 1), QString("Έναρξη μίσθωσης"));
        QCOMPARE(table->cell(1, 4), QString("Νέος Ένοικος"));
        QCOMPARE(table->row_background(1), QColor("#fffbeb"));
        // The declaration is dated 10 December, after the start on the 1st, so it covers this
        // lease. The one row left is the October lease.
        execute("UPDATE contracts SET declaration_number = '778899', "
                "declaration_date = '10/12/2026' WHERE id = 1");
        core::set_language("en");
        open_reminders();
        table = m_harness->child<ui::ModelTable>("declaration_card_table");
        QCOMPARE(table->row_count(), 1);
        QCOMPARE(table->cell(0, 1), QString("Lease start"));
        QCOMPARE(label_text(page(), "declaration_card_title"), QString("Lease declarations to file"));
    }

    void reminders_cards_count_in_singular_and_plural() {
        // One ended lease that still owes its three months, then a second one.
        const qint64 tenant = add_tenant("Ένοικος");
        // Three months are owed by a single lease, so the expected "1" shows that contracts are
        // counted and not months.
        add_contract(add_property("Π1", "Οδός 1", "available"), tenant, "01/01/2026",
                     "31/03/2026", 500);
        const struct {
            const char* language;
            const char* one_ended;
            const char* two_ended;
        } cases[] = {
            {"el", "1 ληγμένο συμφωνητικό", "2 ληγμένα συμφωνητικά"},
            {"en", "1 ended contract", "2 ended contracts"},
        };
        for (const auto& c : cases) {
            core::set_language(c.language);
            open_reminders();
            QCOMPARE(label_text(page(), "ended_stat_description"), QString(c.one_ended));
        }
        add_contract(add_property("Π2", "Οδός 2", "available"), tenant, "01/01/2026",
                     "31/01/2026", 500);
        // The pages are opened again in both languages because the singular and the plural are
        // separate texts in each.
        for (const auto& c : cases) {
            core::set_language(c.language);
            open_reminders();
            QCOMPARE(label_text(page(), "ended_stat_description"), QString(c.two_ended));
        }
    }

    // The first build succeeds and the table disappears before the refresh. The page must then
    // report the error and keep what it already shows.
    void reminders_database_error_keeps_the_page() {
        fill_sample_portfolio();
        auto* reminders = open_reminders();
        auto* before = reminders->findChild<QWidget*>("reminders_content");
        QVERIFY(before);
        execute("DROP TABLE payments");
        QTest::mouseClick(reminders->findChild<QPushButton*>("refresh_button"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(m_harness->dialogs.last_kind(), QString("error"));
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης"));
        QVERIFY(m_harness->dialogs.last_text().startsWith("Δεν φορτώθηκαν οι υπενθυμίσεις.\n\n"));
        // The fixed opening takes 33 characters with its two line breaks, so more than 40 means
        // that a description of the error follows it.
        QVERIFY(m_harness->dialogs.last_text().size() > 40);
        // The same pointer as before: the old content was neither rebuilt nor replaced by an empty
        // one.
        QCOMPARE(reminders->findChild<QWidget*>("reminders_content"), before);
        QVERIFY(before->isVisible());
    }

    // With no earlier content to fall back on, the page object still exists and the error is
    // shown, but no content widget is left half built.
    void reminders_first_build_failure_leaves_the_area_empty() {
        execute("DROP TABLE payments");
        auto* reminders = open_reminders();
        QCOMPARE(m_harness->dialogs.last()->title, QString("Σφάλμα βάσης"));
        QVERIFY(!reminders->findChild<QWidget*>("reminders_content"));
    }

    void reminders_refresh_rebuilds() {
        const qint64 property = add_property("Π1", "Οδός 1", "rented");
        const qint64 contract =
            add_contract(property, add_tenant("Ένοικος"), "01/12/2026", "30/11/2027", 518);
        auto* reminders = open_reminders();
        auto* before = reminders->findChild<QWidget*>("reminders_content");
        QCOMPARE(m_harness->child<ui::ModelTable>("rent_card_table")->cell(0, 6),
                 QString("Απλήρωτο"));
        pay(contract, "12/2026", 300);
        QTest::mouseClick(reminders->findChild<QPushButton*>("refresh_button"), Qt::LeftButton);
        // Handles the pending deletions, which processEvents leaves waiting. Otherwise the old
        // content could still be there under the same object name when it is looked up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* after = reminders->findChild<QWidget*>("reminders_content");
        // Unlike the dashboard, this page stays the same object and just its content is replaced,
        // so the harness can go on using its page pointer.
        QVERIFY(after && after != before);
        auto* rent = m_harness->child<ui::ModelTable>("rent_card_table");
        QCOMPARE(rent->row_count(), 1);
        QCOMPARE(rent->cell(0, 6), QString("Μερικό"));
        // 518 - 300 = 218, the same figure in the row and in the card, since this is the only open
        // month.
        QCOMPARE(rent->cell(0, 5), QString("218,00 €"));
        QCOMPARE(label_text(page(), "rent_stat_value"), QString("218,00 €"));
    }

    // By-eye check: CASOVEL_SHOTS=<folder> renders both pages, whole, in both languages.
    void render_sample_pages() {
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        if (folder.isEmpty())
            QSKIP("CASOVEL_SHOTS is not set");
        QDir().mkpath(folder);
        // The theme and the table behaviours are applied to the whole application and not taken
        // back. In a full run this slot comes last, so the pixel and colour checks before it run
        // without them.
        ui::apply_theme(*qApp);
        ui::install_table_behaviours(*qApp);
        fill_sample_portfolio();
        for (const QString language : {"el", "en"}) {
            core::set_language(language);
            // Both functions share one signature, which lets a single loop render either page. Two
            // pages, two languages and two heights make eight files, such as dashboard_el.png and
            // dashboard_el_full.png.
            for (const auto& [name, show] : {std::pair{"dashboard", &ui::show_dashboard},
                                             std::pair{"reminders", &ui::show_reminders}}) {
                m_harness->area.resize(1115, 850);
                m_harness->page = show(&m_harness->area, context());
                QCoreApplication::processEvents();
                page()->grab().save(
                    QDir(folder).filePath(QString("%1_%2.png").arg(name, language)));
                // The second picture uses a much taller area so that content below the first 850
                // pixels is also drawn. The events are handled again to let the layout settle
                // before the grab.
                m_harness->area.resize(1115, 1900);
                QCoreApplication::processEvents();
                page()->grab().save(
                    QDir(folder).filePath(QString("%1_%2_full.png").arg(name, language)));
            }
        }
    }
};

QTEST_MAIN(OversightPagesTest)
#include "test_oversight_pages.moc"
