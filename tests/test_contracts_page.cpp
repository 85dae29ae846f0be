// The contracts form: validation, saving and loading each adjustment kind, the duty preview
// against the stored charge, the choice lists, deleting, and the check made at opening.
#include "contracts_fixture.h"

#include "core/records/bin.h"

#include "app/table_behaviour.h"
#include "app/theme.h"
#include "database/rent.h"

#include <QApplication>
#include <QScrollBar>

#include <functional>

using contracts_test::ContractsHarness;

class ContractsPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContractsHarness> f;

private slots:
    // Qt Test runs this once before the first test function, so the hooks are in place before any
    // harness builds a page.
    void initTestCase() { core::install_widget_hooks(); }
    // Runs before every test function, so each one starts with its own harness. Checks such as "no
    // contracts stored" and the use of the last contract id rely on nothing being left over from
    // the test before.
    void init() { f = std::make_unique<ContractsHarness>(); }
    // Also runs after a failed test. The old harness is therefore destroyed before init() builds
    // the next one, and two never exist together.
    void cleanup() { f.reset(); }

    // Fixes the defaults that other tests depend on: one deposit month, a 3.6 % duty rate, a
    // frequency of 12 months and the kind "none". clear_returns_to_a_new_form() expects the same
    // values after a reset, so a changed default has to be changed in both.
    void opening_builds_an_empty_new_form() {
        QVERIFY(QDir(core::get_app_root()).exists("contracts_files"));
        QCOMPARE(f->label("form_title"), QString("Νέο συμφωνητικό"));
        QCOMPARE(f->child<QPushButton>("save_button")->text(), QString("Αποθήκευση συμφωνητικού"));
        QVERIFY(!f->visible("delete_button"));
        QCOMPARE(f->edit("deposit_months_entry")->text(), QString("1"));
        QCOMPARE(f->edit("duty_rate_entry")->text(), QString("3.6"));
        QCOMPARE(f->edit("increase_frequency_entry")->text(), QString("12"));
        QCOMPARE(f->kind()->current_value(), QString("none"));
        // The list has entries but none is preselected, so the user has to pick a property before
        // saving.
        QCOMPARE(f->child<QComboBox>("property_combo")->currentText(), QString());
        QCOMPARE(f->label("duty_amount_label"), QString("0,00 €"));
        QCOMPARE(f->label("duty_total_label"), QString("0,00 €"));
        QVERIFY(!f->visible("increase_panel"));
        QVERIFY(!f->visible("period_panel"));
    }

    // Checks the text of the choices, then saves with the bare property 2 to see how the same
    // names look in the contract list.
    void choices_carry_the_id_and_a_description() {
        auto* properties = f->child<QComboBox>("property_combo");
        QCOMPARE(properties->count(), 2);
        // Newest first; a property with nothing to show is named by its id, untranslated.
        QCOMPARE(properties->itemText(0), QString("2 - Ακίνητο #2"));
        QCOMPARE(properties->itemText(1), QString("1 - A1 - Οδός 1 - Διαμέρισμα"));
        auto* tenants = f->child<QComboBox>("tenant_combo");
        // By name in character-code order: "Ά" (U+0386) comes before "Μ".
        QCOMPARE(tenants->itemText(0), QString("2 - Άννα Κ. - Κ. ΑΕ"));
        QCOMPARE(tenants->itemText(1), QString("1 - Μαρία Παπά"));

        f->fill_valid();
        f->choose("property_combo", "2 - Ακίνητο #2");
        f->choose("tenant_combo", "2 - Άννα Κ. - Κ. ΑΕ");
        f->click("save_button");
        // The list drops the id prefix that the choices carry. It passes the fallback name through
        // translation, while the choice list keeps it in Greek, which is why the expected value
        // here is built with tr_text() and the one above is not.
        QCOMPARE(f->table()->cell(0, 1), core::tr_text("Ακίνητο #") + "2");
        QCOMPARE(f->table()->cell(0, 2), QString("Άννα Κ. - Κ. ΑΕ"));
    }

    // Every case must give exactly one warning, store nothing and leave the typed rent in place.
    // Texts are compared in full, so the cases also tell apart refusals that share a title, such
    // as an unreadable amount and one that is readable but not allowed.
    void validation_refuses_in_order_and_keeps_the_form() {
        struct Case {
            const char* name;
            std::function<void(ContractsHarness&)> change;
            const char* title;
            const char* text;
        };
        // Shared by the cases where one of the four numeric fields cannot be read. Zero and
        // negative amounts can be read and get the shorter "Έλεγξε τα ποσά." instead.
        const char* numeric = "Το ενοίκιο, οι μήνες εγγύησης, η καταβληθείσα εγγύηση και το "
                              "ποσοστό τέλους πρέπει να είναι αριθμοί.";
        // Each change is applied to a form that would otherwise save, so the refusal can only come
        // from that change. The first case breaks two fields at once to show that the property is
        // checked before the rent.
        const QVector<Case> cases = {
            {"no property, also no rent",
             [](ContractsHarness& h) {
                 // Index -1 means no selection in a QComboBox. The rent is cleared as well, yet
                 // only the property warning may appear.
                 h.child<QComboBox>("property_combo")->setCurrentIndex(-1);
                 h.edit("rent_entry")->clear();
             },
             "Ακίνητο", "Επίλεξε ακίνητο."},
            {"no tenant",
             [](ContractsHarness& h) { h.child<QComboBox>("tenant_combo")->setCurrentIndex(-1); },
             "Ενοικιαστής", "Επίλεξε ενοικιαστή."},
            {"date that does not exist",
             [](ContractsHarness& h) { h.date("end_date")->setText("31/04/2027"); }, "Ημερομηνίες",
             "Οι ημερομηνίες πρέπει να είναι ΗΗ/ΜΜ/ΕΕΕΕ."},
            {"two-digit year",
             [](ContractsHarness& h) { h.date("start_date")->setText("01/03/24"); }, "Ημερομηνίες",
             "Οι ημερομηνίες πρέπει να είναι ΗΗ/ΜΜ/ΕΕΕΕ."},
            {"end equal to start",
             [](ContractsHarness& h) { h.date("end_date")->setText("01/03/2024"); }, "Ημερομηνίες",
             "Η ημερομηνία λήξης πρέπει να είναι μετά την έναρξη."},
            {"empty rent", [](ContractsHarness& h) { h.edit("rent_entry")->clear(); }, "Ποσά",
             numeric},
            {"deposit months with a fraction",
             [](ContractsHarness& h) { h.edit("deposit_months_entry")->setText("1,5"); }, "Ποσά",
             numeric},
            {"letters as rate",
             [](ContractsHarness& h) { h.edit("duty_rate_entry")->setText("abc"); }, "Ποσά",
             numeric},
            // Amounts above 999.999.999,99 are not numbers to any money field.
            {"rent beyond the amount limit",
             [](ContractsHarness& h) { h.edit("rent_entry")->setText("9999999999999999999"); },
             "Ποσά", numeric},
            {"rent a cent beyond the limit, written the Greek way",
             [](ContractsHarness& h) { h.edit("rent_entry")->setText("1.000.000.000,00"); }, "Ποσά",
             numeric},
            {"deposit paid beyond the amount limit",
             [](ContractsHarness& h) { h.edit("deposit_paid_entry")->setText("1e12"); }, "Ποσά",
             numeric},
            {"increase amount beyond the limit",
             [](ContractsHarness& h) {
                 // An increase kind has to be chosen first, because with "none" the value field is
                 // ignored, as each_adjustment_kind_round_trips() shows by typing a 7 that is not
                 // stored.
                 h.kind()->set_current_value("fixed_amount");
                 h.edit("increase_value_entry")->setText("99999999999");
             },
             "Αύξηση", "Η τιμή αύξησης και η συχνότητα πρέπει να είναι αριθμοί."},
            {"rent zero", [](ContractsHarness& h) { h.edit("rent_entry")->setText("0"); }, "Ποσά",
             "Έλεγξε τα ποσά."},
            {"rent negative", [](ContractsHarness& h) { h.edit("rent_entry")->setText("-5"); },
             "Ποσά", "Έλεγξε τα ποσά."},
            {"deposit paid negative",
             [](ContractsHarness& h) { h.edit("deposit_paid_entry")->setText("-1"); }, "Ποσά",
             "Έλεγξε τα ποσά."},
            {"increase value letters",
             [](ContractsHarness& h) {
                 h.kind()->set_current_value("percentage");
                 h.edit("increase_value_entry")->setText("abc");
             },
             "Αύξηση", "Η τιμή αύξησης και η συχνότητα πρέπει να είναι αριθμοί."},
            {"frequency with a fraction",
             [](ContractsHarness& h) {
                 // The value 20 is valid, so the refusal comes from the frequency: 1.5 is a number
                 // but not a whole count of months.
                 h.kind()->set_current_value("fixed_amount");
                 h.edit("increase_value_entry")->setText("20");
                 h.edit("increase_frequency_entry")->setText("1.5");
             },
             "Αύξηση", "Η τιμή αύξησης και η συχνότητα πρέπει να είναι αριθμοί."},
            {"frequency zero",
             [](ContractsHarness& h) {
                 // Zero can be read as a whole number, so this reaches the later check and gets
                 // the "must be positive" text rather than the "must be numbers" one.
                 h.kind()->set_current_value("percentage");
                 h.edit("increase_value_entry")->setText("3");
                 h.edit("increase_frequency_entry")->setText("0");
             },
             "Αύξηση", "Η τιμή αύξησης και η συχνότητα πρέπει να είναι θετικά."},
            {"first increase in another format",
             [](ContractsHarness& h) {
                 // Choosing the percentage kind with a valid start date fills the empty first
                 // increase field, so the date in the wrong format has to be typed after the kind
                 // is set.
                 h.kind()->set_current_value("percentage");
                 h.edit("increase_value_entry")->setText("3");
                 h.date("first_increase_entry")->setText("2025-03-01");
             },
             "Αύξηση", "Η πρώτη αύξηση πρέπει να είναι ΗΗ/ΜΜ/ΕΕΕΕ."},
            {"agreed amounts without a year",
             [](ContractsHarness& h) { h.kind()->set_current_value("scheduled"); },
             "Προσυμφωνημένα ποσά", "Πρόσθεσε τουλάχιστον ένα ετήσιο ποσό."},
            {"first year differs from the rent",
             [](ContractsHarness& h) {
                 // The year is added at 850, equal to the rent from fill_valid(), and the rent is
                 // then moved to 850.01. One cent of difference is enough for a refusal, while
                 // "850" against "850,00" is accepted in accepted_values_are_stored_as_read().
                 h.kind()->set_current_value("scheduled");
                 h.add_years({"850"});
                 h.edit("rent_entry")->setText("850.01");
             },
             "Πρώτο έτος", "Το ποσό του 1ου έτους πρέπει να είναι ίδιο με το αρχικό ενοίκιο."},
        };
        for (const Case& c : cases) {
            // Resets the kind, dates and years left by the previous refused case, since a refusal
            // keeps the form as it was. Without this a leftover kind or year could trigger the
            // wrong warning.
            f->form()->clear_form();
            f->fill_valid();
            c.change(*f);
            // Read after the change, because several cases alter the rent themselves. The check at
            // the end of the loop is that the refusal did not touch what was typed.
            const QString rent_typed = f->edit("rent_entry")->text();
            // Emptied just before the click, so the size check below counts only the messages of
            // this save.
            f->dialogs.shown.clear();
            f->click("save_button");
            QVERIFY2(f->dialogs.shown.size() == 1, c.name);
            QCOMPARE(f->dialogs.shown.first().kind, QString("warning"));
            QVERIFY2(f->dialogs.shown.first().title == QString::fromUtf8(c.title), c.name);
            QVERIFY2(f->dialogs.shown.first().text == QString::fromUtf8(c.text), c.name);
            // No case in this test saves anything, so the count stays at 0 for the whole loop and
            // a single wrongly accepted form shows up here.
            QCOMPARE(f->count("SELECT COUNT(*) FROM contracts"), 0);
            QCOMPARE(f->edit("rent_entry")->text(), rent_typed);
        }
    }

    // Each case saves one new contract and compares a single column of it. Together they fix how
    // typed text is read: both digit grouping styles, empty fields that fall back to a value,
    // spaces around numbers and trimmed notes.
    void accepted_values_are_stored_as_read() {
        struct Case {
            const char* name;
            std::function<void(ContractsHarness&)> change;
            const char* column;
            QVariant expected;
        };
        // An empty duty rate is stored as 3.6, but empty deposit months are stored as 0 and not as
        // the 1 that a new form shows. The two empty fields follow different rules.
        const QVector<Case> cases = {
            {"grouped Greek rent",
             [](ContractsHarness& h) { h.edit("rent_entry")->setText("1.234,50"); }, "monthly_rent",
             1234.5},
            {"grouped English rent",
             [](ContractsHarness& h) { h.edit("rent_entry")->setText("1,234.50"); }, "monthly_rent",
             1234.5},
            {"empty rate", [](ContractsHarness& h) { h.edit("duty_rate_entry")->clear(); },
             "digital_duty_rate", 3.6},
            {"empty deposit months",
             [](ContractsHarness& h) { h.edit("deposit_months_entry")->clear(); }, "deposit_months",
             0.0},
            {"deposit months 2,0",
             [](ContractsHarness& h) { h.edit("deposit_months_entry")->setText("2,0"); },
             "deposit_months", 2.0},
            {"deposit follows deposit paid",
             [](ContractsHarness& h) { h.edit("deposit_paid_entry")->setText("1.700,00"); },
             "deposit", 1700.0},
            {"percentage with no first increase",
             [](ContractsHarness& h) {
                 // The order matters. The start date goes in first, choosing the kind then
                 // proposes a first increase, and the field is cleared again so that the save has
                 // to work the date out itself. Twelve months after 29/02/2024 there is no 29
                 // February, so the result is 28/02/2025.
                 h.date("start_date")->setText("29/02/2024");
                 h.kind()->set_current_value("percentage");
                 h.date("first_increase_entry")->clear();
                 h.edit("increase_value_entry")->setText("3");
             },
             "first_increase_date", "28/02/2025"},
            {"fixed amount with a comma",
             [](ContractsHarness& h) {
                 h.kind()->set_current_value("fixed_amount");
                 // The decimal comma must be read as 20.5, and the frequency " 6 " must be
                 // accepted despite its spaces.
                 h.edit("increase_value_entry")->setText("20,5");
                 h.edit("increase_frequency_entry")->setText(" 6 ");
             },
             "increase_value", 20.5},
            {"first year 850 against rent 850,00",
             [](ContractsHarness& h) {
                 // The first year and the rent are compared as amounts, not as text, so "850" and
                 // "850,00" count as equal. The kind "scheduled" is stored under the code
                 // "fixed_schedule".
                 h.kind()->set_current_value("scheduled");
                 h.add_years({"850"});
                 h.edit("rent_entry")->setText("850,00");
             },
             "increase_type", "fixed_schedule"},
            {"notes trimmed",
             [](ContractsHarness& h) {
                 h.child<QPlainTextEdit>("notes_text")->setPlainText("  Συμφωνητικά\nγραμμή 2 \n");
             },
             "notes", "Συμφωνητικά\nγραμμή 2"},
        };
        for (const Case& c : cases) {
            f->form()->clear_form();
            f->fill_valid();
            c.change(*f);
            f->dialogs.shown.clear();
            f->click("save_button");
            QVERIFY2(f->dialogs.last_kind() == "information", c.name);
            // A successful save returns the form to a new contract, so the stored row is found
            // through the last id in the database and not through the form's selection.
            const QVariantMap row = f->contract(f->last_contract_id());
            QVERIFY2(row.value(c.column) == c.expected,
                     qPrintable(QString("%1: %2").arg(c.name, row.value(c.column).toString())));
        }
    }

    // Compares the two labels with core::get_contract_charge_for_month() for the saved contract.
    // If the preview rounds at a different step than the charge, a cent of difference appears
    // here.
    void duty_preview_matches_the_stored_charge() {
        // The preview adds the duty to the typed rent exactly as the data store charges it.
        // A rent of fractions of a cent is previewed at its cents but never saved.
        const QVector<std::pair<QString, QString>> cases = {
            {"530,45", "3.6"}, {"1.234,56", "3,6"}, {"0,35", "3.6"}, {"999.99", "24"},
            {"1012,5", ""},    {"2.675", "10"},     {"300", "0"},    {"10.004", "200"},
        };
        for (const auto& [rent, rate] : cases) {
            // 2.675 and 10.004 have more than two decimals, so they take the branch that expects a
            // refusal. The comparison is on the typed text, so a new case of this sort has to be
            // added here too.
            const bool sub_cent = rent == "2.675" || rent == "10.004";
            f->form()->clear_form();
            f->fill_valid();
            f->child<QCheckBox>("duty_check")->setChecked(true);
            f->edit("rent_entry")->clear();
            // The text is typed key by key, as a user would enter it, so the labels are read after
            // the preview has followed each keystroke. For the empty rate no key is sent and the
            // field stays cleared.
            QTest::keyClicks(f->edit("rent_entry"), rent);
            f->edit("duty_rate_entry")->clear();
            QTest::keyClicks(f->edit("duty_rate_entry"), rate);
            // Both labels are read before the save, because a successful save clears the form and
            // the labels with it.
            const QString duty_shown = f->label("duty_amount_label");
            const QString total_shown = f->label("duty_total_label");
            // Remembered so that the refused cases can show that no new contract was added.
            const qint64 saved = f->last_contract_id();
            f->click("save_button");
            if (sub_cent) {
                QCOMPARE(f->dialogs.last_kind(), QString("warning"));
                QCOMPARE(f->dialogs.last_text(),
                         QString("Το ενοίκιο μπορεί να έχει έως δύο δεκαδικά ψηφία."));
                QCOMPARE(f->last_contract_id(), saved);
                // The binary value nearest to 2.675 lies slightly below it, so it rounds to 2.67
                // and not 2.68. The rent is rounded before the duty is taken: 10.004 at 200 %
                // gives 20.00 on 10.00, where the unrounded rent would give 20.01.
                const double cents = rent == "2.675" ? 2.67 : 10.0;
                const double duty = core::compute_digital_duty(cents, rate.toDouble());
                QCOMPARE(duty_shown, core::format_money(duty));
                QCOMPARE(total_shown, core::format_money(core::round_cents(cents + duty)));
                continue;
            }
            QCOMPARE(f->dialogs.last_kind(), QString("information"));
            // 03/2024 is the contract's first month and the kind is "none", so no increase enters
            // the charge and it is the typed rent plus duty.
            const core::MonthlyCharge charge =
                core::get_contract_charge_for_month(f->last_contract_id(), "03/2024");
            QCOMPARE(duty_shown, core::format_money(charge.digital_duty));
            QCOMPARE(total_shown, core::format_money(charge.total));
        }
        // An empty rate previews at 3.6 %; unreadable numbers preview as 0.
        f->form()->clear_form();
        f->child<QCheckBox>("duty_check")->setChecked(true);
        f->edit("rent_entry")->setText("1000");
        f->edit("duty_rate_entry")->clear();
        QCOMPARE(f->label("duty_amount_label"), QString("36,00 €"));
        QCOMPARE(f->label("duty_total_label"), QString("1.036,00 €"));
        // An unreadable rate removes only the duty. The rent can still be read, so the total stays
        // at 1.000,00 and does not drop to 0.
        f->edit("duty_rate_entry")->setText("abc");
        QCOMPARE(f->label("duty_amount_label"), QString("0,00 €"));
        QCOMPARE(f->label("duty_total_label"), QString("1.000,00 €"));
        // The box is unticked before a readable rate is put back, so the 0,00 that follows is due
        // to the box and not to the rate.
        f->child<QCheckBox>("duty_check")->setChecked(false);
        f->edit("duty_rate_entry")->setText("3.6");
        QCOMPARE(f->label("duty_amount_label"), QString("0,00 €"));
    }

    // Saves each kind, checks the row and the list, loads it back, then saves again unchanged. The
    // second save must keep the same code and years, so opening and saving a contract does not
    // alter its adjustment.
    void each_adjustment_kind_round_trips() {
        struct Case {
            const char* kind;
            const char* stored;
            QString description;
            double value;
            qint64 frequency;
            const char* first;
        };
        // The page and the database use different codes for two kinds: "fixed_amount" is stored as
        // "fixed" and "scheduled" as "fixed_schedule". The first increase for the fixed amount,
        // 01/09/2024, is six months after the start on 01/03/2024, matching its frequency.
        const QVector<Case> cases = {
            {"none", "none", core::tr_text("none"), 0.0, 12, ""},
            {"percentage", "percentage", core::tr_text("Ποσοστό") + " 3,00 %", 3.0, 12,
             "01/03/2025"},
            {"fixed_amount", "fixed", core::tr_text("Σταθερό ποσό") + " 20,00 €", 20.0, 6,
             "01/09/2024"},
            {"scheduled", "fixed_schedule", core::tr_text("Προσυμφωνημένα ποσά"), 0.0, 12, ""},
        };
        for (const Case& c : cases) {
            f->form()->clear_form();
            f->fill_valid();
            f->child<QCheckBox>("duty_check")->setChecked(true);
            f->child<QCheckBox>("deposit_adjusts_check")->setChecked(true);
            f->kind()->set_current_value(c.kind);
            // For "none" and "scheduled" a 7 is typed although 0 is expected in the row. This
            // shows that a value left in the hidden field is not stored for kinds that do not use
            // it.
            f->edit("increase_value_entry")->setText(c.value ? QString::number(c.value) : "7");
            f->edit("increase_frequency_entry")->setText(QString::number(c.frequency));
            f->date("first_increase_entry")->setText(c.first);
            if (QString(c.kind) == "scheduled")
                f->add_years({"850", "900"});
            f->click("save_button");
            QCOMPARE(f->dialogs.last_text(), QString("Το συμφωνητικό αποθηκεύτηκε."));
            const qint64 id = f->last_contract_id();
            QVariantMap row = f->contract(id);
            QCOMPARE(row.value("increase_type").toString(), QString(c.stored));
            QCOMPARE(row.value("increase_value").toDouble(), c.value);
            QCOMPARE(row.value("increase_frequency_months").toLongLong(), c.frequency);
            QCOMPARE(row.value("first_increase_date").toString(), QString(c.first));
            QCOMPARE(row.value("digital_duty_enabled").toInt(), 1);
            QCOMPARE(row.value("deposit_adjusts_with_rent").toInt(), 1);
            QCOMPARE(f->table()->cell(0, 6), c.description);
            QCOMPARE(f->table()->cell(0, 5), QString("850,00 €"));

            f->load(id);
            QCOMPARE(f->kind()->current_value(), QString(c.kind));
            QCOMPARE(f->label("form_title"), "Επεξεργασία συμφωνητικού #" + QString::number(id));
            QCOMPARE(f->child<QPushButton>("save_button")->text(),
                     QString("Ενημέρωση συμφωνητικού"));
            QVERIFY(f->visible("delete_button"));
            // Loaded amounts appear with a decimal point and one decimal, "850.0", and not in the
            // Greek format of the list. Deposit months appear as the whole number "2".
            QCOMPARE(f->edit("rent_entry")->text(), QString("850.0"));
            QCOMPARE(f->edit("deposit_months_entry")->text(), QString("2"));
            QCOMPARE(f->edit("deposit_paid_entry")->text(), QString("1700.0"));
            QCOMPARE(f->child<QComboBox>("property_combo")->currentText(),
                     QString("1 - A1 - Οδός 1 - Διαμέρισμα"));
            QCOMPARE(f->child<QComboBox>("tenant_combo")->currentText(), QString("1 - Μαρία Παπά"));
            QVERIFY(f->child<QCheckBox>("duty_check")->isChecked());
            // 3.6 % of 850 is 30.60, so the total is 880.60. Loading has to refresh the preview as
            // well as fill the fields.
            QCOMPARE(f->label("duty_total_label"), QString("880,60 €"));
            QCOMPARE(f->visible("increase_panel"),
                     QString(c.kind) == "percentage" || QString(c.kind) == "fixed_amount");
            QCOMPARE(f->visible("period_panel"), QString(c.kind) == "scheduled");

            // Nothing is edited between loading and this click. The contract is still selected, so
            // the save updates it, as the different message confirms.
            f->click("save_button");
            QCOMPARE(f->dialogs.last_text(), QString("Το συμφωνητικό ενημερώθηκε."));
            QCOMPARE(f->contract(id).value("increase_type").toString(), QString(c.stored));
            // An update must neither lose nor double the agreed years: two remain for "scheduled",
            // and the other kinds still have none.
            QCOMPARE(
                f->count("SELECT COUNT(*) FROM contract_rent_periods WHERE contract_id = ?", {id}),
                QString(c.kind) == "scheduled" ? 2 : 0);
            QCOMPARE(f->label("form_title"), QString("Νέο συμφωνητικό"));
        }
    }

    // Rows are written straight into the database with codes that the page itself does not write,
    // then loaded and saved. Reading accepts the older forms, and saving replaces them with the
    // page's own codes.
    void upgraded_codes_load_as_their_kind_and_save_as_the_page_writes_them() {
        {
            // The inner block ends the connection's life before the page reads the tables again.
            core::Connection connection = core::get_connection();
            // Contract 10 has no first increase, 11 has no frequency and carries the older
            // attachment path, and 12 has a code with spaces and a capital letter. Each one
            // exercises a different tolerance when loading.
            connection.run(
                "INSERT INTO contracts (id, property_id, tenant_id, start_date, end_date, "
                "monthly_rent, deposit, deposit_months, deposit_paid, increase_type, "
                "increase_value, increase_frequency_months, first_increase_date, "
                "attachment_path) VALUES "
                "(10, 1, 1, '01/01/2024', '31/12/2026', 500, 0, 1, 0, 'fixed_amount', 25, 12, "
                "NULL, NULL), "
                "(11, 1, 1, '01/01/2024', '31/12/2026', 500, 0, 1, 0, 'scheduled', 0, NULL, "
                "NULL, 'contracts_files/old.pdf'), "
                "(12, 1, 1, '01/01/2024', '31/12/2026', 500, 0, 1, 0, ' Percentage ', 2, 12, "
                "'01/01/2025', '')");
            // Contract 11 needs a first year equal to its rent of 500, otherwise saving it further
            // down would be refused by the first-year check.
            connection.run("INSERT INTO contract_rent_periods (contract_id, period_number, "
                           "start_date, end_date, monthly_rent) "
                           "VALUES (11, 1, '01/01/2024', '31/12/2024', 500)");
            // Gives contract 10 a file in the separate file table only, so the file column of the
            // list can be seen to ignore that table.
            connection.run(
                "INSERT INTO contract_files (contract_id, file_path) VALUES (10, 'x.pdf')");
        }
        // The rows were added behind the page's back, so the list has to be read again. The newest
        // contract comes first: 12 is row 0, 11 is row 1 and 10 is row 2.
        f->form()->load_contracts();
        QCOMPARE(f->table()->cell(2, 6), core::tr_text("Σταθερό ποσό") + " 25,00 €");
        QCOMPARE(f->table()->cell(1, 6), core::tr_text("Προσυμφωνημένα ποσά"));
        QCOMPARE(f->table()->cell(0, 6), core::tr_text("Ποσοστό") + " 2,00 %");
        // Only the older single attachment column counts for the file column.
        QCOMPARE(f->table()->cell(2, 7), core::tr_text("Όχι"));
        QCOMPARE(f->table()->cell(1, 7), core::tr_text("Ναι"));

        f->load(10);
        QCOMPARE(f->kind()->current_value(), QString("fixed_amount"));
        QCOMPARE(f->edit("increase_value_entry")->text(), QString("25.0"));
        // Loading leaves a missing first increase empty for a fixed amount. The date appears only
        // on saving: the start 01/01/2024 plus 12 months gives 01/01/2025.
        QCOMPARE(f->date("first_increase_entry")->text(), QString());
        f->click("save_button");
        QCOMPARE(f->contract(10).value("increase_type").toString(), QString("fixed"));
        QCOMPARE(f->contract(10).value("first_increase_date").toString(), QString("01/01/2025"));

        f->load(11);
        QCOMPARE(f->kind()->current_value(), QString("scheduled"));
        // The stored frequency is NULL, and the form shows the default of 12 instead of an empty
        // field, which would fail validation for a kind that uses it.
        QCOMPARE(f->edit("increase_frequency_entry")->text(), QString("12"));
        QCOMPARE(f->periods()->row_count(), 1);
        f->click("save_button");
        QCOMPARE(f->contract(11).value("increase_type").toString(), QString("fixed_schedule"));

        f->load(12);
        QCOMPARE(f->kind()->current_value(), QString("percentage"));
    }

    // Years belong to the contract whatever its kind. Switching to "none" hides the panel but
    // keeps both years in the form, and the save writes them next to the type "none".
    void changing_away_from_agreed_amounts_keeps_the_years() {
        f->fill_valid();
        f->kind()->set_current_value("scheduled");
        f->add_years({"850", "900"});
        f->kind()->set_current_value("none");
        QCOMPARE(f->form()->periods().size(), 2);
        f->click("save_button");
        QCOMPARE(f->count("SELECT COUNT(*) FROM contract_rent_periods"), 2);
        QCOMPARE(f->contract(f->last_contract_id()).value("increase_type").toString(),
                 QString("none"));
    }

    // Covers which panel each kind opens, the label of the value field and the proposal of a first
    // increase date.
    void choosing_a_kind_shows_its_fields() {
        // The percentage kind proposes the first anniversary when the field is empty and the
        // start date is valid; nothing else fills the field.
        const struct {
            const char* kind;
            const char* start;
            const char* first_typed;
            bool increase_panel;
            bool period_panel;
            // Null for the kinds whose increase panel is hidden, in which case the label is not
            // checked.
            const char* value_label;
            const char* first_after;
        } cases[] = {
            {"percentage", "29/02/2024", "", true, false, "Ποσοστό αύξησης (%)", "28/02/2025"},
            {"percentage", "01/03/2024", "01/09/2024", true, false, "Ποσοστό αύξησης (%)",
             "01/09/2024"},
            {"percentage", "31/02/2024", "", true, false, "Ποσοστό αύξησης (%)", ""},
            {"fixed_amount", "01/03/2024", "", true, false, "Σταθερή αύξηση (€)", ""},
            {"scheduled", "01/03/2024", "", false, true, nullptr, ""},
            {"none", "01/03/2024", "", false, false, nullptr, ""},
        };
        for (const auto& c : cases) {
            f->form()->clear_form();
            // The start date and any typed first increase go in before the kind, because the
            // proposal is made when the kind changes. 29/02/2024 gives 28/02/2025, a date already
            // typed is kept, and the impossible 31/02/2024 gives nothing.
            f->date("start_date")->setText(c.start);
            f->date("first_increase_entry")->setText(c.first_typed);
            // Picks the entry by its displayed, translated text, as a user would, so the check
            // below also covers the link between that text and the code behind it.
            f->kind()->setCurrentIndex(f->kind()->findText(core::tr_text(c.kind)));
            QCOMPARE(f->kind()->current_value(), QString(c.kind));
            QCOMPARE(f->visible("increase_panel"), c.increase_panel);
            QCOMPARE(f->visible("period_panel"), c.period_panel);
            if (c.value_label)
                QCOMPARE(f->label("increase_value_label"), QString(c.value_label));
            QCOMPARE(f->date("first_increase_entry")->text(), QString(c.first_after));
        }
    }

    // Starts from a loaded contract with years, a file, notes and both boxes ticked, so that
    // nearly every field has something to lose when the form is cleared.
    void clear_returns_to_a_new_form() {
        f->fill_valid();
        f->child<QCheckBox>("duty_check")->setChecked(true);
        f->child<QCheckBox>("deposit_adjusts_check")->setChecked(true);
        f->kind()->set_current_value("scheduled");
        f->add_years({"850"});
        f->add_files({f->source("a.pdf")});
        f->child<QPlainTextEdit>("notes_text")->setPlainText("Σημείωση");
        f->click("save_button");
        f->load(f->last_contract_id());
        // A loaded contract is held as the selected id, which decides whether a save updates or
        // adds. Clearing has to drop it, or the next save would overwrite this contract.
        QCOMPARE(f->form()->selected_id(), std::optional<qint64>(f->last_contract_id()));
        QCOMPARE(f->files()->count(), 1);

        // Typed just before clearing, to show at the end of the test that this entry is left
        // alone.
        f->edit("period_rent_entry")->setText("999");
        f->click("clear_button");
        QVERIFY(!f->form()->selected_id());
        for (const char* name : {"rent_entry", "deposit_paid_entry", "increase_value_entry"})
            QVERIFY2(f->edit(name)->text().isEmpty(), name);
        for (const char* name : {"start_date", "end_date", "first_increase_entry"})
            QVERIFY2(f->date(name)->text().isEmpty(), name);
        QCOMPARE(f->edit("deposit_months_entry")->text(), QString("1"));
        QCOMPARE(f->edit("duty_rate_entry")->text(), QString("3.6"));
        QCOMPARE(f->edit("increase_frequency_entry")->text(), QString("12"));
        QCOMPARE(f->child<QComboBox>("property_combo")->currentText(), QString());
        QCOMPARE(f->child<QComboBox>("tenant_combo")->currentText(), QString());
        QVERIFY(!f->child<QCheckBox>("duty_check")->isChecked());
        QVERIFY(!f->child<QCheckBox>("deposit_adjusts_check")->isChecked());
        QCOMPARE(f->label("duty_total_label"), QString("0,00 €"));
        QCOMPARE(f->kind()->current_value(), QString("none"));
        QVERIFY(!f->visible("period_panel"));
        QCOMPARE(f->files()->count(), 0);
        QCOMPARE(f->periods()->row_count(), 0);
        QVERIFY(f->child<QPlainTextEdit>("notes_text")->toPlainText().isEmpty());
        QCOMPARE(f->label("form_title"), QString("Νέο συμφωνητικό"));
        QCOMPARE(f->child<QPushButton>("save_button")->text(), QString("Αποθήκευση συμφωνητικού"));
        QVERIFY(!f->visible("delete_button"));
        // The year-rent entry keeps its text.
        QCOMPARE(f->edit("period_rent_entry")->text(), QString("999"));
    }

    // Goes through the question twice, first declined and then accepted, and checks the exact list
    // of what goes along with the contract. The counts take the singular or plural form: one
    // period, two attachments.
    void deleting_removes_the_contract_with_its_years_and_files() {
        f->fill_valid();
        f->kind()->set_current_value("scheduled");
        f->add_years({"850"});
        f->add_files({f->source("a.pdf"), f->source("b.png")});
        f->click("save_button");
        const qint64 id = f->last_contract_id();
        QCOMPARE(f->attachment_folder_files().size(), 2);

        f->load(id);
        // The answer is queued before the click, because the question is asked and answered while
        // the click is being handled.
        f->dialogs.answers.enqueue(false);
        f->click("delete_button");
        QCOMPARE(f->count("SELECT COUNT(*) FROM contracts"), 1);

        f->dialogs.answers.enqueue(true);
        f->dialogs.shown.clear();
        f->click("delete_button");
        QCOMPARE(f->dialogs.shown.size(), 1); // the question only
        QCOMPARE(f->dialogs.shown.first().title, QString("Διαγραφή"));
        QCOMPARE(f->dialogs.shown.first().text,
                 QString("Θέλεις να διαγράψεις το συμφωνητικό;\n\n"
                         "Μαζί φεύγουν: 1 περίοδος μισθώματος, 2 συνημμένα.\n\n"
                         "Θα μπει στον Κάδο, από όπου μπορεί να επανέλθει (Ρυθμίσεις → Κάδος)."));
        QCOMPARE(f->count("SELECT COUNT(*) FROM contracts"), 0);
        QCOMPARE(f->count("SELECT COUNT(*) FROM contract_rent_periods"), 0);
        QCOMPARE(f->count("SELECT COUNT(*) FROM contract_files"), 0);
        // The files leave the attachment folder together with their rows, although the contract
        // can still be restored. The next test checks that a restore brings the file back.
        QVERIFY(f->attachment_folder_files().isEmpty());
        QVERIFY(!f->form()->selected_id());
        QCOMPARE(f->table()->row_count(), 0);
    }

    // A lease entered wrongly goes with its payments after one question that names them.
    void deleting_a_contract_with_payments_asks_once_and_takes_them_into_the_bin() {
        f->fill_valid();
        f->kind()->set_current_value("scheduled");
        f->add_years({"850"});
        f->add_files({f->source("a.pdf")});
        f->click("save_button");
        const qint64 id = f->last_contract_id();
        // The payment is added directly because it needs the id of the saved contract. It falls in
        // the contract's first month at the agreed rent.
        testing_support::execute("INSERT INTO payments (contract_id, payment_date, amount, "
                                 "payment_month) VALUES (?, '05/03/2024', 850, '03/2024')",
                                 {id});
        f->load(id);
        f->dialogs.shown.clear();
        f->dialogs.answers.enqueue(true);
        f->click("delete_button");
        // The payments do not cause a second question or a refusal. They are named first in the
        // one question, ahead of the period and the attachment.
        QCOMPARE(f->dialogs.shown.size(), 1);
        QCOMPARE(f->dialogs.last_kind(), QString("question"));
        QCOMPARE(f->dialogs.last_text(),
                 QString("Θέλεις να διαγράψεις το συμφωνητικό;\n\n"
                         "Μαζί φεύγουν: 1 πληρωμή, 1 περίοδος μισθώματος, 1 συνημμένο.\n\n"
                         "Θα μπει στον Κάδο, από όπου μπορεί να επανέλθει (Ρυθμίσεις → Κάδος)."));
        QCOMPARE(f->count("SELECT COUNT(*) FROM contracts"), 0);
        QCOMPARE(f->count("SELECT COUNT(*) FROM payments"), 0);
        QCOMPARE(f->count("SELECT COUNT(*) FROM contract_rent_periods"), 0);
        QCOMPARE(f->count("SELECT COUNT(*) FROM contract_files"), 0);
        QVERIFY(f->attachment_folder_files().isEmpty());
        QVERIFY(!f->form()->selected_id());

        // The contract and everything that went with it form a single bin item, so one restore
        // must bring back the payment, the year, the file row and the file itself.
        const QVector<core::BinItem> items = core::bin_items();
        QCOMPARE(items.size(), 1);
        core::restore_from_bin(items.first().id);
        QCOMPARE(f->count("SELECT COUNT(*) FROM contracts"), 1);
        QCOMPARE(f->count("SELECT COUNT(*) FROM payments"), 1);
        QCOMPARE(f->count("SELECT COUNT(*) FROM contract_rent_periods"), 1);
        QCOMPARE(f->count("SELECT COUNT(*) FROM contract_files"), 1);
        QCOMPARE(f->attachment_folder_files().size(), 1);
    }

    // Separates two sorts of text: program texts follow the language, while notes, addresses and
    // file names stay as the user wrote them.
    void english_shows_program_texts_translated_and_user_data_as_stored() {
        f->fill_valid();
        f->choose("property_combo", "2 - Ακίνητο #2");
        f->kind()->set_current_value("percentage");
        f->edit("increase_value_entry")->setText("3");
        f->child<QPlainTextEdit>("notes_text")->setPlainText("Συμφωνητικά");
        f->click("save_button");
        // The language is set before the page is opened again, so the texts checked below come
        // from a page built in English.
        core::set_language("en");
        f->reopen();

        // Choice lists are shown exactly as built; the list translates the fallback name.
        QCOMPARE(f->child<QComboBox>("property_combo")->itemText(0), QString("2 - Ακίνητο #2"));
        // The kind of property in the interface language, never its stored code.
        QCOMPARE(f->child<QComboBox>("property_combo")->itemText(1),
                 QString("1 - A1 - Οδός 1 - Apartment"));
        QCOMPARE(f->table()->cell(0, 1), QString("Property #2"));
        // The number follows the language as well: "3.00%" with a point and no space, where Greek
        // shows "3,00 %".
        QCOMPARE(f->table()->cell(0, 6), QString("Percentage 3.00%"));
        QCOMPARE(f->table()->cell(0, 7), QString("No"));
        QCOMPARE(f->label("form_title"), QString("New contract"));
        QCOMPARE(f->kind()->currentText(), QString("No increase"));

        f->load(f->last_contract_id());
        QCOMPARE(f->kind()->currentText(), QString("Percentage increase"));
        QCOMPARE(f->kind()->current_value(), QString("percentage"));
        QCOMPARE(f->child<QPlainTextEdit>("notes_text")->toPlainText(), QString("Συμφωνητικά"));
        f->add_files({f->source("Συμφωνητικό.pdf")});
        QCOMPARE(f->files()->item(0)->text(), QString("Συμφωνητικό.pdf"));
        // A rent of 0 triggers a refusal on purpose, to see a warning's title and text in English.
        // The rent is then put back so that the update can go through.
        f->edit("rent_entry")->setText("0");
        f->click("save_button");
        QCOMPARE(f->dialogs.last()->title, QString("Amounts"));
        QCOMPARE(f->dialogs.last_text(), QString("Check the amounts."));
        f->edit("rent_entry")->setText("850");
        f->click("save_button");
        QCOMPARE(f->dialogs.last_text(), QString("The contract was updated."));
        // Saving from the English page must not write translated text: the notes stay Greek and
        // the kind is stored as its code.
        QCOMPARE(f->contract(f->last_contract_id()).value("notes").toString(),
                 QString("Συμφωνητικά"));
        QCOMPARE(f->contract(f->last_contract_id()).value("increase_type").toString(),
                 QString("percentage"));
    }

    // The page must give up as a whole when its tables cannot be prepared: a null result, no
    // half-built page left in the area, and an error that names the contracts table.
    void a_failed_schema_check_leaves_the_page_unbuilt() {
        // The harness goes first, because only one data folder may be in use at a time. cleanup()
        // later resets an already empty pointer, which does nothing.
        f.reset();
        // A data folder whose database has no tables: the check cannot add its columns.
        testing_support::TempData data;
        testing_support::FakeDialogs dialogs;
        QWidget area;
        // The two callbacks do nothing, since only the dialogs matter here. The context is
        // declared after the dialogs it uses, so it is destroyed before them.
        ui::PageContext context{dialogs, [](const QString&) {}, [] {}};
        QWidget* page = ui::show_contracts(&area, context);
        QVERIFY(!page);
        QVERIFY(!area.findChild<ui::ContractsPage*>());
        QCOMPARE(dialogs.last_kind(), QString("error"));
        QVERIFY(dialogs.last_text().contains("contracts"));
    }

    // Renders the page for each adjustment kind, in Greek and English, into the folder named
    // by CASOVEL_SHOTS; skipped when it is unset. Last, because it themes the application.
    void render_for_review() {
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        if (folder.isEmpty())
            QSKIP("CASOVEL_SHOTS is not set");
        QDir().mkpath(folder);
        ui::apply_theme(*qApp);
        ui::install_table_behaviours(*qApp);
        for (const QString language : {"el", "en"}) {
            // An explicit reset is needed because make_unique() would build the new harness before
            // the assignment destroyed the old one.
            f.reset(); // one data folder at a time
            f = std::make_unique<ContractsHarness>();
            core::set_language(language);
            f->reopen();
            // Saves one contract of each kind, so the list in the pictures shows all four
            // descriptions. No clear_form() is needed between them, as a successful save returns
            // to a new form.
            for (const char* kind : {"none", "percentage", "fixed_amount", "scheduled"}) {
                f->fill_valid();
                f->kind()->set_current_value(kind);
                f->edit("increase_value_entry")->setText("3");
                if (QString(kind) == "scheduled")
                    f->add_years({"850", "875"});
                f->click("save_button");
            }
            // Four contracts were saved in a row, so two before the last is the percentage one:
            // with ids 1 to 4, 4 - 2 = 2. The pictures then show the form in its editing state.
            f->load(f->last_contract_id() - 2);
            f->child<QCheckBox>("duty_check")->setChecked(true);
            f->add_files({f->source("Μίσθωση (τελικό).pdf")});
            for (const char* kind : {"none", "percentage", "fixed_amount", "scheduled"}) {
                f->kind()->set_current_value(kind);
                // The loaded contract has no agreed years of its own, so they are added for the
                // picture. The check avoids adding them twice if the form already holds some.
                if (QString(kind) == "scheduled" && f->form()->periods().isEmpty())
                    f->add_years({"850", "875"});
                // Lets the pending layout and paint events run after the panels change, so the
                // picture shows the new state and not the one before it.
                QCoreApplication::processEvents();
                f->area.grab().save(
                    QDir(folder).filePath(QString("contracts_%1_%2.png").arg(kind, language)));
                f->child<QWidget>("contract_form")
                    ->grab()
                    .save(QDir(folder).filePath(QString("form_%1_%2.png").arg(kind, language)));
            }
            {
                // Scrolled fully to the right to capture the last columns, which may not fit in
                // the picture of the whole page.
                auto* bar = f->table()->horizontalScrollBar();
                bar->setValue(bar->maximum());
                f->table()->grab().save(QDir(folder).filePath("list_right_" + language + ".png"));
            }
        }
    }
};

// Provides main() with a QApplication, which the widgets need, and runs the private slots in the
// order they are declared. The .moc include below is required because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(ContractsPageTest)
#include "test_contracts_page.moc"
