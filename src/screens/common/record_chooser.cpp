/*
 * Keeps one chosen record in step with a text field whose completer searches the labels.
 * set_records fills two lists in the same order: m_records, which holds the identifiers, and the
 * string model, which holds only labels, so a picked label is turned back into a record by
 * scanning m_records. A pick in the list arrives in choose_label and typing in text_edited, and
 * both emit chosen when they find a record; set_current_id makes the same choice from code without
 * emitting.
 */
#include "screens/common/record_chooser.h"

#include "screens/common/page_kit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QToolButton>

namespace ui {

namespace {

// Opens the chooser's list from the field with the arrow keys, when it is not open yet.
class ArrowOpensList : public QObject {
public:
    // The chooser is the filter's parent, so the filter goes away with it.
    ArrowOpensList(RecordChooser* chooser) : QObject(chooser), m_chooser(chooser) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Down || key == Qt::Key_Up) &&
            !m_chooser->completer()->popup()->isVisible()) {
            // The completer keeps the prefix of the last search. An empty field therefore goes
            // through show_all, which resets that prefix, while a field with text completes on it.
            if (m_chooser->text().isEmpty())
                m_chooser->show_all();
            else
                m_chooser->completer()->complete();
            // The key is consumed here, so the field does not act on the same press as well.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    RecordChooser* m_chooser;
};

} // namespace

RecordChooser::RecordChooser(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_edit = new QLineEdit;
    m_edit->setObjectName("record_chooser_edit");
    m_edit->setClearButtonEnabled(true);
    layout->addWidget(m_edit, 1);
    m_button = new QToolButton;
    m_button->setObjectName("record_chooser_button");
    m_button->setArrowType(Qt::DownArrow);
    m_button->setToolTip(tr("Όλες οι επιλογές"));
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_button);
    // Focus given to the chooser as a whole lands in the text field.
    setFocusProxy(m_edit);

    m_model = new QStringListModel(this);
    m_completer = new QCompleter(m_model, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setMaxVisibleItems(12);
    // Rows of one height: the list lays out only what it shows, however many records.
    if (auto* list = qobject_cast<QListView*>(m_completer->popup()))
        list->setUniformItemSizes(true);
    m_edit->setCompleter(m_completer);
    m_edit->installEventFilter(new ArrowOpensList(this));

    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            &RecordChooser::choose_label);
    // textEdited fires for the user's edits, not for setText, so showing a label from code does
    // not drop the choice just made.
    connect(m_edit, &QLineEdit::textEdited, this, &RecordChooser::text_edited);
    connect(m_button, &QToolButton::clicked, this, &RecordChooser::show_all);
}

// An earlier choice is dropped even when the same record is in the new list, and chosen is not
// emitted.
void RecordChooser::set_records(const QVector<ChoosableRecord>& records) {
    m_records = records;
    QStringList labels;
    labels.reserve(records.size());
    for (const ChoosableRecord& record : records)
        labels << record.label;
    m_model->setStringList(labels);
    m_current.reset();
    m_edit->clear();
}

QStringList RecordChooser::labels() const {
    return m_model->stringList();
}

std::optional<qint64> RecordChooser::current_id() const {
    return m_current;
}

// The choice is reset first, so an empty or unknown identifier ends with no choice and a blank
// field.
void RecordChooser::set_current_id(std::optional<qint64> id) {
    m_current.reset();
    if (id)
        for (const ChoosableRecord& record : m_records)
            if (record.id == *id) {
                m_current = id;
                m_edit->setText(record.label);
                return;
            }
    m_edit->clear();
}

QString RecordChooser::text() const {
    return m_edit->text();
}

void RecordChooser::show_all() {
    m_edit->setFocus(Qt::OtherFocusReason);
    m_completer->setCompletionPrefix(QString());
    m_completer->complete();
}

// The label is the only key here: of two records with equal labels, the first in the order of
// set_records is chosen.
void RecordChooser::choose_label(const QString& label) {
    for (const ChoosableRecord& record : m_records)
        if (record.label == label) {
            m_current = record.id;
            if (m_edit->text() != label)
                m_edit->setText(label);
            emit chosen(record.id);
            return;
        }
}

// Typing drops the choice, unless the text is a record's whole label or "#" and its number.
void RecordChooser::text_edited() {
    // Nothing is emitted when the choice is dropped, so a listener learns of it through
    // current_id.
    m_current.reset();
    const QString text = m_edit->text().trimmed();
    if (text.isEmpty())
        return;
    const std::optional<qint64> typed =
        text.startsWith(QLatin1Char('#')) ? id_after_hash(text) : std::nullopt;
    // Writing the number back shows whether it stands alone: "#12" gives "#12" again, while "#012"
    // or "#12 | Α1" differ and must match a whole label instead.
    const bool number_alone = typed && text == QStringLiteral("#%1").arg(*typed);
    // The match is exact, unlike the list's search, which ignores case. It runs at each edit:
    // typing "#12" emits chosen(1) after "#1" if there is a record 1, then chosen(12) if there is
    // a record 12.
    for (const ChoosableRecord& record : m_records)
        if (record.label == text || (number_alone && record.id == *typed)) {
            m_current = record.id;
            emit chosen(record.id);
            return;
        }
}

} // namespace ui
