// Every money field of every page keeps money in whole cents: an amount typed with more than
// two digits after its decimal mark is refused with a message naming the field, and nothing
// is written; what each field's reading rule read before is still accepted.
#include "support/page_harness.h"

#include "base/i18n.h"
#include "base/paths.h"
#include "base/formats.h"
#include "screens/common/code_combo.h"
#include "screens/common/data_table.h"
#include "screens/common/date_entry.h"
#include "screens/common/record_chooser.h"
#include "screens/page.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using testing_support::execute;
using testing_support::PageHarness;
using testing_support::scalar;

namespace {

// How a field's reading rule takes a text: the digits after the decimal mark are counted on
// the text as the rule leaves it.
enum class Rule { Payments, DecimalComma, Localized };

// The value means something only when kind is Accepted. The two refusal constants leave it at 0.0,
// and the test never reads it for them.
struct Outcome {
    enum Kind { TooManyDecimals, NotANumber, Accepted } kind;
    double value = 0.0;
};

constexpr Outcome DECIMALS{Outcome::TooManyDecimals};
constexpr Outcome NOT_A_NUMBER{Outcome::NotANumber};
constexpr Outcome accepted(double value) {
    return {Outcome::Accepted, value};
}

// Each text is typed into every field in turn, and the column of the field's rule says what must
// happen. The two refusals are kept apart because each has its own message: a readable number with
// too many digits is not the same outcome as a text that is no number at all.
const struct {
    const char* text;
    // Once a comma is present the points are dropped as grouping, so "1.234,56" gives 1234.56.
    // With no comma the point stays the decimal mark, so "1234.56" is read as it stands.
    Outcome payments;      // "1.234,56": "," is the decimal mark whenever both appear
    // Grouping is not understood here: "1.234,56" turns into "1.234.56", which has two points and
    // so is no number, while "12,5" turns into "12.5".
    Outcome decimal_comma; // every "," is a point
    // The earlier mark is taken as grouping and dropped, so "1,234.56" and "1.234,56" both give
    // 1234.56. A lone mark is the last one too, which leaves "12,345" with three decimals.
    Outcome localized;     // the last mark is the decimal one
} CASES[] = {
    {"100,004", DECIMALS, DECIMALS, DECIMALS},
    {"1,234.56", DECIMALS, NOT_A_NUMBER, accepted(1234.56)}, // payments: 1.23456
    {"12,345", DECIMALS, DECIMALS, DECIMALS},
    {"1.200", DECIMALS, DECIMALS, DECIMALS}, // 1,20 by every rule, as typed three places
    {"12,5", accepted(12.5), accepted(12.5), accepted(12.5)},
    {"12,50", accepted(12.5), accepted(12.5), accepted(12.5)},
    {"1.234,56", accepted(1234.56), NOT_A_NUMBER, accepted(1234.56)},
    {"1234.56", accepted(1234.56), accepted(1234.56), accepted(1234.56)},
};

// The index must lie within CASES, as nothing here checks it. Localized leaves the switch by break
// and is answered by the final return, so every path returns a value.
Outcome expected_for(Rule rule, int index) {
    switch (rule) {
    case Rule::Payments:
        return CASES[index].payments;
    case Rule::DecimalComma:
        return CASES[index].decimal_comma;
    case Rule::Localized:
        break;
    }
    return CASES[index].localized;
}

// Picks by the start of the item's text, so the separator in the prefix matters: "1 - " does not
// match "11 - ". The loop runs on after a hit, so the last match wins, and with no match the
// selection stays as it was.
void choose_starting(PageHarness& h, const char* combo, const QString& prefix) {
    auto* box = h.child<QComboBox>(combo);
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(prefix))
            box->setCurrentIndex(i);
}

qint64 count(const char* sql) {
    return scalar(QString::fromLatin1(sql)).toLongLong();
}

// Gives nullopt for a missing or NULL value, so that it is not mistaken for an amount of 0. The
// queries passed in have no ORDER BY, so the result is the amount just saved only while the table
// holds a single row.
std::optional<double> last_value(const char* sql) {
    const QVariant value = scalar(QString::fromLatin1(sql));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDouble();
}

// The ids are fixed at 1 because the contract insert, the combo prefixes and the receipt's chooser
// all refer to the records by that number.
void add_contract_records() {
    execute("INSERT INTO properties (id, code, property_type, address) "
            "VALUES (1, 'A1', 'apartment', 'Ερμού 5')");
    execute("INSERT INTO tenants (id, full_name) VALUES (1, 'Γιάννης Παπαδόπουλος')");
}

void add_contract() {
    // The property and the tenant go in first, since the contract row points at both by id.
    add_contract_records();
    execute("INSERT INTO contracts (id, property_id, tenant_id, start_date, end_date, "
            "monthly_rent, increase_type) VALUES (1, 1, 1, '01/01/2026', '31/12/2027', 500, "
            "'none')");
}

// The contracts page with a valid contract in its form: no increases, rent 850, two months
// of deposit, 1700 paid.
void fill_contract(PageHarness& h) {
    // The records must exist before the page opens, so that its combos have items for
    // choose_starting to find. The form is filled but not saved: the contracts table gets its row
    // only when the test clicks the save button.
    add_contract_records();
    h.open(ui::show_contracts);
    choose_starting(h, "property_combo", "1 - ");
    choose_starting(h, "tenant_combo", "1 - ");
    h.child<ui::DateEntry>("start_date")->setText("01/03/2024");
    h.child<ui::DateEntry>("end_date")->setText("28/02/2027");
    h.edit("rent_entry")->setText("850");
    h.edit("deposit_months_entry")->setText("2");
    h.edit("deposit_paid_entry")->setText("1700");
    h.edit("duty_rate_entry")->setText("3.6");
    h.child<ui::CodeCombo>("increase_combo")->set_current_value("none");
}

// One money field: how to reach it with the rest of its form valid, the button that takes
// the amount, what it has written and the amount last written.
struct Field {
    // Together with the language this names the data row and it also appears in failure messages,
    // so it should stay unique among the fields.
    const char* name;
    Rule rule;
    std::function<void(PageHarness&)> prepare;
    const char* edit;
    const char* button;
    // Counts what the button has produced so far: table rows, PDF files or lines of an on-screen
    // table. The test compares the count before and after the click, so only the difference
    // matters.
    std::function<qint64(PageHarness&)> written;
    std::function<std::optional<double>(PageHarness&)> value; // none: not read back
    // Both messages are the Greek texts that the test passes through tr_text, so a change of
    // wording on the page has to be made here as well.
    const char* decimals_message;
    const char* number_message;
};

const char* const AMOUNT_DECIMALS = "Το ποσό μπορεί να έχει έως δύο δεκαδικά ψηφία.";
const char* const AMOUNT_NUMBER = "Το ποσό πρέπει να είναι αριθμός.";
const char* const CONTRACT_NUMBERS = "Το ενοίκιο, οι μήνες εγγύησης, η καταβληθείσα εγγύηση και "
                                     "το ποσοστό τέλους πρέπει να είναι αριθμοί.";

// Builds the list afresh on each call. The data function stores only a position in it and the test
// looks the field up again by that position, so the order must be the same in every call.
QVector<Field> money_fields() {
    const auto contracts = [](PageHarness&) { return count("SELECT COUNT(*) FROM contracts"); };
    return {
        {"payment form", Rule::Payments,
         [](PageHarness& h) {
             add_contract();
             h.open(ui::show_payments);
             choose_starting(h, "contract_combo", "#1 |");
         },
         "amount_edit", "save_button",
         [](PageHarness&) { return count("SELECT COUNT(*) FROM payments"); },
         [](PageHarness&) { return last_value("SELECT amount FROM payments"); }, AMOUNT_DECIMALS,
         AMOUNT_NUMBER},
        {"simple receipt", Rule::DecimalComma,
         [](PageHarness& h) {
             add_contract();
             h.open(ui::show_receipts);
             h.child<ui::RecordChooser>("contract_chooser")->set_current_id(1);
             h.edit("description_edit")->setText("Αναδρομή ρεύματος");
         },
         "amount_edit", "generate_button",
         [](PageHarness&) {
             // A receipt is counted as a file in the receipts folder, so one that replaced an
             // existing PDF would not raise the count. The amount is not read back, hence the
             // nullptr that follows.
             return qint64(QDir(core::get_receipts_folder()).entryList({"*.pdf"}).size());
         },
         nullptr, AMOUNT_DECIMALS, AMOUNT_NUMBER},
        {"expense", Rule::DecimalComma,
         [](PageHarness& h) {
             add_contract_records();
             h.open(ui::show_expenses);
             choose_starting(h, "property_combo", "#1 |");
             h.edit("date_edit")->setText("10/03/2026");
         },
         "amount_edit", "save_button",
         [](PageHarness&) { return count("SELECT COUNT(*) FROM expenses"); },
         [](PageHarness&) { return last_value("SELECT amount FROM expenses"); }, AMOUNT_DECIMALS,
         AMOUNT_NUMBER},
        {"contract rent", Rule::Localized, fill_contract, "rent_entry", "save_button", contracts,
         [](PageHarness&) { return last_value("SELECT monthly_rent FROM contracts"); },
         "Το ενοίκιο μπορεί να έχει έως δύο δεκαδικά ψηφία.", CONTRACT_NUMBERS},
        {"deposit paid", Rule::Localized, fill_contract, "deposit_paid_entry", "save_button",
         contracts, [](PageHarness&) { return last_value("SELECT deposit_paid FROM contracts"); },
         "Η καταβληθείσα εγγύηση μπορεί να έχει έως δύο δεκαδικά ψηφία.", CONTRACT_NUMBERS},
        {"fixed increase", Rule::DecimalComma,
         [](PageHarness& h) {
             fill_contract(h);
             // Overrides the "none" set by fill_contract, then gives a valid frequency, which
             // leaves the increase value as the one field still to be typed.
             h.child<ui::CodeCombo>("increase_combo")->set_current_value("fixed_amount");
             h.edit("increase_frequency_entry")->setText("12");
         },
         "increase_value_entry", "save_button", contracts,
         [](PageHarness&) { return last_value("SELECT increase_value FROM contracts"); },
         "Η σταθερή αύξηση μπορεί να έχει έως δύο δεκαδικά ψηφία.",
         "Η τιμή αύξησης και η συχνότητα πρέπει να είναι αριθμοί."},
        {"agreed yearly rent", Rule::DecimalComma,
         [](PageHarness& h) {
             fill_contract(h);
             h.child<ui::CodeCombo>("increase_combo")->set_current_value("scheduled");
         },
         "period_rent_entry", "add_period_button",
         [](PageHarness& h) { return qint64(h.child<ui::DataTable>("period_table")->row_count()); },
         [](PageHarness& h) -> std::optional<double> {
             auto* table = h.child<ui::DataTable>("period_table");
             if (table->row_count() == 0)
                 return std::nullopt;
             // Row 0 is the line just added, provided the table began empty. Column 3 holds the
             // agreed rent as text.
             QString shown = table->cell(0, 3);
             // The shown amount in the interface language's form, read back by its rule.
             return core::parse_localized_number(shown);
         },
         "Το συμφωνημένο ενοίκιο του έτους μπορεί να έχει έως δύο δεκαδικά ψηφία.",
         "Γράψε το συμφωνημένο μηνιαίο ενοίκιο του έτους."},
    };
}

} // namespace

class MoneyFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { core::install_widget_hooks(); }

    // Qt Test calls this after every data row, also after one that failed, so a row run in English
    // does not leave its language to the next.
    void cleanup() { core::set_language("el"); }

    // Seven fields in two languages make 14 rows, and each row goes through all eight texts, so
    // 112 forms are filled in.
    void amountsAreKeptInWholeCents_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("field");
        const QVector<Field> fields = money_fields();
        for (const char* language : {"el", "en"})
            for (int i = 0; i < fields.size(); ++i)
                QTest::addRow("%s %s", fields[i].name, language) << language << i;
    }

    void amountsAreKeptInWholeCents() {
        QFETCH(QString, language);
        QFETCH(int, field);
        const Field f = money_fields()[field];
        for (int index = 0; index < int(std::size(CASES)); ++index) {
            const QString text = QString::fromUtf8(CASES[index].text);
            const Outcome expected = expected_for(f.rule, index);
            // A new harness for every text keeps an earlier dialog or saved record from being
            // taken for the result of this one.
            PageHarness h;
            // Set before prepare, so that the page is opened in the language under test.
            core::set_language(language);
            f.prepare(h);
            // Taken after prepare, so that whatever it inserted belongs to the baseline.
            const qint64 before = f.written(h);
            h.edit(f.edit)->setText(text);
            h.click(f.button);
            const QByteArray what = (text + " in " + f.name).toUtf8();
            if (expected.kind == Outcome::Accepted) {
                // An accepted amount may still bring up some other kind of dialog, so only a
                // warning or an error counts as a refusal.
                QVERIFY2(h.dialogs.last_kind() != "warning" && h.dialogs.last_kind() != "error",
                         (what + ": " + h.dialogs.last_text().toUtf8()).constData());
                QVERIFY2(f.written(h) == before + 1, what.constData());
                if (f.value) {
                    const std::optional<double> value = f.value(h);
                    // The optional is tested first, so a missing amount fails instead of being
                    // dereferenced. qFuzzyCompare is relative and unsuited to zero, so accepted
                    // values in CASES should stay non-zero.
                    QVERIFY2(value && qFuzzyCompare(*value, expected.value), what.constData());
                }
                continue;
            }
            const char* message =
                expected.kind == Outcome::TooManyDecimals ? f.decimals_message : f.number_message;
            QVERIFY2(h.dialogs.last_kind() == "warning", what.constData());
            QVERIFY2(h.dialogs.last_text() == core::tr_text(QString::fromUtf8(message)),
                     (what + ": " + h.dialogs.last_text().toUtf8()).constData());
            // Guards the comparison above: if tr_text handed back its Greek argument, both sides
            // would match although nothing had been translated.
            if (language == "en")
                QVERIFY2(h.dialogs.last_text() != QString::fromUtf8(message), what.constData());
            // A warning alone is not enough: the count must also be unchanged, which shows that
            // the refusal came before anything was written.
            QVERIFY2(f.written(h) == before, what.constData());
        }
    }
};

QTEST_MAIN(MoneyFieldsTest)
#include "test_money_fields.moc"
