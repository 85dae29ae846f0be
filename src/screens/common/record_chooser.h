#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <optional>

class QCompleter;
class QLineEdit;
class QStringListModel;
class QToolButton;

namespace ui {

// A record to choose: its identifier and the label the chooser shows and searches
// ("#12 | Α1 - Σόλωνος 12 | Μαρία Παπαδοπούλου").
struct ChoosableRecord {
    qint64 id = 0;
    QString label;
};

// A chooser of one record among many that searches as one types: a text field whose list
// shows the records whose label holds what was typed (any part, any case), opened by typing,
// by the arrow keys or by the button beside the field (every record). A record is chosen by
// a click or by Enter in the list; typing again drops the choice until a record is chosen
// again (or the text is a record's whole label, or begins with "#" and its identifier). Its
// cost does not grow with the records beyond one list of labels: no widget per record, and
// the list is laid out only for the rows it shows.
class RecordChooser : public QWidget {
    Q_OBJECT
public:
    explicit RecordChooser(QWidget* parent = nullptr);

    // Replaces the records (in the order given); nothing is chosen afterwards.
    void set_records(const QVector<ChoosableRecord>& records);
    int record_count() const { return int(m_records.size()); }
    QStringList labels() const;

    // The chosen record; none while the text names none.
    std::optional<qint64> current_id() const;
    // Chooses the record `id` (its label shown); an unknown identifier chooses nothing.
    void set_current_id(std::optional<qint64> id);

    QString text() const;
    QLineEdit* line_edit() const { return m_edit; }
    QCompleter* completer() const { return m_completer; }
    // Opens the list with every record, as the button beside the field does.
    void show_all();

signals:
    // A record was chosen from the list or by its label.
    void chosen(qint64 id);

private:
    void choose_label(const QString& label);
    void text_edited();

    QLineEdit* m_edit = nullptr;
    QToolButton* m_button = nullptr;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_model = nullptr;
    QVector<ChoosableRecord> m_records;
    std::optional<qint64> m_current;
};

} // namespace ui
