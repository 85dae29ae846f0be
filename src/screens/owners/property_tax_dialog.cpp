/*
 * Edits the data of one property for the E2 tax form: the share of each owner, the electricity
 * supply number and the KAEK, and the periods in which it was not let. The upper part is read once
 * when the dialog opens and written together by save_property_tax, after the shares have been
 * checked as a whole. The periods work differently: each addition or deletion goes to the database
 * at once and load_periods reads the list again. Two pairs must stay in step by index, m_owners
 * with m_shares and m_period_rows with the rows of the table.
 */
#include "screens/owners/property_tax_dialog.h"

#include "app/dialogs.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "core/oversight/tax_rules.h"
#include "database/sqlite.h"
#include "screens/common/date_entry.h"
#include "screens/common/page_kit.h"
#include "screens/page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace ui {
namespace {

// Decodes the UTF-8 literal before translation. Texts with %1 are translated first and filled in
// afterwards, so that the translation receives the fixed sentence.
QString tax_text(const char* text) {
    return core::tr_text(QString::fromUtf8(text));
}

// The words of a kind of period, in the interface language.
QString period_kind_text(const QString& kind) {
    if (kind == QLatin1String("own_use"))
        return tax_text("Ιδιοχρησιμοποίηση");
    if (kind == QLatin1String("free_concession"))
        return tax_text("Δωρεάν παραχώρηση");
    // A kind that is neither of the two above is shown as vacant. The words are for display; what
    // is stored and compared is the kind itself.
    return tax_text("ΚΕΝΟ");
}

// Shows a failed database call: the sentence, a blank line and the error's own text. The sentence
// is translated here, so callers pass the plain literal and not the result of tax_text.
void database_error(Dialogs& dialogs, QWidget* parent, const char* sentence,
                    const core::DbError& error) {
    dialogs.error(parent, tax_text("Σφάλμα"),
                  tax_text(sentence) + "\n\n" + QString::fromUtf8(error.what()));
}

} // namespace

// Like a window opened with new and left to itself, the dialog is not modal and is deleted on
// closing, so its pointer must not be used after that. It keeps the property id for all later
// reads and writes; the label is used just for the title and the heading.
PropertyTaxDialog::PropertyTaxDialog(QWidget* parent, Dialogs& dialogs, qint64 property_id,
                                     const QString& property_label)
    : QDialog(parent), m_dialogs(dialogs), m_property_id(property_id) {
    setObjectName("property_tax_dialog");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize_within_screen(this, 760, 640);
    setWindowTitle(tax_text("Στοιχεία Ε2") + QStringLiteral(" · ") + property_label);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    QLabel* heading = styled_label(tax_text("Στοιχεία Ε2") + QStringLiteral(" · ") + property_label,
                                   14, true, page_colors::title, "property_tax_heading");
    heading->setWordWrap(true);
    layout->addWidget(heading);

    // Owners and shares.
    layout->addWidget(styled_label(tax_text("Ιδιοκτήτες και ποσοστά"), 11, true,
                                   page_colors::title));
    QVector<core::OwnerShare> shares;
    try {
        m_owners = core::get_owners();
        shares = core::get_property_shares(property_id);
        const core::PropertyTaxIds ids = core::get_property_tax_ids(property_id);
        // The two fields are made only after all three reads have succeeded, since they start with
        // the values read. If a read throws, neither exists yet and the handler makes them empty,
        // so both pointers are set before the layout code below uses them.
        m_supply = new QLineEdit(ids.electricity_supply_number, this);
        m_kaek = new QLineEdit(ids.kaek, this);
    } catch (const core::DbError& error) {
        database_error(m_dialogs, this, "Δεν ήταν δυνατή η φόρτωση των στοιχείων Ε2.", error);
        m_supply = new QLineEdit(this);
        m_kaek = new QLineEdit(this);
    }
    auto* owner_grid = new QGridLayout;
    owner_grid->setHorizontalSpacing(10);
    for (int i = 0; i < m_owners.size(); ++i) {
        auto* name = new QLabel(m_owners[i].name.isEmpty() ? tax_text("(χωρίς όνομα)")
                                                           : m_owners[i].name,
                                this);
        // By default a QLabel guesses whether its text is rich text. A name is typed by the user
        // and must appear as it is, even with characters that look like markup.
        name->setTextFormat(Qt::PlainText);
        auto* field = new QLineEdit(this);
        // The owner's id makes the name unique: the owner with id 3 gets share_edit_3.
        field->setObjectName(QStringLiteral("share_edit_%1").arg(m_owners[i].id));
        field->setPlaceholderText(QStringLiteral("0,00"));
        set_width_chars(field, 8);
        // An owner with no share in this property keeps an empty field, where the placeholder
        // shows. For the others the last two characters of the formatted share are cut off, as the
        // percent sign has its own label beside the field.
        for (const core::OwnerShare& share : shares)
            if (share.owner_id == m_owners[i].id)
                field->setText(core::share_text(share.share).chopped(2));
        owner_grid->addWidget(name, i, 0);
        owner_grid->addWidget(field, i, 1);
        owner_grid->addWidget(new QLabel(QStringLiteral("%"), this), i, 2);
        // Appended once per owner in the order of m_owners, so m_shares[i] belongs to m_owners[i].
        // share_edit and save_property_tax rely on this.
        m_shares.append(field);
        // Connected after the field has its starting text. show_sum writes to m_sum, which is
        // created only after this loop, so it must not be triggered while the fields are being
        // filled.
        connect(field, &QLineEdit::textChanged, this, &PropertyTaxDialog::show_sum);
    }
    owner_grid->setColumnStretch(0, 1);
    layout->addLayout(owner_grid);
    m_sum = styled_label(QString(), 9, true, page_colors::muted, "share_sum_label");
    layout->addWidget(m_sum);
    // Called by hand once, because the starting texts were set before the signals were connected.
    show_sum();

    auto* numbers = new QGridLayout;
    numbers->setHorizontalSpacing(10);
    m_supply->setObjectName("supply_number_edit");
    m_kaek->setObjectName("kaek_edit");
    numbers->addWidget(new QLabel(tax_text("Αριθμός παροχής ρεύματος"), this), 0, 0);
    numbers->addWidget(new QLabel(tax_text("ΚΑΕΚ"), this), 0, 1);
    numbers->addWidget(m_supply, 1, 0);
    numbers->addWidget(m_kaek, 1, 1);
    layout->addLayout(numbers);
    QPushButton* save = coloured_button(tax_text("Αποθήκευση"), page_colors::blue,
                                        page_colors::blue_dark, 10, true,
                                        "property_tax_save_button");
    auto* save_row = new QHBoxLayout;
    save_row->addStretch(1);
    save_row->addWidget(save);
    layout->addLayout(save_row);
    connect(save, &QPushButton::clicked, this, [this] { save_property_tax(); });

    // Periods not let.
    layout->addWidget(styled_label(tax_text("Περίοδοι χωρίς μίσθωση"), 11, true,
                                   page_colors::title));
    QLabel* hint = styled_label(tax_text("Ό,τι δεν καταχωρηθεί εδώ δηλώνεται ΚΕΝΟ."), 9, false,
                                page_colors::muted);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_periods = new QTableWidget(0, 4, this);
    m_periods->setObjectName("property_periods_table");
    m_periods->setHorizontalHeaderLabels({tax_text("Είδος"), tax_text("Από"), tax_text("Έως"),
                                          tax_text("ΑΦΜ δικαιούχου")});
    m_periods->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_periods->setSelectionMode(QAbstractItemView::SingleSelection);
    m_periods->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_periods->verticalHeader()->hide();
    m_periods->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_periods, 1);

    auto* add_row = new QHBoxLayout;
    m_period_kind = new QComboBox(this);
    m_period_kind->setObjectName("period_kind_combo");
    // Each entry shows the translated word and carries the kind as its data. add_period reads the
    // data, so the stored value does not depend on the interface language.
    for (const QString& kind : core::PROPERTY_PERIOD_KINDS)
        m_period_kind->addItem(period_kind_text(kind), kind);
    m_period_from = new DateEntry(this);
    m_period_from->setObjectName("period_from_entry");
    m_period_from->set_width_chars(11);
    m_period_to = new DateEntry(this);
    m_period_to->setObjectName("period_to_entry");
    m_period_to->set_width_chars(11);
    m_period_tax_number = new QLineEdit(this);
    m_period_tax_number->setObjectName("period_tax_number_edit");
    m_period_tax_number->setMaxLength(9);
    m_period_tax_number->setPlaceholderText(tax_text("ΑΦΜ δικαιούχου"));
    set_width_chars(m_period_tax_number, 12);
    QPushButton* add = coloured_button(tax_text("Προσθήκη"), page_colors::green,
                                       page_colors::green_dark, 10, true, "period_add_button");
    QPushButton* remove = coloured_button(tax_text("Διαγραφή"), page_colors::red,
                                          page_colors::red_dark, 10, true,
                                          "period_delete_button");
    add_row->addWidget(m_period_kind);
    add_row->addWidget(m_period_from);
    add_row->addWidget(m_period_to);
    add_row->addWidget(m_period_tax_number);
    add_row->addWidget(add);
    add_row->addStretch(1);
    add_row->addWidget(remove);
    layout->addLayout(add_row);
    connect(add, &QPushButton::clicked, this, [this] { add_period(); });
    connect(remove, &QPushButton::clicked, this, &PropertyTaxDialog::delete_period);
    // The first fill of the table, possible only once m_periods exists.
    load_periods();
}

// Finds the field by searching m_owners for the id and taking the same index in m_shares. Gives
// null for an owner who was not in the list when the dialog opened.
QLineEdit* PropertyTaxDialog::share_edit(qint64 owner_id) const {
    for (int i = 0; i < m_owners.size(); ++i)
        if (m_owners[i].id == owner_id)
            return m_shares[i];
    return nullptr;
}

// Runs at each change of a share field and only informs: save_property_tax does its own checks.
// Empty fields count as nothing, so 60,00, an empty field and 40,00 give the total of the two
// filled ones. One field that cannot be read replaces the total with a notice, since a partial sum
// would mislead.
void PropertyTaxDialog::show_sum() {
    int sum = 0;
    bool readable = true;
    for (QLineEdit* field : m_shares) {
        if (field->text().trimmed().isEmpty())
            continue;
        if (const std::optional<int> share = core::parse_share(field->text()))
            sum += *share;
        else
            readable = false;
    }
    m_sum->setText(readable ? tax_text("Σύνολο: %1").arg(core::share_text(sum))
                            : tax_text("Ένα ποσοστό δεν διαβάζεται."));
}

bool PropertyTaxDialog::save_property_tax() {
    const QString title = tax_text("Στοιχεία Ε2");
    QVector<core::OwnerShare> shares;
    for (int i = 0; i < m_owners.size(); ++i) {
        const QString text = m_shares[i]->text().trimmed();
        // An empty field means the owner has no share, so no entry is made: of three owners with
        // 50,00, nothing and 50,00, two entries go on to the check and to the database.
        if (text.isEmpty())
            continue;
        const std::optional<int> share = core::parse_share(text);
        if (!share) {
            m_dialogs.warning(this, title,
                              tax_text("Το ποσοστό πρέπει να είναι από 0,01 έως 100 με δύο "
                                       "δεκαδικά το πολύ."));
            focus_field(m_shares[i]);
            return false;
        }
        shares.append({m_owners[i].id, *share});
    }
    QVector<int> parts;
    for (const core::OwnerShare& share : shares)
        parts.append(share.share);
    // Each share may be valid alone and the total still wrong, so the sum is tested after the loop
    // and before anything is written.
    if (!core::shares_are_whole(parts)) {
        m_dialogs.warning(this, title,
                          tax_text("Τα ποσοστά πρέπει να αθροίζουν ακριβώς 100,00 %."));
        // With no owners loaded there are no fields, and front() on an empty list is not allowed.
        if (!m_shares.isEmpty())
            focus_field(m_shares.front());
        return false;
    }
    try {
        // Both calls are made at each save, whichever part was changed. The supply number and the
        // KAEK are passed as typed, with no check here.
        core::set_property_shares(m_property_id, shares);
        core::set_property_tax_ids(m_property_id, {m_supply->text(), m_kaek->text()});
    } catch (const core::DbError& error) {
        database_error(m_dialogs, this, "Δεν ήταν δυνατή η αποθήκευση των στοιχείων Ε2.", error);
        return false;
    }
    m_dialogs.information(this, tax_text("Επιτυχία"), tax_text("Τα στοιχεία Ε2 αποθηκεύτηκαν."));
    return true;
}

// Reads the periods and rebuilds the table from them. If the read fails, the old rows and
// m_period_rows both stay, so delete_period still finds the right id behind a row.
void PropertyTaxDialog::load_periods() {
    try {
        m_period_rows = core::get_property_periods(m_property_id);
    } catch (const core::DbError& error) {
        database_error(m_dialogs, this, "Δεν ήταν δυνατή η φόρτωση των στοιχείων Ε2.", error);
        return;
    }
    m_periods->setRowCount(int(m_period_rows.size()));
    for (int i = 0; i < m_period_rows.size(); ++i) {
        const core::PropertyPeriod& period = m_period_rows[i];
        m_periods->setItem(i, 0, new QTableWidgetItem(period_kind_text(period.kind)));
        m_periods->setItem(i, 1, new QTableWidgetItem(core::date_text(period.from)));
        m_periods->setItem(i, 2, new QTableWidgetItem(core::date_text(period.to)));
        m_periods->setItem(i, 3, new QTableWidgetItem(period.beneficiary_tax_number));
    }
}

bool PropertyTaxDialog::add_period() {
    const QString title = tax_text("Περίοδοι χωρίς μίσθωση");
    core::PropertyPeriod period;
    period.kind = m_period_kind->currentData().toString();
    const std::optional<QDate> from = core::parse_date(m_period_from->text());
    const std::optional<QDate> to = core::parse_date(m_period_to->text());
    if (!from) {
        m_dialogs.warning(this, title, tax_text("Η ημερομηνία πρέπει να είναι ΗΗ/ΜΜ/ΕΕΕΕ."));
        focus_field(m_period_from);
        return false;
    }
    // The order matters: the start is known to be a date by now, and the end is tested for being
    // one before the two are compared. A period of one day passes, so from 10 March to 10 March is
    // accepted and to 9 March is refused.
    if (!to || *to < *from) {
        m_dialogs.warning(this, title,
                          tax_text("Η ημερομηνία λήξης πρέπει να είναι μετά την έναρξη."));
        focus_field(m_period_to);
        return false;
    }
    period.from = *from;
    period.to = *to;
    period.beneficiary_tax_number = m_period_tax_number->text().trimmed();
    // Only a free concession must name a beneficiary with a valid tax number. For the other kinds
    // the field may be empty, and what is typed there is stored without a check.
    if (period.kind == QLatin1String("free_concession") &&
        !core::is_valid_tax_number(period.beneficiary_tax_number)) {
        m_dialogs.warning(this, title,
                          tax_text("Η δωρεάν παραχώρηση χρειάζεται τον ΑΦΜ του δικαιούχου."));
        focus_field(m_period_tax_number);
        return false;
    }
    try {
        // Overlap with other periods is not looked for here: the database layer refuses with
        // std::invalid_argument, which is shown as an overlap, and the focus goes back to the
        // start date.
        core::add_property_period(m_property_id, period);
    } catch (const std::invalid_argument&) {
        m_dialogs.warning(this, title,
                          tax_text("Η περίοδος επικαλύπτει άλλη περίοδο του ακινήτου."));
        focus_field(m_period_from);
        return false;
    } catch (const core::DbError& error) {
        database_error(m_dialogs, this, "Δεν ήταν δυνατή η αποθήκευση των στοιχείων Ε2.", error);
        return false;
    }
    // Emptied only after the period is stored, so a refused one can be corrected in place. The
    // kind keeps its choice for the next entry.
    m_period_from->setText(QString());
    m_period_to->setText(QString());
    m_period_tax_number->clear();
    load_periods();
    return true;
}

// Deletes the period of the current row at once, with no question first. The row number is checked
// against m_period_rows, as currentRow is -1 when there is no current cell, and the id is taken
// from there because the table shows no ids.
void PropertyTaxDialog::delete_period() {
    const int row = m_periods->currentRow();
    if (row < 0 || row >= m_period_rows.size())
        return;
    try {
        core::delete_property_period(m_period_rows[row].id);
    } catch (const core::DbError& error) {
        database_error(m_dialogs, this, "Δεν ήταν δυνατή η αποθήκευση των στοιχείων Ε2.", error);
        return;
    }
    // Reading the list again moves the later rows up in the table and in m_period_rows together.
    load_periods();
}

} // namespace ui
