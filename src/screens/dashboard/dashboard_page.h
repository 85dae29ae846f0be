#pragma once

#include "core/oversight/dashboard_data.h"
#include "screens/page.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QPainter;
class QVBoxLayout;

namespace ui {

class ModelTable;

// A chart amount: rounded to whole units with ties to even, "," between thousands.
QString chart_amount_text(double value);

// The bar chart of the last six months' receipts on a canvas of `size` (drawn at least
// 500 x 220). With no values at all only the no-data text is drawn.
void draw_bar_chart(QPainter& painter, const QSize& size, const QStringList& labels,
                    const std::vector<double>& values);
// The ring of rented properties out of all, on a canvas of `size` (at least 320 x 210).
void draw_occupancy_chart(QPainter& painter, const QSize& size, int rented, int total);

// A white canvas that draws one chart from fixed figures, again at every resize.
class ChartCanvas : public QWidget {
    Q_OBJECT
public:
    using Draw = std::function<void(QPainter&, const QSize&)>;
    ChartCanvas(const QString& name, Draw draw, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Draw m_draw;
};

// The start page: figure cards, charts, balances, expiries, top properties, quick actions.
class DashboardPage : public QWidget, public KeptPage {
    Q_OBJECT
public:
    DashboardPage(QWidget* content_area, const PageContext& context, QWidget* parent = nullptr);

    const core::DashboardData& data() const { return m_data; }

    // Rebuilds the whole dashboard from the database, as the refresh button does.
    void refresh();
    // The figures read again: the same figures leave the page as it is, other figures build
    // it again (see KeptPage).
    bool refresh_page() override;
    void open_payments();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* build_header();
    QWidget* build_cards();
    QWidget* build_charts();
    QWidget* build_lists();
    QWidget* build_expirations();
    QWidget* build_top_properties();
    QWidget* build_quick_actions();
    void run_guarded(const std::function<void()>& action);

    QWidget* m_area;
    PageContext m_context;
    core::DashboardData m_data;
    bool m_painted = false;
};

// A white card with a header (title and, when given, subtitle); returns the card, whose
// layout takes the body.
QFrame* create_section_card(const QString& name, const QString& title,
                            const QString& subtitle = QString());
QFrame* create_dashboard_card(const QString& name, const QString& title, const QString& value,
                              const QString& description, const QColor& accent);
QFrame* create_quick_action(const QString& name, const QString& title, const QString& description,
                            const QString& button_text, const std::function<void()>& command);

} // namespace ui
