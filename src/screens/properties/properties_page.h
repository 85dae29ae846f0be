#pragma once

#include "screens/page.h"
#include "screens/common/record_form.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <optional>
#include <stdexcept>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace core {
class Connection;
}

namespace ui {

class CodeCombo;
class DataTable;
class Dialogs;
struct PageContext;

// A chosen file could not be copied into the data folder (it vanished after it was chosen,
// or the disk refused the copy). `source` is the user's file.
class FileCopyError : public std::runtime_error {
public:
    explicit FileCopyError(const QString& source);
    QString source() const { return m_source; }

private:
    QString m_source;
};

// The folder of photo and certificate copies, created when missing.
QString properties_files_folder();
// The name a copy of `file_name` gets: prefix, "_", the name part with every character
// that is not a letter, digit, "-" or "_" turned into "_" (the prefix when nothing is left),
// "_", `unique`, then the extension in lower case.
QString property_copy_name(const QString& file_name, const QString& prefix, const QString& unique);
// Copies `source` into the folder under a new unique name, keeping its timestamps, and
// returns the copy's path relative to the data folder. Throws FileCopyError.
QString create_property_file_copy(const QString& source, const QString& prefix);
// Deletes a stored copy, but only an existing regular file inside the folder of copies;
// any other path, and any failure, is left alone silently.
void delete_property_file(const QString& stored_path);
// A stored area in shortest decimal form with at least one decimal place: 85 -> "85.0".
QString area_text(const QVariant& value);

class PropertiesPage : public QWidget, public KeptPage {
    Q_OBJECT
public:
    explicit PropertiesPage(const PageContext& context, QWidget* parent = nullptr);
    // Reads the file again into the page as it stands (see KeptPage).
    bool refresh_page() override;

    // A photo of the form: a stored one has an id and a path, a new one only a source file.
    struct PhotoEntry {
        std::optional<qint64> id;
        QString file_path;
        QString source;
    };

    std::optional<qint64> selected_property_id() const { return m_selected_property_id; }
    const QVector<PhotoEntry>& property_photos() const { return m_property_photos; }
    const QVector<qint64>& removed_photo_ids() const { return m_removed_photo_ids; }

    void save_property();
    void load_selected_property();
    void update_property();
    void delete_property();
    void clear_form();
    void choose_energy_certificate();
    void open_energy_certificate();
    void remove_energy_certificate();
    void add_photos();
    void open_selected_photo();
    void remove_selected_photo();
    void open_property_history();
    // The property's owners and shares, tax numbers and periods not let.
    void open_property_tax();
    void load_properties();

private:
    struct FormValues {
        QString code;
        QString property_type;
        QString address;
        QString floor;
        QString area;
        QVariant square_meters;
        QString status;
        QString notes;
        QString registry_code;
    };

    void build();
    QWidget* build_certificate_controls();
    QWidget* build_photo_controls();
    FormValues get_form_values() const;
    bool validate_form(FormValues& values);
    void load_property_photos(qint64 property_id);
    // Deletes the removed photo rows and inserts the new ones; returns the stored paths
    // that became obsolete (deleted from disk only after the commit).
    QStringList save_property_photos(core::Connection& connection, qint64 property_id);
    void refresh_certificate_label();
    void refresh_photo_list();
    void set_edit_mode(bool editing);
    void on_save_clicked();
    void show_database_error(const QString& sentence, const QString& error);
    void show_copy_error(const FileCopyError& error);
    void warn(const QString& title, const QString& text, QWidget* focus = nullptr);
    static QString entry_path(const PhotoEntry& entry);

    Dialogs& m_dialogs;

    QLabel* m_form_caption = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLineEdit* m_code = nullptr;
    CodeCombo* m_type = nullptr;
    QLineEdit* m_registry_code = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_floor = nullptr;
    QLineEdit* m_area = nullptr;
    CodeCombo* m_status = nullptr;
    QLabel* m_certificate_label = nullptr;
    QListWidget* m_photo_list = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    FormButtons m_buttons;
    DataTable* m_table = nullptr;

    std::optional<qint64> m_selected_property_id;
    QString m_stored_certificate;
    QString m_new_certificate;
    bool m_certificate_removed = false;
    QVector<PhotoEntry> m_property_photos;
    QVector<qint64> m_removed_photo_ids;
};

} // namespace ui
