// The owners window, a property's Ε2 details and a lease's declaration, driven as the landlord
// drives them, with scripted boxes.

#include "support/page_harness.h"

#include "base/i18n.h"
#include "core/oversight/tax_return.h"
#include "database/db.h"
#include "database/owners.h"
#include "screens/common/date_entry.h"
#include "screens/owners/contract_tax_dialog.h"
#include "screens/owners/owners_window.h"
#include "screens/owners/property_tax_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using testing_support::PageHarness;

// Qt Test runs init before and cleanup after each of the other slots, so every test works on the
// property and contract rows that init has just inserted. The windows get no parent, so each test
// deletes its own.
class OwnersWindowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> m_harness;
    qint64 m_property = 0;
    qint64 m_contract = 0;

private slots:
    // The order matters. The harness is built ahead of any connection, and m_property is read
    // before the tenant insert replaces the last inserted id. The tenant's id needs no field: it
    // is taken while the arguments of the contract insert are built, before that insert runs.
    void init() {
        m_harness = std::make_unique<PageHarness>();
        core::Connection connection = core::get_connection();
        connection.run("INSERT INTO properties (code, property_type, address) "
                       "VALUES ('A1', 'apartment', 'Οδός 1')");
        m_property = connection.last_insert_id();
        connection.run("INSERT INTO tenants (full_name) VALUES ('Γιώργος')");
        connection.run("INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                       "monthly_rent) VALUES (?, ?, '01/01/2025', '31/12/2027', 500)",
                       {m_property, connection.last_insert_id()});
        m_contract = connection.last_insert_id();
    }
    // Runs after a failed check too, since QVERIFY and QCOMPARE only return from the slot.
    void cleanup() { m_harness.reset(); }

    // Both passes share one database, so the owner added in the Greek pass is still there in the
    // English one.
    void addsAnOwnerAfterAskingAboutABadTaxNumber() {
        for (const char* language : {"el", "en"}) {
            core::set_language(QString::fromLatin1(language));
            auto* window = new ui::OwnersWindow(nullptr, m_harness->dialogs);
            window->name_edit()->setText("Νίκος Συνιδιοκτήτης");
            window->tax_number_edit()->setText("090000046"); // a wrong check digit
            // The refusal is queued first because the question is asked and answered inside
            // save_owner. By the standard Greek check, 090000045 gives 9*128 + 4*2 = 1160, and
            // 1160 mod 11 = 5, its last digit, so a last digit of 6 fails.
            m_harness->dialogs.answers.enqueue(false);
            QVERIFY(!window->save_owner());
            QCOMPARE(m_harness->dialogs.last_kind(), QString("question"));
            window->tax_number_edit()->setText("090000045");
            // On the second pass an owner with this name and number is already stored, and the
            // save still has to succeed.
            QVERIFY(window->save_owner());
            // Compared with the stored count, not a fixed number, because the second pass has one
            // owner more.
            QCOMPARE(window->table()->rowCount(), int(core::get_owners().size()));
            // The language in the file name keeps the second picture from overwriting the first.
            if (const QString folder = qEnvironmentVariable("CASOVEL_SHOTS"); !folder.isEmpty()) {
                window->show();
                window->grab().save(folder + "/owners_window_" + language + ".png");
            }
            delete window;
        }
        // The loop ends in English, while the other tests compare Greek texts.
        core::set_language("el");
        QCOMPARE(core::get_owners().size(), 3); // the first owner and the two added
        QCOMPARE(core::get_owners()[1].tax_number, QString("090000045"));
    }

    void sharesMustAddUpBeforeTheyAreSaved() {
        // Added before the dialog is built, because the dialog is asked below for a share field by
        // this owner's id.
        const qint64 partner = core::add_owner({0, "Νίκος", "", ""});
        auto* dialog = new ui::PropertyTaxDialog(nullptr, m_harness->dialogs, m_property, "A1");
        dialog->share_edit(core::FIRST_OWNER_ID)->setText("60");
        dialog->share_edit(partner)->setText("30");
        // 60 + 30 = 90: the total follows the fields as typed, before any save.
        QCOMPARE(dialog->share_sum()->text(), QString("Σύνολο: 90,00 %"));
        QVERIFY(!dialog->save_property_tax());
        QCOMPARE(m_harness->dialogs.last_text(),
                 QString("Τα ποσοστά πρέπει να αθροίζουν ακριβώς 100,00 %."));
        QCOMPARE(core::get_property_shares(m_property).size(), 1); // unchanged
        dialog->share_edit(core::FIRST_OWNER_ID)->setText("50");
        // A whole number and a decimal comma are both read, and 50 + 50,00 makes exactly 100,00.
        dialog->share_edit(partner)->setText("50,00");
        dialog->kaek_edit()->setText("050681726008");
        QVERIFY(dialog->save_property_tax());
        QCOMPARE(core::get_property_shares(m_property).size(), 2);
        QCOMPARE(core::get_property_tax_ids(m_property).kaek, QString("050681726008"));

        // A free concession needs the tax number it is given to.
        dialog->period_kind()->setCurrentIndex(dialog->period_kind()->findData("free_concession"));
        // Both dates stay as they are, so the tax number is the one thing that changes between the
        // refused call and the accepted one.
        dialog->period_from()->setText("01/01/2024");
        dialog->period_to()->setText("31/12/2024");
        QVERIFY(!dialog->add_period());
        dialog->period_tax_number()->setText("090000045");
        QVERIFY(dialog->add_period());
        QCOMPARE(dialog->periods_table()->rowCount(), 1);
        QCOMPARE(dialog->periods_table()->item(0, 0)->text(), QString("Δωρεάν παραχώρηση"));
        // A picture for the eye, when asked for.
        if (const QString folder = qEnvironmentVariable("CASOVEL_SHOTS"); !folder.isEmpty()) {
            dialog->show();
            dialog->grab().save(folder + "/property_tax_dialog.png");
        }
        delete dialog;
    }

    void declarationAndLegalStepsReachTheReturn() {
        auto* dialog = new ui::ContractTaxDialog(nullptr, m_harness->dialogs, m_contract, "#1");
        dialog->number_edit()->setText("ΔΗΛ-77");
        // February has no 31st, so the save is refused although the number is filled in.
        dialog->date_entry()->setText("31/02/2025");
        QVERIFY(!dialog->save_contract_tax());
        dialog->date_entry()->setText("15/01/2025");
        QVERIFY(dialog->save_contract_tax());
        QCOMPARE(core::get_contract_tax_details(m_contract).declaration_number, QString("ΔΗΛ-77"));
        // The kind is found by its code, so the test depends on neither the label's language nor
        // the order of the list.
        dialog->step_kind()->setCurrentIndex(dialog->step_kind()->findData("payment_order"));
        dialog->step_date()->setText("10/02/2026");
        QVERIFY(dialog->add_legal_step());
        QCOMPARE(dialog->steps_table()->rowCount(), 1);
        if (const QString folder = qEnvironmentVariable("CASOVEL_SHOTS"); !folder.isEmpty()) {
            dialog->show();
            dialog->grab().save(folder + "/contract_tax_dialog.png");
        }
        // With the dialog gone and only a year passed to build_tax_return, the legal step has to
        // reach the return through the database.
        delete dialog;
        // Nothing of 2025 is paid: every month is spared by the order of 10/02/2026.
        const core::TaxReturn result = core::build_tax_return(2025);
        QCOMPARE(result.rows.size(), 1);
        // The contract covers all of 2025, so twelve months at 500.00 make 6000.00, or 600000
        // cents.
        QCOMPARE(result.rows[0].uncollected.size(), 12);
        QCOMPARE(result.rows[0].untaxed_uncollected_cents, qint64(600000));
        QCOMPARE(core::uncollected_status_text(result.rows[0].uncollected[0]),
                 QString("Δεν φορολογείται (δικαστικό έγγραφο της 10/02/2026)"));
    }
};

// The class is declared in a .cpp file, so the .moc below has to be included after it; otherwise
// the code that Q_OBJECT promises has no definition.
QTEST_MAIN(OwnersWindowsTest)
#include "test_owners_windows.moc"
