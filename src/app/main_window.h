#pragma once

#include "core/files/backup_keeping.h"
#include "core/oversight/kept_figures.h"
#include "screens/page.h"

#include <QDate>
#include <QMainWindow>
#include <QMap>
#include <QPixmap>
#include <QVector>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace ui {

class Dialogs;

// The main window: the dark sidebar of pages on the left and the content area on the right.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    struct MenuRow {
        QString key;
        QString label;
        QFrame* panel = nullptr;
        QLabel* icon = nullptr;
        QLabel* text = nullptr;
        std::function<void()> command;
        bool is_menu = true;
    };

    explicit MainWindow(Dialogs& dialogs, QWidget* parent = nullptr);

    QWidget* content_area() const { return m_content_area; }
    // The page shown in the content area now; none before the first or when it failed.
    QWidget* current_page() const;
    // How many times a page was built (not shown again or refreshed) in this window.
    int pages_built() const { return m_pages_built; }
    PageContext page_context();

    void set_active_menu(const QString& page_name);
    void open_page(const QString& page_name, const std::function<void()>& command);
    // Opens a page by its key ("dashboard", "properties", ...), marking its row active.
    void open_page_by_key(const QString& key);
    void clear_main_area();
    void apply_runtime_settings();
    void on_close();
    void open_casovelone_folder();

    // The label of the active row; empty when none is active.
    QString active_menu() const { return m_active_menu; }
    // Page rows in registry order, then the settings row.
    const QVector<MenuRow>& menu_rows() const { return m_rows; }
    const MenuRow& folder_row() const { return m_folder_row; }
    QPushButton* exit_button() const { return m_exit_button; }
    QWidget* logo_area() const { return m_logo_area; }
    // The sidebar folded to its icons: by itself below SIDEBAR_FOLDS_BELOW px of window width,
    // or as the landlord chose with its toggle.
    bool sidebar_folded() const { return m_folded; }
    QPushButton* sidebar_toggle() const { return m_fold_button; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_sidebar();
    void create_menu_row(QVBoxLayout* parent, const QString& key, const QString& label,
                         const QString& icon);
    MenuRow create_action_row(QVBoxLayout* parent, const QString& label, const QString& icon,
                              const std::function<void()>& command,
                              const QString& text_color = "#d1d5db", int font_size = 10);
    void style_row(const MenuRow& row, bool active, bool hover);
    MenuRow* row_of(QObject* widget);
    void show_page(const QString& key);
    // Drops every page built so far, the one shown too: the next showing builds afresh.
    void forget_pages();
    void warn_of_missing_copy(const core::BackupCopies& copies);
    void read_settings();
    // Gives the logo what height the rows leave over.
    void fit_sidebar();
    // Rows with less room above and below their texts, for a screen too short for them all.
    void set_compact_rows(bool compact);
    // Scrolls the menu, when it scrolls at all, to the active row.
    void show_active_row();
    // Folds the sidebar to its icons or opens it again; the rows keep their names as tooltips.
    void set_folded(bool folded);
    // The fold the window's width asks for, unless the landlord chose one at this width.
    void fit_fold();

    Dialogs& m_dialogs;
    QWidget* m_content_area = nullptr;
    // Each page the window has built, kept in its own holder, with what it last read: the
    // state of the file, the day and the settings. The shown one is the current holder.
    struct KeptHolder {
        QWidget* holder = nullptr;
        std::optional<core::DataState> state;
        QDate day;
        // The settings it was built with (the currency symbol, the owner's details...): a
        // page shows some of them as it was built.
        std::optional<QMap<QString, QString>> settings;
        bool build_again = true;
    };
    QStackedWidget* m_pages = nullptr;
    QMap<QString, KeptHolder> m_kept;
    int m_pages_built = 0;
    QWidget* m_logo_area = nullptr;
    QLabel* m_logo = nullptr;
    QPixmap m_logo_pixmap;
    QWidget* m_sidebar = nullptr;
    QScrollArea* m_menu_scroll = nullptr;
    // The sidebar's parts below the logo other than the menu, whose heights are fixed.
    QVector<QWidget*> m_sidebar_fixed;
    QPushButton* m_exit_button = nullptr;
    QVector<MenuRow> m_rows;
    MenuRow m_folder_row;
    bool m_compact_rows = false;
    QPushButton* m_fold_button = nullptr;
    bool m_folded = false;
    // The landlord's own choice with the toggle, kept until the window crosses the width.
    bool m_fold_chosen = false;
    bool m_narrow = false;
    QString m_active_menu;
    QMap<QString, QString> m_settings;
    QString m_language = "el";
    bool m_closed = false;
};

// The whole factor by which the sidebar logo is shrunk: images narrower than 410 pixels
// are shown at full size.
int logo_shrink_factor(int image_width);

// Below this window width the sidebar folds to its icons and leaves the page the room.
inline constexpr int SIDEBAR_FOLDS_BELOW = 1400;
inline constexpr int SIDEBAR_WIDTH = 285;
inline constexpr int FOLDED_SIDEBAR_WIDTH = 68;

// Product web page opened from the sidebar logo.
inline constexpr const char* PRODUCT_WEB_PAGE = "https://www.casovelone.com";

} // namespace ui
