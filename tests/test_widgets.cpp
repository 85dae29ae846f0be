/*
 * Runs the shared widgets inside a real QApplication and checks what they show, how they size
 * themselves and how they answer events. The language and the clock are process-wide state: a test
 * sets them before it builds a widget, and cleanup() puts them back once the test ends. Tests that
 * measure geometry show the widget, wait for it to be exposed and then call settle(), because
 * fitting and deletion may still be pending until then. Pointer, wheel and tooltip input is built
 * by hand and sent straight to the widget, so those checks don't depend on where the real mouse
 * is.
 */
#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/clock.h"
#include "base/i18n.h"
#include "screens/common/code_combo.h"
#include "screens/common/data_table.h"
#include "screens/common/date_entry.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Columns 1 and 4 are ProgramText and the other three UserData. The translation test rests on that
// split: codes such as "cash" are translated in column 1, while a file name in column 3 is shown
// as given.
QVector<ui::TableColumn> payment_columns() {
    return {{"Ενοικιαστής", 160, ui::ColumnKind::UserData},
            {"Τρόπος", 120, ui::ColumnKind::ProgramText},
            {"Ποσό", 90, ui::ColumnKind::UserData},
            {"Αρχείο", 220, ui::ColumnKind::UserData},
            {"Κατάσταση", 100, ui::ColumnKind::ProgramText}};
}

// Sends the event synchronously, so hover state can be checked on the next line. The real cursor
// does not move, and no button is held, so the widget sees a plain hover.
void move_pointer(QWidget* viewport, const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(viewport->mapToGlobal(at)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// Pairs with move_pointer(): without an explicit Leave the widget would go on believing that the
// pointer is over its last row.
void leave(QWidget* viewport) {
    QEvent left(QEvent::Leave);
    QApplication::sendEvent(viewport, &left);
}

// One notch of the wheel over `widget` at `at`, delivered as the window system would: to the
// widget under the pointer.
void wheel(QWidget* widget, const QPoint& at, int step) {
    // The lookup goes through screen coordinates, so the window must be shown and exposed before
    // this is called. The widget found may be a child of the one passed in.
    const QPoint global = widget->mapToGlobal(at);
    QWidget* under = QApplication::widgetAt(global);
    // On failure this records the error and returns from the helper, before the null pointer would
    // be used below.
    QVERIFY(under);
    // The local position must be relative to the widget that was found, not the one passed in. The
    // pixel delta stays empty and `step` goes into the angle delta, where 120 is one notch and a
    // negative value scrolls down.
    QWheelEvent event(QPointF(under->mapFromGlobal(global)), QPointF(global), QPoint(),
                      QPoint(0, step), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(under, &event);
}

// Counts rows by the different heights of the button centres on screen, so the buttons must
// already be laid out. Seven buttons side by side share one height and add one to the result.
int distinct_rows(const QVector<QPushButton*>& buttons) {
    QSet<int> tops;
    for (const QPushButton* button : buttons)
        tops.insert(button->mapToGlobal(button->rect().center()).y());
    return tops.size();
}

QVector<QPushButton*> day_buttons(const ui::CalendarPopup* popup) {
    QVector<QPushButton*> buttons;
    // The loop ends at the first day for which day_button() gives null, so in a 28-day month it
    // stops when asked for day 29.
    for (int day = 1; popup->day_button(day); ++day)
        buttons.append(popup->day_button(day));
    return buttons;
}

// Deferred deletions are sent explicitly because processEvents() does not deliver them when called
// outside a running event loop. They go first, so that widgets which were closed are gone before
// the remaining events are handled.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A long table that notes which rows had their texts asked for: a short code, a long name.
class CountingModel : public QAbstractTableModel {
public:
    explicit CountingModel(int rows) : m_rows(rows) {}
    // A valid parent means a cell is being asked for children. A flat table must answer 0 there,
    // or it would look like a tree.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 2;
    }
    // Only requests for the text are counted. Questions about alignment, colour or font return
    // before the row is noted, so they do not count as reading it.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        // Noted before the column is looked at, so a row counts once whether one or both of its
        // cells are read.
        asked.insert(index.row());
        // One row, the last but one, has a code far longer than the others, which run from "Κ0" to
        // "Κ9". With 20000 rows it is row 19998, out of view until the table is scrolled to its
        // end.
        if (index.column() == 0)
            return index.row() == m_rows - 2 ? QString("ΚΩΔ-2026-000000-ΠΡΟΤΕΛΕΥΤΑΙΟΣ")
                                             : QString("Κ%1").arg(index.row() % 10);
        return QString("Ένοικος με πολύ μακρύ όνομα, επώνυμο και διεύθυνση στην Αθήνα %1")
            .arg(index.row());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return section == 0 ? QString("Κωδ.") : QString("Ενοικιαστής");
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Resets the model without changing its contents, which is what a view sees when a search
    // fills the table again.
    void refill() {
        beginResetModel();
        endResetModel();
    }
    // Mutable because data() is const and still has to record. The test clears it to start a new
    // measurement.
    mutable QSet<int> asked;

private:
    int m_rows;
};

// An object that, when it goes, notes whether the column fitter still watches its view.
class FitterProbe : public QObject {
public:
    using QObject::QObject;
    // Runs while the view is being destroyed, as the probe is its child. If the fitter has already
    // gone, the QPointer is null and the flag keeps its old value, which the test starts at true
    // so that this case fails too.
    ~FitterProbe() override {
        if (fitter && watching)
            *watching = fitter->property("casovel_watching").toBool();
    }
    // A QPointer, so that it turns null by itself if the fitter is destroyed before the probe.
    QPointer<QObject> fitter;
    // Points at a variable of the test and is not owned. That variable must outlive the probe.
    // While it is null, the destructor records nothing.
    bool* watching = nullptr;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, except for initTestCase(), which
// runs once before them, and cleanup(), which runs after each one. A new test is added simply by
// declaring another private slot.
class WidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // Everything is installed on the application and not on single widgets, so the tests below can
    // build plain Qt widgets and still expect the theme, the centring and the translations.
    void initTestCase() {
        ui::apply_theme(*qApp);
        ui::install_table_behaviours(*qApp);
        core::install_widget_hooks();
        core::install_widget_hooks(); // a second call changes nothing
    }
    // Runs after a failed test too. A failing check returns early from its test, so the language,
    // the fixed clock or an open window could otherwise leak into the next one.
    void cleanup() {
        core::set_language("el");
        core::clear_now();
        // Catches windows that are still open, such as a calendar whose test ended without closing
        // it. Widgets local to the test have been destroyed by this point.
        for (QWidget* window : QApplication::topLevelWidgets())
            window->close();
        // Closing may only schedule a deletion. Finishing it here keeps the old window from
        // disturbing the next test.
        settle();
    }

    void labelsShowTheCurrentLanguage() {
        core::set_language("en");
        // The Greek text in the source is itself the lookup key. English comes from the
        // translation, and with "el" the key is shown unchanged.
        QLabel label(tr("Συμφωνητικά"));
        QCOMPARE(label.text(), QString("Contracts"));
        label.setText(tr("Ενημέρωση συμφωνητικού"));
        QCOMPARE(label.text(), QString("Update contract"));
        // The context here is "Page", while tr() in this class uses "WidgetsTest". Both are
        // translated, so a text does not have to be registered under the class that shows it.
        QPushButton button(QCoreApplication::translate("Page", "Καθαρισμός φόρμας"));
        QCOMPARE(button.text(), QString("Clear form"));

        core::set_language("el");
        QLabel greek(tr("Συμφωνητικά"));
        QCOMPARE(greek.text(), QString("Συμφωνητικά"));
    }

    void messageBoxesShowTheCurrentLanguageAndKeepUserText() {
        core::set_language("en");
        // Only the parts passed through tr() are looked up. The database message is joined on
        // afterwards and must come out untouched.
        QMessageBox box(QMessageBox::Critical, tr("Σφάλμα"),
                        tr("Δεν ήταν δυνατή η αποθήκευση:") + "\n" + "UNIQUE constraint failed",
                        QMessageBox::Ok);
        QCOMPARE(box.windowTitle(), QString("Error"));
        QCOMPARE(box.text(), QString("Unable to save:\nUNIQUE constraint failed"));

        // A composed text keeps what the landlord typed exactly.
        const QString question = tr("Θέλεις σίγουρα να διαγράψεις τον ενοικιαστή:\n\n%1\n\n"
                                    "Η ενέργεια αυτή δεν μπορεί να αναιρεθεί.")
                                     .arg("Μαρία Συμφωνητικά");
        // The inserted name contains the very word that labelsShowTheCurrentLanguage() sees turned
        // into "Contracts". It stays Greek because the pattern is translated first and the name is
        // filled in after that.
        QCOMPARE(question, QString("Are you sure you want to delete the tenant:\n\nΜαρία "
                                   "Συμφωνητικά\n\nThis action cannot be undone."));

        // Qt's own texts are left to Qt.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QString("OK"));
        // Same idea as above with a key name: a text asked for under one of Qt's own contexts
        // comes back as it was.
        QCOMPARE(QCoreApplication::translate("QShortcut", "Other"), QString("Other"));

        core::set_language("el");
        QMessageBox greek(QMessageBox::Critical, tr("Σφάλμα"), tr("Δεν έγινε η αποθήκευση."));
        QCOMPARE(greek.windowTitle(), QString("Σφάλμα"));
        QCOMPARE(greek.text(), QString("Δεν έγινε η αποθήκευση."));
    }

    // The same row is added in both languages. In the ProgramText columns the code "cash" becomes
    // "Cash" or "Μετρητά" and the Greek status becomes "Partial" or stays. The UserData cells must
    // be identical in both rounds, even the file name that begins with a translatable word.
    void tableRowsTranslateProgramTextsOnly() {
        struct Case {
            const char* language;
            QStringList headings;
            QStringList row;
        };
        const Case cases[] = {
            {"en",
             {"Tenant", "Method", "Amount", "File", "Status"},
             {"Μαρία", "Cash", "850", "Συμφωνητικό_0a1b2c3d4e.pdf", "Partial"}},
            {"el",
             {"Ενοικιαστής", "Τρόπος", "Ποσό", "Αρχείο", "Κατάσταση"},
             {"Μαρία", "Μετρητά", "850", "Συμφωνητικό_0a1b2c3d4e.pdf", "Μερικό"}},
        };
        for (const Case& c : cases) {
            // Set before the table is built, since the headings are given to its constructor.
            core::set_language(c.language);
            ui::DataTable table(payment_columns());
            table.add_row({"Μαρία", "cash", "850", "Συμφωνητικό_0a1b2c3d4e.pdf", "Μερικό"}, 7);
            QStringList headings, row;
            for (int column = 0; column < table.columnCount(); ++column) {
                headings << table.headerItem()->text(column);
                row << table.cell(0, column);
            }
            QCOMPARE(headings, c.headings);
            QCOMPARE(row, c.row);
            // The id travels beside the texts and is not affected by the language.
            QCOMPARE(table.row_id(0), QVariant(7));
        }
    }

    void tableCentresAndSizesRows() {
        ui::DataTable table(payment_columns());
        table.resize(800, 300);
        table.add_row({"Μαρία", "cash", "850", "", ""}, 1);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QCOMPARE(table.header()->defaultAlignment(), Qt::AlignCenter);
        // Column 2 holds the amount, which is centred like the rest. The cast is needed because
        // textAlignment() is compared as an int.
        QCOMPARE(table.topLevelItem(0)->textAlignment(2), int(Qt::AlignCenter));
        QCOMPARE(table.visualItemRect(table.topLevelItem(0)).height(), 30);
        QVERIFY(qobject_cast<ui::CentredItemDelegate*>(table.itemDelegate()));
    }

    void tableSelectionAndActivation() {
        ui::DataTable table(payment_columns());
        // Each row gives one value for five columns, so rows shorter than the heading are
        // accepted.
        for (int id : {11, 12, 13})
            table.add_row({QString::number(id)}, id);
        // With nothing selected the id is an invalid QVariant, which callers can tell apart from a
        // real id such as 0.
        QVERIFY(!table.selected_id().isValid());
        QVERIFY(table.select_row_by_id(12));
        QCOMPARE(table.selected_id(), QVariant(12));
        QVERIFY(!table.select_row_by_id(99));
        // Several selected rows: the topmost comes first, whatever the order of selection.
        table.setSelectionMode(QAbstractItemView::ExtendedSelection);
        table.clearSelection();
        // The lower row is selected first on purpose. An answer in order of selection would give
        // 13 before 11, while the expected order is from top to bottom.
        table.topLevelItem(2)->setSelected(true);
        table.topLevelItem(0)->setSelected(true);
        QCOMPARE(table.selected_id(), QVariant(11));
        QCOMPARE(table.selected_ids(), QVector<QVariant>({11, 13}));
        QSignalSpy activated(&table, &ui::DataTable::row_activated);
        // Emitting Qt's signal directly stands in for a double click and needs no visible window.
        // Row 2 was added with id 13, so row_activated must carry 13 and not the row number.
        emit table.itemDoubleClicked(table.topLevelItem(2), 0);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first(), QVariant(13));
        table.clear_rows();
        QCOMPARE(table.row_count(), 0);
    }

    void itemViewsOfPagesAreCentred() {
        QTableWidget view(2, 2);
        auto* item = new QTableWidgetItem("850,00 €");
        // Deliberately asks for right alignment, so the test shows that centring wins over what
        // the page set itself.
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        view.setItem(0, 0, item);
        view.setHorizontalHeaderLabels({"Ποσό", "Μήνας"});
        view.horizontalHeaderItem(0)->setTextAlignment(Qt::AlignRight);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Nothing in this test installs the delegate. It comes from the behaviours that
        // initTestCase() put on the application.
        QVERIFY(qobject_cast<ui::CentredItemDelegate*>(view.itemDelegate()));
        QCOMPARE(view.horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
        // Asks the model and not the header, because an alignment set on a single heading item
        // takes precedence over the header's default.
        QCOMPARE(view.model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignCenter));
        // Set after the view is shown: still centred.
        view.horizontalHeaderItem(1)->setTextAlignment(Qt::AlignLeft);
        QCOMPARE(view.model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignCenter));
    }

    // A model/view table of a page that sets no widths of its own is fitted all the same, and
    // a cut-off cell shows its full text as a tooltip; one that chose its own modes is left.
    void tablesWithoutFittingOfTheirOwnAreFittedAndShowCutTextsAsTooltips() {
        // Declared before the views, so it outlives both of them. A view does not own the model it
        // is given.
        QStandardItemModel model(1, 3);
        model.setHorizontalHeaderLabels({"Ημερομηνία", "Ποσό", "Σημειώσεις"});
        model.setItem(0, 0, new QStandardItem("15/12/2026"));
        model.setItem(0, 1, new QStandardItem("1.234.567,89 €"));
        const QString notes = "Πληρωμή με κατάθεση στην <b>τράπεζα</b>, μετά από υπενθύμιση, "
                              "για τον Δεκέμβριο και τον Ιανουάριο";
        model.setItem(0, 2, new QStandardItem(notes));
        QTableView view;
        view.setModel(&model);
        // The first two columns start too narrow for their texts and the three together are
        // narrower than the view, so the checks below pass only if the widths were changed.
        view.setColumnWidth(0, 50);
        view.setColumnWidth(1, 50);
        view.setColumnWidth(2, 300);
        view.resize(420, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The widths are read after pending events have run, so a fit that was put off until the
        // view was shown is included.
        settle();
        // An empty answer means the text fits in its cell. The date and the amount must fit
        // completely, and the long note is the one that may be cut.
        QVERIFY(ui::elided_cell_text(&view, model.index(0, 0)).isEmpty());
        QVERIFY(ui::elided_cell_text(&view, model.index(0, 1)).isEmpty());
        QCOMPARE(ui::elided_cell_text(&view, model.index(0, 2)), notes);
        // The columns together fill the viewport exactly, with neither a gap at the right nor a
        // horizontal scroll bar.
        QCOMPARE(view.horizontalHeader()->length(), view.viewport()->width());

        // A tooltip request needs both positions: the local one to find the cell and the global
        // one to place the tip. Sending it directly avoids waiting for the hover delay.
        QHelpEvent help(QEvent::ToolTip, view.visualRect(model.index(0, 2)).center(),
                        view.viewport()->mapToGlobal(view.visualRect(model.index(0, 2)).center()));
        QApplication::sendEvent(view.viewport(), &help);
        // The typed text with its "<b>" as characters, not as bold.
        QTextDocument shown;
        // Reads the tip as HTML, as the tooltip would. If the tags had not been escaped, "<b>"
        // would be taken as markup and be missing from the plain text.
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), notes);
        QToolTip::hideText();

        QTableView own;
        own.setModel(&model);
        // The mode is chosen before the view is first shown, which is how the fitting can tell
        // that this page looks after its own widths.
        own.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        own.resize(420, 200);
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        settle();
        QCOMPARE(own.horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    }

    // Fitting reads a bounded sample of a long table when it opens, then only the rows on
    // screen: refilling it (a search) reads nothing else. A short column still fits a long
    // value once it comes into view; the long column is cut off and keeps its room.
    void columnFittingReadsASampleThenOnlyTheRowsShown() {
        // Large enough that reading every row is clearly different from reading a sample: the
        // limit checked below is 300 out of 20000.
        CountingModel model(20000);
        QTableView view;
        view.setModel(&model);
        view.setColumnWidth(0, 80);
        view.setColumnWidth(1, 300);
        view.resize(500, 300);
        // Called before the view is shown, so opening it already goes through the fitter.
        ui::fit_columns(&view);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        settle();
        QVERIFY2(model.asked.size() < 300, qPrintable(QString::number(model.asked.size())));
        // Looks up the row at the lowest pixel of the viewport. rowAt() gives -1 where there is no
        // row, which the next check rules out as well.
        const int shown_last = view.rowAt(view.viewport()->height() - 1);
        QVERIFY(shown_last > 0);

        // Forgets the rows of the opening sample, so that what follows measures the refill alone.
        model.asked.clear();
        model.refill();
        settle();
        // Paints at once and not at some later moment, so the rows read for drawing are in the set
        // before it is examined.
        view.viewport()->repaint();
        // One row beyond the last visible one is tolerated. If row 8 is the last on screen,
        // reading row 9 passes and reading row 10 fails.
        for (const int row : std::as_const(model.asked))
            QVERIFY2(row <= shown_last + 1, qPrintable(QString::number(row)));

        // Taken while only short codes have been in view, so the growth after scrolling can be put
        // down to the long code in row 19998.
        const int code_width = view.columnWidth(0);
        view.scrollToBottom();
        settle();
        QVERIFY(view.columnWidth(0) > code_width);
        // At the same row the short column shows its text in full, while the long column is still
        // cut off. Widening one must not push the total past the viewport, which the line after
        // these checks.
        QVERIFY(ui::elided_cell_text(&view, model.index(19998, 0)).isEmpty());
        QVERIFY(!ui::elided_cell_text(&view, model.index(19998, 1)).isEmpty());
        QCOMPARE(view.horizontalHeader()->length(), view.viewport()->width());

        // A width the user dragged stays through a refill.
        view.horizontalHeader()->resizeSection(0, 150);
        model.refill();
        settle();
        QCOMPARE(view.columnWidth(0), 150);
    }

    // The viewport goes first when a view is destroyed; from then on the fitter no longer
    // watches the half-destroyed view.
    void columnFitterStopsWatchingBeforeItsViewGoes() {
        QStandardItemModel model(3, 2);
        // Starts at true, so that it can become false only if the probe really ran and found the
        // fitter no longer watching.
        bool watching_while_view_goes = true;
        // Created on the heap because the moment of its destruction is what is being tested.
        auto* view = new QTableView;
        view->setModel(&model);
        auto* probe = new FitterProbe(view); // deleted after the viewport, before the fitter
        // Must come after the probe is created. QObject deletes its children in the order they
        // were added, and the probe has to run while the fitter still exists.
        ui::fit_columns(view);
        probe->fitter = view->findChild<QObject*>("casovel_column_fitter");
        QVERIFY(probe->fitter);
        // Proves that the property exists and is true while the view is alive. A missing property
        // would also read as false and make the final check worthless.
        QCOMPARE(probe->fitter->property("casovel_watching").toBool(), true);
        probe->watching = &watching_while_view_goes;
        view->resize(300, 200);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        settle();
        // Runs the probe's destructor, which writes its finding into the local flag before this
        // line returns.
        delete view;
        QCOMPARE(watching_while_view_goes, false);
    }

    void codeComboShowsLabelsAndReadsBackValues() {
        core::set_language("en");
        ui::CodeCombo increase;
        increase.set_choices({"none", "percentage", "fixed_amount", "scheduled"});
        QStringList shown;
        for (int i = 0; i < increase.count(); ++i)
            shown << increase.itemText(i);
        QCOMPARE(shown, QStringList({"No increase", "Percentage increase", "Fixed amount increase",
                                     "Agreed amounts per year"}));
        // After set_choices() the first choice is the current one, without a further call.
        QCOMPARE(increase.current_value(), QString("none"));
        increase.set_current_value("scheduled");
        QCOMPARE(increase.currentText(), QString("Agreed amounts per year"));
        QCOMPARE(increase.current_value(), QString("scheduled"));
        // The setter takes the shown text as well as the code. Either way current_value() gives
        // the code, here "percentage".
        increase.set_current_value("Percentage increase");
        QCOMPARE(increase.current_value(), QString("percentage"));

        ui::CodeCombo language;
        // Choices may also be Greek words in place of codes. The item shows "Greek", but the value
        // read back is the word the page supplied.
        language.set_choices({"Ελληνικά", "English"});
        QCOMPARE(language.itemText(0), QString("Greek"));
        QCOMPARE(language.current_value(), QString("Ελληνικά"));

        // Each choice reads back as the page gave it, even where two share one English text.
        ui::CodeCombo filter;
        filter.set_choices({"Όλα", "Λοιπά", "Ασφάλιστρα"});
        QCOMPARE(filter.itemText(0), QString("All"));
        QCOMPARE(filter.itemText(1), QString("Other"));
        QCOMPARE(filter.current_value(), QString("Όλα"));
        // Selecting by position leaves the widget to find the value from the index. Going back
        // from the English text could not tell apart two choices that share it.
        filter.setCurrentIndex(1);
        QCOMPARE(filter.current_value(), QString("Λοιπά"));

        core::set_language("el");
        ui::CodeCombo method;
        method.set_choices({"bank_deposit", "cash", "other"});
        QCOMPARE(method.itemText(1), QString("Μετρητά"));
        method.set_current_value("cash");
        QCOMPARE(method.current_value(), QString("cash"));
        // A value that is not among the choices clears the selection. It neither keeps "cash" nor
        // adds a new item.
        method.set_current_value("unknown");
        QCOMPARE(method.currentIndex(), -1);
    }

    // The stripe depends on how many rows the table holds when a row goes in: an even count gives
    // white, an odd count the tinted colour. Rows already there are not coloured again.
    void rowsAreStripedAtInsertion() {
        ui::DataTable table(payment_columns());
        for (int i = 0; i < 3; ++i)
            table.add_row({QString::number(i)});
        QCOMPARE(table.row_background(0), QColor("#ffffff"));
        QCOMPARE(table.row_background(1), QColor("#f5f8fc"));
        QCOMPARE(table.row_background(2), QColor("#ffffff"));
        // Three rows exist, so the new one is tinted even though it lands at the top, where a
        // stripe taken from position would be white.
        table.insert_row(0, {"top"});
        QCOMPARE(table.row_background(0), QColor("#f5f8fc")); // three rows were there
        table.add_row({"overdue"}, {}, QColor("#fef2f2"));
        QCOMPARE(table.row_background(4), QColor("#fef2f2"));
        table.clear_rows();
        table.add_row({"again"});
        // Clearing brings the count back to zero, so the stripes start again with white.
        QCOMPARE(table.row_background(0), QColor("#ffffff"));
    }

    // Rows added together are the rows add_row would give one by one: the same texts, ids,
    // stripes that go on from the rows already there, and own colours kept.
    void rowsAddedTogetherMatchRowsAddedOneByOne() {
        ui::DataTable one_by_one(payment_columns());
        ui::DataTable together(payment_columns());
        one_by_one.add_row({"first"}, 1);
        together.add_row({"first"}, 1);
        // Mixes the cases that could differ between the two ways of adding: a translated code, a
        // colour of its own, and a row with fewer values than columns. An invalid QColor means
        // that the row takes its stripe.
        const QVector<ui::DataTable::Row> rows = {
            {{"a", "cash"}, 2, QColor()},
            {{"b", "other"}, 3, QColor("#fef2f2")},
            {{"c"}, 4, QColor()},
        };
        for (const ui::DataTable::Row& row : rows)
            one_by_one.add_row(row.values, row.id, row.own_background);
        together.add_rows(rows);
        // An empty list must change nothing: the count checked next is the first row plus the
        // three added together.
        together.add_rows({});
        QCOMPARE(together.row_count(), 4);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(together.row_id(row), one_by_one.row_id(row));
            QCOMPARE(together.row_background(row), one_by_one.row_background(row));
            for (int column = 0; column < 2; ++column)
                QCOMPARE(together.cell(row, column), one_by_one.cell(row, column));
        }
        // The tables hold one, two and three rows as these go in. Row 2 would be white but keeps
        // its own colour, and it still counts, so row 3 is tinted.
        QCOMPARE(together.row_background(1), QColor("#f5f8fc"));
        QCOMPARE(together.row_background(2), QColor("#fef2f2"));
        QCOMPARE(together.row_background(3), QColor("#f5f8fc"));
    }

    void hoverHighlightsOneRowAtATime() {
        ui::DataTable table(payment_columns());
        table.resize(800, 300);
        table.add_row({"a"});
        table.add_row({"b"});
        table.add_row({"overdue"}, {}, QColor("#fef2f2"));
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // Works out the position anew at each call, because the rows and column widths change
        // during the test.
        auto centre = [&](int row) {
            return table.visualItemRect(table.topLevelItem(row)).center();
        };
        move_pointer(table.viewport(), centre(0));
        QCOMPARE(table.hovered_row(), 0);
        QCOMPARE(table.row_background(0), QColor("#e8f1ff"));
        move_pointer(table.viewport(), centre(2));
        QCOMPARE(table.hovered_row(), 2);
        // When the pointer moves on, the row gets back the colour it had: white here, the tint for
        // row 1 and, further down, its own colour for the overdue row.
        QCOMPARE(table.row_background(0), QColor("#ffffff"));
        QCOMPARE(table.row_background(1), QColor("#f5f8fc"));
        QCOMPARE(table.row_background(2), QColor("#e8f1ff"));
        // Five pixels above the lower edge, well below the three short rows, so no row is under
        // the pointer and the result is -1.
        move_pointer(table.viewport(), QPoint(10, table.viewport()->height() - 5));
        QCOMPARE(table.hovered_row(), -1);
        QCOMPARE(table.row_background(2), QColor("#fef2f2"));

        // The row is found by its height: right of the last column it is still highlighted.
        // The columns fill the table until the user narrows them by dragging their headings.
        QCOMPARE(table.header()->length(), table.viewport()->width());
        // Five columns at 60 ask for about 300 of the 800 pixels, which leaves free space at the
        // right to point at.
        for (int column = 0; column < table.columnCount(); ++column)
            table.header()->resizeSection(column, 60);
        // Lets the layout catch up with the new widths before the header is measured.
        QCoreApplication::processEvents();
        const int past_columns = table.header()->length() + 20;
        QVERIFY(past_columns < table.viewport()->width());
        move_pointer(table.viewport(), QPoint(past_columns, centre(1).y()));
        QCOMPARE(table.hovered_row(), 1);
        QCOMPARE(table.row_background(1), QColor("#e8f1ff"));

        move_pointer(table.viewport(), centre(1));
        leave(table.viewport());
        QCOMPARE(table.hovered_row(), -1);
        QCOMPARE(table.row_background(1), QColor("#f5f8fc"));

        // A reload removes the highlighted row; the next movement is harmless.
        move_pointer(table.viewport(), centre(1));
        // Row 1 is highlighted when all rows go, and afterwards only row 0 exists. The remembered
        // row must be dropped, or the next movement would try to restore the colour of a row that
        // is gone.
        table.clear_rows();
        table.add_row({"new"});
        move_pointer(table.viewport(), centre(0));
        QCOMPARE(table.hovered_row(), 0);
        leave(table.viewport());
        // After the reload the stripe is counted afresh, so the colour restored is white and not
        // the tint that the earlier highlighted row had.
        QCOMPARE(table.row_background(0), QColor("#ffffff"));
    }

    void wheelGoesToTheScrollableThingUnderThePointer() {
        QWidget window;
        window.move(40, 40);
        window.resize(900, 400);
        auto* outer = new QHBoxLayout(&window);

        // A long form in a scrolling page, holding an entry and a table of its own.
        auto* page = new QScrollArea;
        page->setWidgetResizable(true);
        auto* form = new QWidget;
        // Taller than the 400-pixel window, so this page certainly has something to scroll.
        form->setMinimumHeight(1500);
        auto* form_layout = new QVBoxLayout(form);
        auto* entry = new QLineEdit;
        form_layout->addWidget(entry);
        auto* table = new ui::DataTable(payment_columns());
        table->setFixedHeight(150);
        // Forty rows in a table 150 pixels high give it a scroll range of its own inside the page.
        for (int i = 0; i < 40; ++i)
            table->add_row({QString::number(i)});
        // An empty table is no different from any other widget: the page scrolls.
        auto* empty_table = new ui::DataTable(payment_columns());
        empty_table->setFixedHeight(100);
        form_layout->addWidget(empty_table);
        form_layout->addWidget(table);
        form_layout->addStretch(1);
        page->setWidget(form);
        outer->addWidget(page);

        // A short page whose content fits, inside another scrolling area.
        auto* wrapper = new QScrollArea;
        wrapper->setWidgetResizable(true);
        auto* wrapper_content = new QWidget;
        wrapper_content->setMinimumHeight(1200);
        auto* wrapper_layout = new QVBoxLayout(wrapper_content);
        // A fixed 200 pixels for a single label leaves this area nothing to scroll, while the area
        // around it can scroll.
        auto* short_page = new QScrollArea;
        short_page->setWidgetResizable(true);
        short_page->setFixedHeight(200);
        auto* short_content = new QLabel("Σύνολο");
        short_page->setWidget(short_content);
        wrapper_layout->addWidget(short_page);
        auto* list = new QListWidget;
        for (int i = 0; i < 60; ++i)
            list->addItem(QString::number(i));
        list->setFixedHeight(120);
        wrapper_layout->addWidget(list);
        wrapper_layout->addStretch(1);
        wrapper->setWidget(wrapper_content);
        outer->addWidget(wrapper);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollBar* page_bar = page->verticalScrollBar();
        QScrollBar* table_bar = table->verticalScrollBar();
        // The checks that a bar stayed at 0 would mean nothing for a bar that cannot move, so both
        // must have a range first.
        QVERIFY(page_bar->maximum() > 0);
        QVERIFY(table_bar->maximum() > 0);

        // A line edit does not scroll, so the wheel goes to the page around it, by one single
        // step. The opposite notch brings the page back to 0 for the next check.
        wheel(entry, entry->rect().center(), -120);
        QCOMPARE(page_bar->value(), page_bar->singleStep());
        wheel(entry, entry->rect().center(), 120);
        QCOMPARE(page_bar->value(), 0);

        // Over a table with rows the table itself takes the wheel and the page must not move along
        // with it.
        wheel(table->viewport(), QPoint(20, 40), -120);
        QCOMPARE(table_bar->value(), table_bar->singleStep());
        QCOMPARE(page_bar->value(), 0);
        wheel(empty_table->viewport(), QPoint(20, 40), -120);
        QCOMPARE(page_bar->value(), page_bar->singleStep());
        // The heading of the empty table behaves as its body does: the wheel passes to the page,
        // which returns from one step to 0.
        wheel(empty_table->header()->viewport(), QPoint(20, 5), 120);
        QCOMPARE(page_bar->value(), 0);
        wheel(table->viewport(), QPoint(20, 40), -30); // any size of step is one unit
        // The table stood at one step, so a quarter of a notch brings it to two. Adding up the
        // angle until it makes 120 would have left it at one.
        QCOMPARE(table_bar->value(), 2 * table_bar->singleStep());
        wheel(table->header()->viewport(), QPoint(20, 5), 120); // the heading is the table's
        QCOMPARE(table_bar->value(), table_bar->singleStep());
        QCOMPARE(page_bar->value(), 0);

        QScrollBar* wrapper_bar = wrapper->verticalScrollBar();
        QVERIFY(wrapper_bar->maximum() > 0);
        // The nearest scroll area keeps the wheel even when its content fits, so neither bar
        // moves. This differs from the empty table above, which lets the page scroll.
        wheel(short_content, QPoint(5, 5), -120);
        QCOMPARE(short_page->verticalScrollBar()->value(), 0);
        QCOMPARE(wrapper_bar->value(), 0);

        // The list sits in the same outer area as the short page but has 60 items, so it scrolls
        // itself and the outer area stays at 0.
        wheel(list->viewport(), QPoint(5, 5), -120);
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->singleStep());
        QCOMPARE(wrapper_bar->value(), 0);
    }

    void calendarOpensOnTheFieldsMonth() {
        // Fixes today at 15 January 2026, the date the calendar falls back to when the field holds
        // no usable one.
        core::set_now(QDateTime(QDate(2026, 1, 15), QTime(10, 0)));
        struct Case {
            const char* text;
            int year;
            int month;
            int start_day; // the day drawn as the start date, 0 for none
        };
        // Covers three ways of writing a date, one of them with spaces around it. The empty text,
        // 31/02/2026, which is no real day, and plain words all fall back to today.
        const Case cases[] = {
            {"", 2026, 1, 15},           {"2026-03-15", 2026, 3, 15}, {" 05/08/2026 ", 2026, 8, 5},
            {"07-11-2026", 2026, 11, 7}, {"31/02/2026", 2026, 1, 15}, {"not a date", 2026, 1, 15},
        };
        for (const Case& c : cases) {
            ui::DateEntry field;
            field.setText(c.text);
            field.show();
            field.open_calendar();
            ui::CalendarPopup* popup = field.calendar();
            QVERIFY(popup);
            QCOMPARE(popup->shown_year(), c.year);
            QCOMPARE(popup->shown_month(), c.month);
            // Opening only reads the field. The spaces, the other date format or the invalid text
            // must stay exactly as they were typed.
            QCOMPARE(field.text(), QString(c.text));
            // The start day is recognised by its colour in the button's style sheet, so changing
            // that colour in the calendar means changing it here.
            QVERIFY(popup->day_button(c.start_day)->styleSheet().contains("#2563eb"));
            popup->close();
            // The closed popup is gone only after pending deletions have run. From then on the
            // field reports no calendar.
            settle();
            QVERIFY(!field.calendar());
        }
    }

    void calendarMarksTodayAndNamesTheMonth() {
        core::set_now(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
        core::set_language("en");
        ui::DateEntry field;
        field.show();
        field.open_calendar();
        ui::CalendarPopup* popup = field.calendar();
        QCOMPARE(popup->windowTitle(), QString("Select date"));
        QCOMPARE(popup->header_text(), QString("March 2026"));
        QCOMPARE(popup->today_button()->text(), QString("Today"));
        QCOMPARE(popup->day_button(9)->text(), QString("•9"));
        QCOMPARE(popup->day_button(10)->text(), QString("10"));
        // Moves to April, where day 9 must lose its bullet: today is matched by the full date and
        // not by the day number.
        popup->change_month(1);
        QCOMPARE(popup->day_button(9)->text(), QString("9"));
        popup->close();
        settle();

        // The first calendar was closed and deleted, so this one is built anew and takes its texts
        // in Greek.
        core::set_language("el");
        field.open_calendar();
        QCOMPARE(field.calendar()->windowTitle(), QString("Επιλογή ημερομηνίας"));
        QCOMPARE(field.calendar()->header_text(), QString("Μάρτιος 2026"));
        QCOMPARE(field.calendar()->today_button()->text(), QString("Σήμερα"));
    }

    void calendarIsAModalWindowUnderTheField() {
        QWidget window;
        window.move(100, 80);
        window.resize(400, 200);
        auto* layout = new QVBoxLayout(&window);
        layout->addSpacing(40);
        auto* field = new ui::DateEntry;
        layout->addWidget(field);
        layout->addStretch(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->open_calendar();
        ui::CalendarPopup* popup = field->calendar();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        // The parent is the top-level window and not the field, even though the field opened it.
        QCOMPARE(popup->parentWidget(), &window);
        QCOMPARE(popup->windowModality(), Qt::ApplicationModal);
        QCOMPARE(QApplication::activeModalWidget(), popup);
        QCOMPARE(popup->minimumSize(), popup->maximumSize()); // not resizable
        // Left edges line up and the popup starts two pixels below the field, in screen
        // coordinates.
        QCOMPARE(popup->pos(), field->mapToGlobal(QPoint(0, field->height() + 2)));
        // Pressing the button therefore does not take the keyboard focus away from the text being
        // edited.
        QCOMPARE(field->calendar_button()->focusPolicy(), Qt::NoFocus);
    }

    void calendarDrawsOneRowPerWeek() {
        // The rows follow from the days before the 1st in a Monday-first week plus the length of
        // the month, divided by 7 and rounded up. August 2026 starts on a Saturday: 5 + 31 = 36,
        // so 6 rows. February 2027 starts on a Monday: 0 + 28, so 4 rows. April 2026 starts on a
        // Wednesday: 2 + 30 = 32, so 5 rows.
        const struct {
            QString text;
            int rows;
        } cases[] = {
            {"01/08/2026", 6}, // 31 days from a Saturday
            {"01/03/2026", 6}, // 31 days from a Sunday
            {"01/11/2026", 6}, // 30 days from a Sunday
            {"01/02/2026", 5}, // 28 days from a Sunday
            {"01/02/2027", 4}, // 28 days from a Monday
            {"01/04/2026", 5},
        };
        for (const auto& c : cases) {
            ui::DateEntry field;
            field.setText(c.text);
            field.show();
            field.open_calendar();
            ui::CalendarPopup* popup = field.calendar();
            QVERIFY(QTest::qWaitForWindowExposed(popup));
            QCOMPARE(popup->week_rows(), c.rows);
            // week_rows() is what the calendar says. This counts the rows its buttons really take
            // up on screen, so the two cannot drift apart.
            QCOMPARE(distinct_rows(day_buttons(popup)), c.rows);
            // Monday first: the first day sits in the column of its weekday.
            const QDate first = QDate::fromString(c.text, "dd/MM/yyyy");
            const int first_x = popup->day_button(1)->mapToGlobal(QPoint(0, 0)).x();
            // Finds the first Monday of the month. For Saturday, weekday 6, it is 1 + (8 - 6) % 7
            // = 3, and 3 August 2026 is a Monday. If the 1st is a Monday the result is day 1
            // itself, so both positions are equal and the comparison must be false.
            const int monday_x =
                popup->day_button(1 + (8 - first.dayOfWeek()) % 7)->mapToGlobal(QPoint(0, 0)).x();
            QCOMPARE(first_x > monday_x, first.dayOfWeek() != 1);
            popup->close();
            settle();
        }
    }

    void calendarStepsAcrossYearEnds() {
        ui::DateEntry field;
        field.setText("10/01/2026");
        field.show();
        field.open_calendar();
        ui::CalendarPopup* popup = field.calendar();
        // Each step starts from the month the one before it reached, so the order matters. From
        // January 2026, -1 gives December 2025 and +1 returns. Later, two steps of -1 from
        // February 2027 cross back into December 2026.
        const struct {
            int offset;
            int year;
            int month;
        } steps[] = {{-1, 2025, 12}, {1, 2026, 1},  {-12, 2025, 1}, {12, 2026, 1},
                     {1, 2026, 2},   {12, 2027, 2}, {-1, 2027, 1},  {-1, 2026, 12}};
        for (const auto& step : steps) {
            QTest::mouseClick(popup->nav_button(step.offset), Qt::LeftButton);
            QCOMPARE(popup->shown_year(), step.year);
            QCOMPARE(popup->shown_month(), step.month);
        }
        // Paging through months must not touch the field. Only choosing a day does.
        QCOMPARE(field.text(), QString("10/01/2026"));
    }

    void choosingADayWritesTheDate() {
        core::set_now(QDateTime(QDate(2026, 1, 15), QTime(10, 0)));
        ui::DateEntry field;
        field.setText("2026-03-15");
        field.show();
        field.open_calendar();
        ui::CalendarPopup* popup = field.calendar();
        field.open_calendar(); // pressing the button again only raises it
        QCOMPARE(field.calendar(), popup);
        QTest::keyClick(popup, Qt::Key_Escape); // no cancel key
        QVERIFY(popup->isVisible());
        // The calendar opened on March from the ISO text, so day 20 is written back as 20/03/2026,
        // in the field's own format.
        QTest::mouseClick(popup->day_button(20), Qt::LeftButton);
        settle();
        QCOMPARE(field.text(), QString("20/03/2026"));
        // The written date is ten characters long, so position 10 puts the cursor at its end.
        QCOMPARE(field.line_edit()->cursorPosition(), 10);
        QVERIFY(!field.calendar());

        field.open_calendar();
        QCOMPARE(field.calendar()->shown_month(), 3);
        // Reopened on March, one month back is February. Day 5 comes out as "05/02/2026", with
        // leading zeros and the year of the shown month.
        QTest::mouseClick(field.calendar()->nav_button(-1), Qt::LeftButton);
        QTest::mouseClick(field.calendar()->day_button(5), Qt::LeftButton);
        settle();
        QCOMPARE(field.text(), QString("05/02/2026"));

        field.open_calendar();
        // Takes the date from the fixed clock, although the calendar had opened on February.
        QTest::mouseClick(field.calendar()->today_button(), Qt::LeftButton);
        settle();
        QCOMPARE(field.text(), QString("15/01/2026"));

        // The field accepts any text. The calendar opens over it without replacing it.
        field.setText("Μαρία");
        QCOMPARE(field.text(), QString("Μαρία"));
        field.open_calendar();
        field.calendar()->close(); // the close button leaves the text
        settle();
        QCOMPARE(field.text(), QString("Μαρία"));
    }

    void closingTheFieldClosesItsCalendar() {
        QWidget window;
        auto* field = new ui::DateEntry(&window);
        window.show();
        field->open_calendar();
        // Turns null when the popup is destroyed, so the check after the deletion never touches a
        // dead object.
        QPointer<ui::CalendarPopup> popup = field->calendar();
        QVERIFY(popup);
        // There is no settle() before the check, so the popup must go together with the field. Its
        // parent is the window, as calendarIsAModalWindowUnderTheField() shows, so Qt's deletion
        // of children alone would not remove it.
        delete field;
        QVERIFY(!popup);
    }

    // Renders the calendar and a table in both languages to the folder named by
    // CASOVEL_SHOTS, for checking by eye.
    void render() {
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        if (folder.isEmpty())
            QSKIP("CASOVEL_SHOTS is not set");
        QDir().mkpath(folder);
        // The same day in every run, so the pictures do not change with the date.
        core::set_now(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
        for (const QString language : {"el", "en"}) {
            core::set_language(language);
            QWidget host;
            host.resize(420, 120);
            auto* layout = new QVBoxLayout(&host);
            auto* field = new ui::DateEntry;
            field->setText("20/03/2026");
            layout->addWidget(field);
            layout->addStretch(1);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            field->open_calendar();
            QVERIFY(QTest::qWaitForWindowExposed(field->calendar()));
            field->calendar()->grab().save(folder + "/calendar_" + language + ".png");
            host.grab().save(folder + "/date_entry_" + language + ".png");
            // Closed before the next round, when its host is destroyed and a new calendar opens in
            // the other language.
            field->calendar()->close();
            settle();

            ui::DataTable table(payment_columns());
            table.resize(720, 220);
            table.add_row(
                {"Μαρία Παπαδοπούλου", "cash", "850,00 €", "Συμφωνητικό_0a1b2c3d4e.pdf", "Πλήρης"});
            table.add_row({"Γιώργος", "bank_transfer", "518,00 €", "", "Μερικό"});
            table.add_row({"Ελένη", "card", "300,00 €", "", "Απλήρωτο"}, {}, QColor("#fef2f2"));
            table.add_row({"Νίκος", "standing_order", "1.234,50 €", "", "Πλήρης"});
            table.show();
            QVERIFY(QTest::qWaitForWindowExposed(&table));
            // Puts the pointer on the second row, so the picture also shows the highlight beside
            // the stripes and the overdue colour.
            move_pointer(table.viewport(), table.visualItemRect(table.topLevelItem(1)).center());
            table.grab().save(folder + "/table_" + language + ".png");
        }
    }

    // Qt's own buttons and file chooser follow the interface language.
    void standardButtonsAndChooserFollowTheLanguage() {
        // Here an unset folder only leaves out the picture. The checks on the texts still run,
        // unlike in render().
        const QString folder = qEnvironmentVariable("CASOVEL_SHOTS");
        for (const QString language : {"el", "en"}) {
            core::set_language(language);
            QMessageBox box(QMessageBox::Question, "CasovelOne", "?",
                            QMessageBox::Ok | QMessageBox::Cancel);
            QCOMPARE(box.button(QMessageBox::Cancel)->text(),
                     language == "el" ? QString("Ακύρωση") : QString("Cancel"));
            QFileDialog chooser(nullptr, "CasovelOne", QDir::tempPath(), "PDF (*.pdf)");
            // Needed for the test to work: a native chooser is drawn by the platform and has no Qt
            // child widgets to look into or grab.
            chooser.setOption(QFileDialog::DontUseNativeDialog);
            chooser.setAcceptMode(QFileDialog::AcceptSave);
            chooser.resize(760, 460);
            chooser.show();
            QVERIFY(QTest::qWaitForWindowExposed(&chooser));
            // Found by the object name that Qt gives this label inside its own dialog. The null
            // check comes first, so a missing label fails the test and does not crash it.
            auto* name_label = chooser.findChild<QLabel*>("fileNameLabel");
            QVERIFY(name_label);
            // The "&" marks the letter of the keyboard shortcut and is part of the text, so it
            // must be in the right place in both languages.
            QCOMPARE(name_label->text(), language == "el" ? QString("Ό&νομα αρχείου:")
                                                          : QString("File &name:"));
            if (!folder.isEmpty())
                chooser.grab().save(QDir(folder).filePath(QString("chooser_%1.png").arg(language)));
        }
        core::set_language("el");
    }
};

// Creates the QApplication that widgets need and runs the test class. The .moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(WidgetsTest)
#include "test_widgets.moc"
