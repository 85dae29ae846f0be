#pragma once

#include "screens/page.h"
#include "core/documents/report_export.h"
#include "core/oversight/reports.h"

#include "core/tasks/task.h"
#include "screens/common/export_flow.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ui {

class DateEntry;
class Dialogs;
class ModelTable;
struct PageContext;

// The reports page: a filter card, four totals and the table of the report last built, with
// its export to a workbook and a PDF and its print copy. Every figure comes from the core's
// report building; the page only arranges it.
class ReportsPage : public QWidget, public KeptPage {
    Q_OBJECT
public:
    explicit ReportsPage(const PageContext& context, QWidget* parent = nullptr);
    // Reads the file again into the page as it stands (see KeptPage).
    bool refresh_page() override;

    // The report last built (the Greek state every export writes and the table shows).
    const core::ReportState& report() const { return *m_report; }
    // The choices as they stand: kind, date texts and the chosen records.
    core::ReportFilter current_filter() const;

    void load_filter_choices();
    // Builds with the current choices; a failure shows the report error box and leaves the
    // report and the results as they were. True when a report was built.
    bool _safe_build();
    void render_results();
    // Takes the shown report away (table, cards and count): exports then ask for a build.
    void clear_results();
    void export_excel();
    void export_pdf();
    void print_current_report();
    // Opens the file with the desktop's default application; false when that failed.
    bool _open_generated_file(const QString& path);
    QString _default_reports_folder() const;

private:
    void build();
    QWidget* build_filter_card();
    QWidget* build_card(const QString& title, const char* colour, QLabel** value, const char* name);
    bool has_report(const QString& action);
    // The export of the shown report's document (made now, in the interface language); none,
    // after the error box, when it could not be made.
    std::optional<ExportRequest> export_request(const QString& action, bool pdf);

    Dialogs& m_dialogs;
    // Shared with an export that is writing it; a new build replaces it, never changes it.
    std::shared_ptr<const core::ReportState> m_report;
    // The period and filters the shown report was built with, as its exports name them.
    core::ReportScope m_scope;

    QScrollArea* m_scroll = nullptr;
    QComboBox* m_kind = nullptr;
    DateEntry* m_from = nullptr;
    DateEntry* m_to = nullptr;
    QComboBox* m_property = nullptr;
    QComboBox* m_tenant = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_expected = nullptr;
    QLabel* m_received = nullptr;
    QLabel* m_balance = nullptr;
    QLabel* m_duty = nullptr;
    QVBoxLayout* m_table_layout = nullptr;
    ModelTable* m_table = nullptr;
};

} // namespace ui
