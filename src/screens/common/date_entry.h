#pragma once

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

class CalendarPopup;

// A date field: an ordinary text entry with a 📅 button that opens a modal month calendar.
// Pages treat it as a plain text entry; the text is never checked here.
class DateEntry : public QWidget {
    Q_OBJECT
public:
    explicit DateEntry(QWidget* parent = nullptr);
    ~DateEntry() override;

    QString text() const;
    void setText(const QString& text);
    void clear();
    QLineEdit* line_edit() const { return m_edit; }
    QPushButton* calendar_button() const { return m_button; }

    // Width of the entry in average characters; 0 leaves it to the layout.
    void set_width_chars(int chars);
    // The Qt date format written when a day is chosen ("dd/MM/yyyy" by default).
    void set_date_format(const QString& format);
    QString date_format() const { return m_date_format; }

    // Opens the pop-up calendar, or raises it when it is already open.
    void open_calendar();
    // The open pop-up, if any.
    CalendarPopup* calendar() const { return m_popup; }
    // The date the pop-up starts from: the text read as a date, otherwise today.
    QDate start_date() const;

signals:
    void textChanged(const QString& text);

private:
    friend class CalendarPopup;
    void choose_date(const QDate& date);

    QLineEdit* m_edit = nullptr;
    QPushButton* m_button = nullptr;
    QString m_date_format;
    QPointer<CalendarPopup> m_popup;
};

// The pop-up month calendar of a DateEntry.
class CalendarPopup : public QDialog {
    Q_OBJECT
public:
    CalendarPopup(DateEntry* entry, const QDate& start);

    int shown_year() const { return m_year; }
    int shown_month() const { return m_month; }
    // Steps the shown month by -12, -1, +1 or +12 and redraws.
    void change_month(int offset);
    // The header text, e.g. "Μάρτιος 2026".
    QString header_text() const;
    // How many calendar weeks the shown month spans.
    int week_rows() const { return m_week_rows; }
    // The button of a day of the shown month (nullptr when out of range).
    QPushButton* day_button(int day) const;
    QPushButton* today_button() const { return m_today_button; }
    QPushButton* nav_button(int offset) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void draw();
    void choose(const QDate& date);

    QPointer<DateEntry> m_entry;
    QDate m_start;
    int m_year = 0;
    int m_month = 0;
    int m_week_rows = 0;
    QWidget* m_panel = nullptr;
    QGridLayout* m_grid = nullptr;
    QLabel* m_header = nullptr;
    QVector<QPushButton*> m_days;
    QPushButton* m_today_button = nullptr;
    QPushButton* m_prev_year = nullptr;
    QPushButton* m_prev_month = nullptr;
    QPushButton* m_next_month = nullptr;
    QPushButton* m_next_year = nullptr;
};

} // namespace ui
