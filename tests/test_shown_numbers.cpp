// The figures every page shows, read off the pages of the sample portfolio in both languages:
// in the Greek interface no figure in an English form ("1,180", "66.7%", "470.00 €", "3.00%",
// "95.0"), in the English one no percentage in the Greek form; and a table of figures each
// page must show, as the landlord reads them.
#include "support/fake_dialogs.h"
#include "support/temp_data.h"

#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "database/db.h"
#include "database/settings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Opens the main window on the sample portfolio once in Greek and once in English, visits the page
// keys below and matches the visible texts of each page against number forms of the other language
// and a short table of expected figures. initTestCase has to come first, since it fixes the clock
// and loads the data. A second test reads a size, a kind and a heading from Qt's own file chooser
// while it is open. The interface language is shared state, so both tests set it back to Greek at
// their end.
const char* const PAGES[] = {"dashboard", "properties", "tenants",  "contracts",
                             "payments",  "reminders",  "reports",  "tax_year",
                             "expenses",  "receipts"};

// Four rounds let work that one event queues for the next turn run as well, so a page is read
// after its labels and tables have had time to fill.
void settle() {
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
}

// Every text the page shows: its labels and the cells of its tables.
QStringList shown_texts(const QWidget* page) {
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    for (const QAbstractItemView* view : page->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || !view->model())
            continue;
        const QAbstractItemModel* model = view->model();
        // At most the first 60 rows of a table are read, which bounds the time on long lists; a
        // figure further down is neither checked nor found.
        for (int row = 0; row < std::min(model->rowCount(), 60); ++row)
            for (int column = 0; column < model->columnCount(); ++column) {
                const QString text = model->index(row, column).data().toString();
                if (!text.isEmpty())
                    texts << text;
            }
    }
    return texts;
}

struct WrongForm {
    const char* what;
    QRegularExpression pattern;
};

} // namespace

class ShownNumbersTest : public QObject {
    Q_OBJECT
    testing_support::TempData m_data;

private slots:
    void initTestCase() {
        core::set_now(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        QCOMPARE(ui::prepare_data_store(), QString());
        ui::apply_theme(*qApp);
        ui::install_table_behaviours(*qApp);
        core::install_widget_hooks();
        QFile file(QStringLiteral(CASOVEL_SAMPLE_SQL));
        QVERIFY(file.open(QIODevice::ReadOnly));
        core::Connection connection = core::get_connection();
        connection.exec(QString::fromUtf8(file.readAll()));
    }

    // A fault is noted for each text and form that match. "1,180" has three digits after the comma
    // and matches the first form, "1,18" does not. "470.00" matches the third, while the Greek
    // "1.180,00" passes because three digits follow its point. "66.7%" matches both the second and
    // the third and gives two faults.
    void every_page_shows_its_figures_in_the_interface_language() {
        // Forms that belong to the other language.
        const WrongForm english_forms[] = {
            {"an English thousands mark", QRegularExpression("(?<![\\d.,])\\d{1,3}(,\\d{3})+(?![\\d,])")},
            {"an English percentage", QRegularExpression("\\d\\.\\d+ ?%")},
            {"an English decimal point", QRegularExpression("(?<![\\d.])\\d+\\.\\d{1,2}(?![\\d.])")},
        };
        // English pages are checked for percentages only, because money keeps its comma there: the
        // table below expects "50,00 €" in both languages. The space before the sign is required,
        // so "66,7 %" matches and "66.7%" does not.
        const WrongForm greek_forms[] = {
            {"a Greek percentage", QRegularExpression("\\d(,\\d+)? %")},
        };
        // Figures the pages of the sample portfolio show, in each language.
        const struct {
            const char* page;
            const char* greek;
            const char* english;
        } expected[] = {
            {"dashboard", "Ποσοστό είσπραξης 0,0 %", "Collection rate 0.0%"},
            {"contracts", "Ποσοστό 2,00 %", "Percentage 2.00%"},
            {"contracts", "Σταθερό ποσό 50,00 €", "Fixed amount 50,00 €"},
            {"tax_year", "78,00", "78.00"},
        };
        // Wrong forms and absent figures are gathered over both languages and reported together at
        // the end, whereas a failed QVERIFY leaves the test at once.
        QStringList faults;
        for (const char* language : {"el", "en"}) {
            core::set_setting("language", QString::fromLatin1(language));
            testing_support::FakeDialogs dialogs;
            ui::MainWindow window(dialogs);
            window.resize(1600, 900);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const bool greek = qstrcmp(language, "el") == 0;
            for (const char* key : PAGES) {
                window.open_page_by_key(key);
                settle();
                QVERIFY2(window.current_page(), key);
                const QStringList texts = shown_texts(window.current_page());
                // A page without texts would pass the form checks with nothing to match, so it
                // counts as a failure.
                QVERIFY2(!texts.isEmpty(), key);
                // Only the first match in a text is reported. The values go into one arg call, so
                // a percent sign and digit inside a page text are not taken for a place marker.
                const auto check = [&](const WrongForm& form) {
                    for (const QString& text : texts)
                        if (const auto match = form.pattern.match(text); match.hasMatch())
                            faults << QString("%1 %2: %3 \"%4\" in \"%5\"")
                                          .arg(language, key, form.what, match.captured(0),
                                               text.left(80));
                };
                if (greek)
                    for (const WrongForm& form : english_forms)
                        check(form);
                else
                    for (const WrongForm& form : greek_forms)
                        check(form);
                for (const auto& figure : expected) {
                    if (qstrcmp(figure.page, key) != 0)
                        continue;
                    const QString wanted = QString::fromUtf8(greek ? figure.greek : figure.english);
                    bool found = false;
                    for (const QString& text : texts)
                        found |= text.contains(wanted);
                    if (!found)
                        faults << QString("%1 %2: \"%3\" is not shown").arg(language, key, wanted);
                }
            }
        }
        // QFAIL returns from the test, so the language goes back to Greek before it.
        core::set_language("el");
        if (!faults.isEmpty())
            QFAIL(qPrintable("\n" + faults.join('\n')));
    }

    // The program's file chooser, where Qt draws it itself, lists a file's size and date and
    // a folder's kind in the interface language, whatever the system's.
    void file_chooser_lists_in_the_interface_language() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir("Αποδείξεις"));
        QFile file(folder.filePath("σημείωμα.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(46, 'x'));
        file.close();
        const struct {
            const char* language;
            const char* size;
            const char* folder_kind;
            const char* size_heading;
        } cases[] = {{"el", "46 byte", "Φάκελος", "Μέγεθος"}, {"en", "46 bytes", "Folder", "Size"}};
        for (const auto& c : cases) {
            core::set_language(c.language);
            QStringList seen;
            // open_file_in blocks while the chooser is open, so the reading is scheduled
            // beforehand and runs inside the chooser's own event loop.
            QTimer::singleShot(200, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                // The chooser fills its list in the background, so it is read again every 40 ms,
                // up to 50 times, until both entries and the heading give three texts.
                for (int wait = 0; wait < 50 && seen.size() < 3; wait += 1) {
                    QTest::qWait(40);
                    auto* view = dialog->findChild<QTreeView*>("treeView");
                    if (!view || !view->model() || view->model()->rowCount(view->rootIndex()) < 2)
                        continue;
                    // A round that found only some of the texts starts over, so nothing is counted
                    // twice.
                    seen.clear();
                    const QAbstractItemModel* model = view->model();
                    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                        const QModelIndex name = model->index(row, 0, view->rootIndex());
                        if (name.data().toString() == "σημείωμα.txt")
                            seen << name.siblingAtColumn(1).data().toString();
                        if (name.data().toString() == "Αποδείξεις")
                            seen << name.siblingAtColumn(2).data().toString();
                    }
                    seen << model->headerData(1, Qt::Horizontal).toString();
                }
                // Cancelling ends the blocking call and yields the empty path expected below.
                dialog->reject();
            });
            ui::QtDialogs dialogs;
            QCOMPARE(dialogs.open_file_in(nullptr, "Άνοιγμα", "*", folder.path()), QString());
            QVERIFY2(seen.size() == 3, qPrintable(seen.join(" | ")));
            // The list compares whole strings, so "46 byte" is not satisfied by "46 bytes".
            QVERIFY2(seen.contains(QString::fromUtf8(c.size)), qPrintable(seen.join(" | ")));
            QVERIFY2(seen.contains(QString::fromUtf8(c.folder_kind)), qPrintable(seen.join(" | ")));
            QVERIFY2(seen.contains(QString::fromUtf8(c.size_heading)), qPrintable(seen.join(" | ")));
        }
        core::set_language("el");
    }
};

QTEST_MAIN(ShownNumbersTest)
#include "test_shown_numbers.moc"
