/*
 * Writes a sample workbook for imports: a sheet for each record kind with headings and example
 * rows, then a sheet of instructions with the codes that may be written. The workbook is built in
 * memory by libxlsxwriter, written to the temporary path of a ReplacementFile when it is closed,
 * and committed to the requested path only after that succeeded. Headings come from kind_fields
 * and examples are matched to them by position, so both must keep the same order. Failures are
 * thrown as ImportError with the path and a reason.
 */
#include "core/files/files.h"
#include "base/i18n.h"
#include "core/import/spreadsheet_import.h"

#include <QDir>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>

namespace core::import {
namespace {

QString template_failure(const QString& path, const QString& reason) {
    return QDir::toNativeSeparators(path) + "\n" + tr_text("Το αρχείο δεν μπόρεσε να γραφτεί.") +
           "\n" + reason;
}

// One example cell: a text, or a number when `number` is set.
struct Example {
    // Not looked at when `number` is set; when empty without a number, the cell is not written at
    // all.
    QString text;
    std::optional<double> number;
};

// Goes through tr_text, unlike text(), so the example shows the code in the interface language.
// Latin-1 is enough because the codes passed are plain ASCII.
Example label(const char* code) {
    return {tr_text(QString::fromLatin1(code)), std::nullopt};
}
Example text(const char* value) {
    return {QString::fromUtf8(value), std::nullopt};
}
Example number(double value) {
    return {QString(), value};
}

// The values of a row follow kind_fields(kind), the order the field enums in import_stages.h also
// list. A field inserted in the middle needs a value at the same place here, or the later examples
// land under the wrong headings.
QVector<QVector<Example>> example_rows(RecordKind kind) {
    switch (kind) {
    case RecordKind::Properties:
        return {{text("Α-101"), label("apartment"), text("0123456789"), text("Ερμού 12, Αθήνα"),
                 text("2"), number(85), label("available"), text(""), text("12345678901"),
                 text("050681726008")}};
    case RecordKind::OwnerShares:
        // A property of two co-owners, half each.
        return {{text("Α-101"), text(""), text("Γιώργος Παπαδόπουλος"), number(50)},
                {text("Α-101"), text(""), text("Ελένη Παπαδοπούλου"), number(50)}};
    case RecordKind::Tenants:
        return {{text("Μαρία Παπαδοπούλου"),
                text(""),
                text("123456789"),
                text("6912345678"),
                text("maria@example.com"),
                text("Σόλωνος 5, Αθήνα"),
                text("")}};
    // Refers to the example property by its code and to the example tenant by tax number, so the
    // sheets fit together. The figures agree as well: a deposit of 2 months at 650 is 1300, and
    // the first increase comes 12 months after the start.
    case RecordKind::Contracts:
        return {{text("1"),
                text("Α-101"),
                text("123456789"),
                text("Μαρία Παπαδοπούλου"),
                text("01/03/2025"),
                text("28/02/2028"),
                number(650),
                number(2),
                number(1300),
                {tr_text("Όχι"), std::nullopt},
                {tr_text("Ναι"), std::nullopt},
                number(3.6),
                label("percentage"),
                number(3),
                number(12),
                text("01/03/2026"),
                text(""),
                text("1234567"),
                text("15/03/2025")}};
    // The contract is named by its number alone, so property, tenant and start stay empty. The
    // amount is the example rent with its 3.6 % duty: 650 × 1.036 = 673.40.
    case RecordKind::Payments:
        return {{text("1"), text(""), text(""), text(""), text(""), text("03/2025"),
                 text("05/03/2025"), number(673.4), label("bank_deposit"), text(""), text("")}};
    }
    return {};
}

// Owns the workbook until it is closed, so that a throw on the way frees it. Freeing does not
// write the file; only workbook_close does.
struct Book {
    lxw_workbook* book = nullptr;
    ~Book() {
        if (book)
            lxw_workbook_free(book);
    }
};

} // namespace

void write_import_template(const QString& path) {
    // Declared before the workbook, so when an exception leaves the function the workbook is freed
    // first and this object is destroyed after it.
    ReplacementFile output(path);
    if (!output.open())
        throw ImportError(template_failure(path, output.error_string()));
    // The library writes the file by its name.
    output.file().close();
    const QByteArray file = QDir::toNativeSeparators(output.temporary_path()).toUtf8();
    Book workbook;
    workbook.book = workbook_new(file.constData());
    // A null workbook brings no error code with it, so the library's text for a file that cannot
    // be created is used.
    if (!workbook.book)
        throw ImportError(
            template_failure(path, QString::fromUtf8(lxw_strerror(LXW_ERROR_CREATING_XLSX_FILE))));
    lxw_workbook* book = workbook.book;
    // Formats belong to the workbook and are freed with it; they must not be used after it is
    // closed.
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    format_set_font_color(heading, 0xFFFFFF);
    format_set_pattern(heading, LXW_PATTERN_SOLID);
    format_set_bg_color(heading, 0x2563EB);
    // A darker blue than the optional headings have. The instructions below tell the user that
    // dark headings are required, so the two colours must stay distinguishable.
    lxw_format* required = workbook_add_format(book);
    format_set_bold(required);
    format_set_font_color(required, 0xFFFFFF);
    format_set_pattern(required, LXW_PATTERN_SOLID);
    format_set_bg_color(required, 0x1D4ED8);
    // Dates and months stay the text they are typed as.
    lxw_format* as_text = workbook_add_format(book);
    format_set_num_format(as_text, "@");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);

    lxw_error error = LXW_NO_ERROR;
    // Remembers the first error and lets the writing go on; the result is looked at once, before
    // the workbook is closed. Later errors do not replace the first, which is the one reported.
    const auto check = [&](lxw_error result) {
        if (result != LXW_NO_ERROR && error == LXW_NO_ERROR)
            error = result;
    };
    // The returned bytes live until the end of the full expression, so constData() may be passed
    // straight to a call but not kept in a pointer variable.
    const auto utf8 = [](const QString& value) { return value.toUtf8(); };

    for (const RecordKind kind : RECORD_KINDS) {
        lxw_worksheet* sheet =
            workbook_add_worksheet(book, utf8(tr_text(kind_name(kind))).constData());
        const QVector<Field>& fields = kind_fields(kind);
        const QVector<QVector<Example>> examples = example_rows(kind);
        for (int c = 0; c < fields.size(); ++c) {
            const QString title = field_heading(fields[c]);
            // The choice below tests the Greek text, not the title shown, so it comes out the same
            // in either interface language. The words are matched with their case and accents, so
            // rewording a heading can change the format of its column.
            const QString greek = QString::fromUtf8(fields[c].greek);
            // Numbers that are codes (a tax number, a supply number, the ΚΑΕΚ) stay text too,
            // so a leading zero is kept.
            const bool textual = greek.contains(QStringLiteral("Ημερομηνία")) ||
                                 greek.contains(QStringLiteral("Μήνας")) ||
                                 greek.contains(QStringLiteral("Έναρξη")) ||
                                 greek.contains(QStringLiteral("ΑΦΜ")) ||
                                 greek.contains(QStringLiteral("ΚΑΕΚ")) ||
                                 greek.contains(QStringLiteral("παροχής")) ||
                                 greek.contains(QStringLiteral("δήλωσης"));
            // The format is set on the whole column, so it also covers the blank cells the user
            // fills in later. The width is the title plus 4 but at least 12: a title of 5
            // characters gets 12, one of 20 gets 24.
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                 std::max<double>(12, title.size() + 4),
                                 textual ? as_text : nullptr);
            check(worksheet_write_string(sheet, 0, lxw_col_t(c), utf8(title).constData(),
                                         fields[c].required ? required : heading));
            for (int r = 0; r < examples.size(); ++r) {
                const QVector<Example>& example = examples[r];
                const lxw_row_t at = lxw_row_t(r + 1);
                // An example row shorter than the field list leaves its last columns blank.
                if (c >= example.size())
                    continue;
                // Tests whether a number is present, not its value, so a 0 would be written as a
                // number too.
                if (example[c].number)
                    check(worksheet_write_number(sheet, at, lxw_col_t(c), *example[c].number,
                                                 nullptr));
                else if (!example[c].text.isEmpty())
                    check(worksheet_write_string(sheet, at, lxw_col_t(c),
                                                 utf8(example[c].text).constData(),
                                                 textual ? as_text : nullptr));
            }
        }
        worksheet_freeze_panes(sheet, 1, 0);
    }

    lxw_worksheet* notes = workbook_add_worksheet(book, utf8(tr_text("Οδηγίες")).constData());
    worksheet_set_column(notes, 0, 0, 24, nullptr);
    worksheet_set_column(notes, 1, 2, 34, nullptr);
    lxw_row_t row = 0;
    // Writes at the next free row and moves on. The code groups below advance the same `row`, so
    // the order of the calls is the order on the sheet.
    const auto line = [&](const QString& value, lxw_format* format = nullptr) {
        check(worksheet_write_string(notes, row++, 0, utf8(value).constData(), format));
    };
    line(tr_text("Οδηγίες εισαγωγής"), bold);
    line(tr_text("Ημερομηνίες: ΗΗ/ΜΜ/ΕΕΕΕ (π.χ. 05/03/2025)."));
    line(tr_text("Μήνες: ΜΜ/ΕΕΕΕ (π.χ. 03/2025)."));
    // RowReader::money refuses more than two decimals, so this limit has to change together with
    // it.
    line(tr_text("Ποσά: 1.234,56 ή 1234.56, με έως δύο δεκαδικά."));
    // The words named here must stay among those RowReader::flag accepts.
    line(tr_text("Ναι/Όχι: Ναι, Όχι, Yes, No, 1, 0, TRUE, FALSE."));
    // Any order of columns works because layout_of finds them by heading, not by position.
    line(tr_text("Οι στήλες με σκούρα επικεφαλίδα είναι υποχρεωτικές· οι στήλες μπορούν να "
                 "είναι σε οποιαδήποτε σειρά."));
    line(tr_text("Ένα συμφωνητικό αναφέρει το ακίνητο με τον κωδικό του και τον ενοικιαστή με το "
                 "ΑΦΜ του (αλλιώς με το ονοματεπώνυμο)."));
    line(tr_text("Μια πληρωμή αναφέρει το συμφωνητικό με τον αριθμό του ή με κωδικό ακινήτου, "
                 "ενοικιαστή και έναρξη συμφωνητικού."));
    // CodeList holds each code with its Greek and English labels, which is what makes all three
    // spellings readable.
    line(tr_text("Οι κωδικοί γράφονται ως κωδικός ή ως ετικέτα σε οποιαδήποτε από τις δύο "
                 "γλώσσες."));
    line(tr_text("Ποσοστά ιδιοκτητών: μία γραμμή για κάθε ιδιοκτήτη ενός ακινήτου, με τον "
                 "κωδικό του ακινήτου, το ΑΦΜ ή το ονοματεπώνυμο του ιδιοκτήτη και το ποσοστό "
                 "του με έως δύο δεκαδικά (π.χ. 33,33)."));
    line(tr_text("Τα ποσοστά ενός ακινήτου πρέπει να αθροίζουν ακριβώς 100,00 %· αλλιώς "
                 "απορρίπτονται όλες οι γραμμές του. Ένα ακίνητο χωρίς γραμμές ανήκει όλο στον "
                 "ιδιοκτήτη των ρυθμίσεων."));
    line(tr_text("Ένας ιδιοκτήτης που δεν υπάρχει ακόμη προστίθεται με το ονοματεπώνυμο και το "
                 "ΑΦΜ της γραμμής· ο ιδιοκτήτης των ρυθμίσεων βρίσκεται με το ΑΦΜ ή το όνομά "
                 "του."));
    line(tr_text("Ακίνητα: ο Κωδικός Ιδιοκτησίας είναι ο ΑΤΑΚ· ο αριθμός παροχής ρεύματος και "
                 "το ΚΑΕΚ ταιριάζουν το ακίνητο με το προσυμπληρωμένο Ε2."));
    line(tr_text("Συμφωνητικά: ο αριθμός και η ημερομηνία της δήλωσης πληροφοριακών στοιχείων "
                 "μίσθωσης, όταν έχει υποβληθεί."));
    // Written out separately from the lists in import_stages.h, so a new code has to be added in
    // both places. "scheduled" is left out of the increase kinds on purpose: the closing line
    // tells the user to enter such contracts by hand.
    const QList<QPair<const char*, QStringList>> groups = {
        {"Τύποι ακινήτου",
         {"apartment", "house", "office", "shop", "warehouse", "parking", "plot", "other"}},
        {"Καταστάσεις ακινήτου",
         {"available", "rented", "renovation", "maintenance", "unavailable"}},
        {"Τρόποι πληρωμής",
         {"bank_deposit", "cash", "card", "standing_order", "bank_transfer", "other"}},
        {"Είδη αναπροσαρμογής", {"none", "percentage", "fixed_amount"}},
    };
    for (const auto& [title, codes] : groups) {
        // Skips a row as a gap before each group. The 14 lines above leave `row` at 14, so that
        // row stays blank, the first title goes to 15 and its eight codes to 16 through 23,
        // counted from 0.
        ++row;
        check(worksheet_write_string(notes, row, 0,
                                     utf8(tr_text(QString::fromUtf8(title))).constData(), heading));
        check(
            worksheet_write_string(notes, row, 1, utf8(tr_text("Ελληνικά")).constData(), heading));
        check(worksheet_write_string(notes, row, 2, utf8(tr_text("Αγγλικά")).constData(), heading));
        ++row;
        for (const QString& code : codes) {
            check(worksheet_write_string(notes, row, 0, utf8(code).constData(), nullptr));
            check(worksheet_write_string(notes, row, 1,
                                         utf8(canonical_label(code, "el")).constData(), nullptr));
            check(worksheet_write_string(notes, row, 2,
                                         utf8(canonical_label(code, "en")).constData(), nullptr));
            ++row;
        }
    }
    line(tr_text("Τα προσυμφωνημένα ποσά ανά έτος δεν εισάγονται από αρχείο· καταχώρησε αυτό το "
                 "συμφωνητικό στη σελίδα Συμφωνητικά."));

    if (error != LXW_NO_ERROR)
        throw ImportError(template_failure(path, QString::fromUtf8(lxw_strerror(error))));
    // Cleared so that a value found after the close does not stem from an earlier call.
    errno = 0;
    lxw_workbook* closing = workbook.book;
    // workbook_close frees the workbook even when it fails, so Book must let go of it first or it
    // would be freed twice.
    workbook.book = nullptr;
    const lxw_error closed = workbook_close(closing);
    // Saved at once, since the calls that build the message may change errno. When it is 0, the
    // system's reason is left out of the message.
    const int system_error = errno;
    if (closed != LXW_NO_ERROR)
        throw ImportError(template_failure(
            path, QString::fromUtf8(lxw_strerror(closed)) +
                      (system_error ? "\n" + QString::fromLocal8Bit(std::strerror(system_error))
                                    : QString())));
    // Comes last, when the library has finished and closed the file, so an incomplete workbook is
    // not committed.
    if (!output.commit())
        throw ImportError(template_failure(path, output.error_string()));
}

} // namespace core::import
