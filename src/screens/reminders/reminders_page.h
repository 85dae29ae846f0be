#pragma once

#include "core/oversight/lease_declarations.h"
#include "core/oversight/reminders_data.h"
#include "screens/common/data_table.h"
#include "screens/page.h"

#include <QColor>
#include <QString>
#include <QVector>
#include <QWidget>

class QFrame;

namespace ui {

class ModelTable;

// The page of what needs attention today: open rent months, deposit shortfalls, expiries
// within 60 days and increases within 90 days.
class RemindersPage : public QWidget, public KeptPage {
    Q_OBJECT
public:
    explicit RemindersPage(const PageContext& context, QWidget* parent = nullptr);
    // Reads the file again into the page as it stands (see KeptPage).
    bool refresh_page() override;

    // Computes afresh; on success rebuilds the whole page (back at its top), on a database
    // failure shows the error box and leaves the page as it was. True on success.
    bool refresh();
    const core::reminders::RemindersData& data() const { return m_data; }
    // Lease declarations due to the tax authority after a start, an increase or an end.
    const QVector<core::DeclarationDue>& declarations() const { return m_declarations; }
    // The rent-increase notice of the increase chosen in its table (the only one when there
    // is one) into the Reports folder, opened; its path, empty when none was written.
    QString export_increase_notice();
    // Sends that notice (made first when needed) to the tenant by e-mail.
    void send_increase_notice();

private:
    void build();
    QWidget* build_header();
    QWidget* build_stats();
    const core::reminders::IncreaseItem* chosen_increase();

    PageContext m_context;
    core::reminders::RemindersData m_data;
    QVector<core::DeclarationDue> m_declarations;
    QWidget* m_content = nullptr;
    ModelTable* m_increase_table = nullptr;
    QString m_last_notice;
    QString m_last_notice_title;
    qint64 m_last_notice_contract = 0;
};

// One statistics card: title, value and subtitle beside an accent strip.
QFrame* create_stat_card(const QString& name, const QString& title, const QString& value,
                         const QString& subtitle, const QColor& accent);
// A titled white card holding a table `rows_high` rows high; the table is `*table`. The
// columns after the first `fixed_columns` share the table's width.
QFrame* create_table(const QString& name, const QString& title, const QVector<TableColumn>& columns,
                     int rows_high, int fixed_columns, ModelTable** table);

} // namespace ui
