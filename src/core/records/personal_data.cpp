/*
 * Decides whether a tenant may be anonymised, blanks their personal data, and exports it as a zip.
 * Anonymising runs the check again itself, empties the tenant's items from the bin, rewrites the
 * rows in one transaction and deletes the documents after the commit. The tenant and contract rows
 * stay, stripped, so payments keep what they refer to. The export takes its rows and file paths
 * from the bin's own collection, builds the archive under a ".part" name and renames it once
 * complete.
 */
#include "core/records/personal_data.h"

#include "core/records/bin.h"
#include "base/clock.h"
#include "core/files/files.h"
#include "base/formats.h"
#include "core/locale/currency.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/oversight/statement.h"
#include "core/files/zip_entries.h"
#include "database/db.h"
#include "database/settings.h"
#include "database/sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <zip.h>

namespace core {
namespace {

[[noreturn]] void fail(const QString& text) {
    throw PersonalDataError(text.toStdString());
}

// `end` is empty when the stored date cannot be parsed, which check_anonymisation treats as a
// refusal and not as an ended lease.
struct Lease {
    qint64 id = 0;
    std::optional<QDate> end;
};

std::vector<Lease> leases_of(Connection& connection, qint64 tenant_id) {
    std::vector<Lease> leases;
    Statement rows(connection, "SELECT id, end_date FROM contracts WHERE tenant_id = ? "
                               "ORDER BY id");
    rows.bind(1, tenant_id);
    while (rows.step())
        leases.push_back({rows.integer(0), parse_date_lenient(rows.text(1))});
    return leases;
}

// Discards the archive when an exception leaves the export early. After a successful zip_close the
// pointer must be set to null, because libzip has then freed the archive.
struct ZipWriter {
    zip_t* zip = nullptr;
    ~ZipWriter() {
        if (zip)
            zip_discard(zip);
    }
};

} // namespace

int anonymise_after_years() {
    bool ok = false;
    // Text, zero and negative values fall back to 5, so a bad setting cannot shorten the wait to
    // nothing.
    const int years = get_setting("anonymise_after_years", "5").toInt(&ok);
    return ok && years > 0 ? years : 5;
}

// `allowed` stays false until every test has passed, and the first failing test returns with its
// reason. On such a return `last_end` covers just the leases examined so far.
AnonymisationCheck check_anonymisation(qint64 tenant_id, int years) {
    AnonymisationCheck check;
    Connection connection = get_connection();
    if (connection.scalar("SELECT COUNT(*) FROM tenants WHERE id = ?", {tenant_id}).toInt() == 0) {
        check.reason = tr_text("Ο ενοικιαστής δεν βρέθηκε στη βάση.");
        return check;
    }
    const std::vector<Lease> leases = leases_of(connection, tenant_id);
    if (leases.empty()) {
        check.reason = tr_text("Ο ενοικιαστής δεν έχει συμφωνητικό· αν καταχωρήθηκε κατά λάθος, "
                               "διάγραψέ τον.");
        return check;
    }
    const QDate today_date = today();
    for (const Lease& lease : leases) {
        if (!lease.end) {
            check.reason = tr_text("Το συμφωνητικό #%1 δεν έχει ημερομηνία λήξης που "
                                   "διαβάζεται.")
                               .arg(lease.id);
            return check;
        }
        if (!check.last_end || *lease.end > *check.last_end)
            check.last_end = lease.end;
        // A lease that ends today still counts as in force.
        if (*lease.end >= today_date) {
            check.reason = tr_text("Το συμφωνητικό #%1 ισχύει ακόμη (λήγει %2).")
                               .arg(lease.id)
                               .arg(date_text(*lease.end));
            return check;
        }
    }
    for (const Lease& lease : leases) {
        const ContractStatement statement = build_statement(connection, lease.id);
        // Where the statement has a settlement, its remaining debt decides; otherwise the balance
        // does, with a credit counted as 0.
        const qint64 owed = statement.settlement ? statement.settlement->still_owed_cents
                                                 : std::max<qint64>(statement.balance_cents, 0);
        if (owed > 0) {
            check.reason = tr_text("Το συμφωνητικό #%1 οφείλει ακόμη %2.")
                               .arg(lease.id)
                               .arg(format_money_symbol(double(owed) / 100.0));
            return check;
        }
    }
    // An end on 15 March 2020 with 5 years gives 15 March 2025: still refused on that day and
    // allowed from the 16th, the date the message shows. `last_end` is set here, since there is at
    // least one lease and each has passed the date test.
    if (check.last_end->addYears(years) >= today_date) {
        check.reason = tr_text("Το τελευταίο συμφωνητικό έληξε στις %1· η ανωνυμοποίηση "
                               "γίνεται μετά από %2 έτη (%3).")
                           .arg(date_text(*check.last_end))
                           .arg(years)
                           .arg(date_text(check.last_end->addYears(years).addDays(1)));
        return check;
    }
    check.allowed = true;
    return check;
}

void anonymise_tenant(qint64 tenant_id) {
    const AnonymisationCheck check = check_anonymisation(tenant_id, anonymise_after_years());
    if (!check.allowed)
        fail(check.reason);
    // Done outside the transaction below, so a later failure there does not bring these items
    // back.
    empty_bin_items_of_tenant(tenant_id);
    QStringList documents;
    {
        Connection connection = get_connection();
        // SQLite then overwrites deleted content with zeros instead of leaving it in the file. The
        // setting belongs to the connection, so it has to come before the writes made on this one.
        connection.exec("PRAGMA secure_delete = ON");
        Transaction transaction(connection);
        QStringList assignments;
        QVariantList values;
        {
            // The columns come from the table itself, so one added to the schema is blanked
            // without a change here. `assignments` and `values` must grow together, since the
            // binding below relies on their order.
            Statement columns(connection, "SELECT name, type, \"notnull\" FROM "
                                          "pragma_table_info('tenants')");
            while (columns.step()) {
                const QString name = columns.text(0);
                if (name == QStringLiteral("id") || name == QStringLiteral("created_at"))
                    continue;
                // The column names are the table's own, quoted; every value is bound.
                assignments << QStringLiteral("\"%1\" = ?").arg(name);
                if (name == QStringLiteral("full_name"))
                    values << QStringLiteral("Ανώνυμος μισθωτής #%1").arg(tenant_id);
                else if (columns.integer(2) != 0)
                    // A column that must hold a value gets the empty one of its type (a
                    // consent or flag becomes 0: no).
                    values << (columns.text(1).contains(QStringLiteral("INT"), Qt::CaseInsensitive)
                                   ? QVariant(qint64(0))
                                   : QVariant(QStringLiteral("")));
                else
                    values << QVariant();
            }
        }
        Statement update(connection, QStringLiteral("UPDATE tenants SET %1 WHERE id = ?")
                                         .arg(assignments.join(QStringLiteral(", "))));
        // With three columns the values take parameters 1 to 3 and the id in the WHERE clause
        // takes 4.
        int index = 1;
        for (const QVariant& value : values)
            update.bind(index++, value);
        update.bind(index, tenant_id);
        update.run();
        {
            // The paths have to be collected before the statements below delete the rows and clear
            // the column they are read from.
            Statement files(connection,
                            "SELECT f.file_path FROM contract_files f JOIN contracts c "
                            "ON c.id = f.contract_id WHERE c.tenant_id = ? "
                            "UNION ALL SELECT attachment_path FROM contracts "
                            "WHERE tenant_id = ? AND COALESCE(attachment_path, '') != ''");
            files.bind(1, tenant_id).bind(2, tenant_id);
            while (files.step())
                documents << files.text(0);
        }
        connection.run("DELETE FROM contract_files WHERE contract_id IN "
                       "(SELECT id FROM contracts WHERE tenant_id = ?)",
                       {tenant_id});
        connection.run("UPDATE contracts SET notes = NULL, attachment_path = NULL "
                       "WHERE tenant_id = ?",
                       {tenant_id});
        connection.run("UPDATE payments SET notes = NULL WHERE contract_id IN "
                       "(SELECT id FROM contracts WHERE tenant_id = ?)",
                       {tenant_id});
        // The send log names the tenant's address and documents: it goes too.
        if (connection.table_exists(QStringLiteral("mail_log")))
            connection.run("DELETE FROM mail_log WHERE tenant_id = ?", {tenant_id});
        // The bank's lines and the payers learned from them hold the tenant's name and IBAN.
        if (connection.table_exists(QStringLiteral("bank_payers")))
            connection.run("DELETE FROM bank_payers WHERE tenant_id = ?", {tenant_id});
        if (connection.table_exists(QStringLiteral("bank_imported_lines")))
            connection.run("UPDATE bank_imported_lines SET payer_name = NULL, payer_iban = NULL, "
                           "description = NULL WHERE contract_id IN "
                           "(SELECT id FROM contracts WHERE tenant_id = ?)",
                           {tenant_id});
        // Documents are deleted only after this point: a file deletion cannot be rolled back, and
        // a failed transaction must not leave rows that name missing files.
        transaction.commit();
    }
    // The records are gone; a document another record still names stays.
    Connection connection = get_connection();
    for (const QString& stored : documents) {
        // This tenant's references went with the commit, so a count above zero comes from some
        // other record.
        const bool named =
            connection
                .scalar("SELECT (SELECT COUNT(*) FROM contract_files WHERE file_path = ?) + "
                        "(SELECT COUNT(*) FROM contracts WHERE attachment_path = ?)",
                        {stored, stored})
                .toInt() > 0;
        if (!named)
            delete_file_inside(stored, data_dir());
    }
}

QString tenant_export_file_name(qint64 tenant_id) {
    return QStringLiteral("CasovelOne_tenant_%1_%2.zip")
        .arg(tenant_id)
        .arg(now().toString("yyyyMMdd_HHmmss"));
}

QString export_tenant_data(qint64 tenant_id, const QString& target) {
    const QJsonArray rows = record_rows_json(BinKind::Tenant, tenant_id);
    if (rows.isEmpty())
        fail(tr_text("Ο ενοικιαστής δεν βρέθηκε στη βάση."));
    const QStringList files = record_files(BinKind::Tenant, tenant_id);
    const QFileInfo chosen(target);
    const QString path = unique_file_path(chosen.absolutePath(), chosen.fileName());
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);

    QJsonObject tables;
    for (const QJsonValue& row : rows) {
        const QJsonObject object = row.toObject();
        // Qt's JSON arrays are values, so the list is taken out, extended and put back. Rows of
        // contracts, payments, contracts give two entries under contracts and one under payments.
        QJsonArray list = tables.value(object.value("table").toString()).toArray();
        list.append(object.value("values"));
        tables.insert(object.value("table").toString(), list);
    }
    QJsonArray documents;
    for (const QString& file : files)
        documents.append(QStringLiteral("documents/") + file);
    const QJsonObject whole{{"program", "CasovelOne"},
                            {"tenant_id", QJsonValue(double(tenant_id))},
                            {"exported_at", now().toString(Qt::ISODate)},
                            {"tables", tables},
                            {"documents", documents}};
    const QByteArray data = QJsonDocument(whole).toJson(QJsonDocument::Indented);

    // Ends in fail(), so callers need no return after it; the open archive is discarded by
    // ZipWriter as the exception passes.
    const auto failure = [&](const QString& reason) {
        QFile::remove(part);
        fail(tr_text("Δεν ήταν δυνατή η αποθήκευση:") + "\n" + QDir::toNativeSeparators(path) +
             (reason.isEmpty() ? QString() : "\n" + reason));
    };
    int error = 0;
    ZipWriter archive{zip_open(zip_path(part).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error)};
    if (!archive.zip)
        failure(zip_error_text(error));
    // The last argument 0 leaves the buffer with the caller, and libzip reads it only at
    // zip_close, so `data` must live until then.
    zip_source_t* json =
        zip_source_buffer(archive.zip, data.constData(), zip_uint64_t(data.size()), 0);
    if (!json || zip_file_add(archive.zip, "data.json", json, ZIP_FL_ENC_UTF_8) < 0) {
        // zip_file_add takes over the source only when it succeeds; after a failure it still has
        // to be freed here.
        if (json)
            zip_source_free(json);
        failure(QString::fromUtf8(zip_strerror(archive.zip)));
    }
    for (const QString& file : files) {
        const QString source_path = QDir(data_dir()).filePath(file);
        zip_source_t* source =
            zip_source_file(archive.zip, zip_path(source_path).constData(), 0, -1);
        const QByteArray name = (QStringLiteral("documents/") + file).toUtf8();
        if (!source || zip_file_add(archive.zip, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source)
                zip_source_free(source);
            failure(QDir::toNativeSeparators(source_path) + "\n" +
                    QString::fromUtf8(zip_strerror(archive.zip)));
        }
    }
    // The archive is written out here, so a full disk or an unreadable document may first show up
    // now. A failed close leaves the archive open, which keeps zip_strerror usable and the discard
    // to ZipWriter.
    if (zip_close(archive.zip) < 0)
        failure(QString::fromUtf8(zip_strerror(archive.zip)));
    archive.zip = nullptr;
    // Rights are narrowed to the owner before the rename, so that the final name does not appear
    // with wider ones.
    QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QFile::rename does not overwrite, so the export fails if another file has taken the name
    // since it was chosen.
    if (!QFile::rename(part, path))
        failure(QString());
    return path;
}

} // namespace core
