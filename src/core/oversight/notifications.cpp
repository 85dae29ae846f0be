/*
 * Finds the contracts that are about to end, words them as one notice a day and raises it on the
 * Windows desktop. run_daily_expiry_check() drives the search: it reads the settings, asks
 * get_expiring_contracts() for the rows and hands back the texts without showing them. Showing is
 * a separate step for the caller, through windows_toast(), which runs the script built by
 * toast_command(). The only state kept between runs is the stored date of the last notice.
 */
#include "core/oversight/notifications.h"

#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "database/db.h"
#include "database/settings.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace core {
namespace {

// The day-first reading is tried before the ISO pattern, which also takes one-digit months and
// days such as 2026-3-5.
std::optional<QDate> read_end_date(const QString& text) {
    if (auto date = parse_date(text))
        return date;
    static const QRegularExpression iso(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)");
    const auto match = iso.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern only checks the digits, so 2026-02-31 gets this far and is turned away by
    // isValid().
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Base64 uses only letters, digits, +, / and =, so the single-quoted literal cannot be closed
// early: A'B travels as QSdC and PowerShell decodes it back.
QString base64_expression(const QString& text) {
    return QStringLiteral("[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('%1'))")
        .arg(QString::fromLatin1(text.toUtf8().toBase64()));
}

} // namespace

// End dates are stored as text in two shapes, so the window is tested here on parsed dates and not
// in the SQL. The inner joins leave out a contract whose property or tenant row is missing.
QVector<ExpiringContract> get_expiring_contracts(int days) {
    const QDate first = today();
    // Zero or a negative count still looks at today and tomorrow. Both ends count, so 30 days from
    // 1 March reaches 31 March.
    const QDate last = first.addDays(std::max(1, days));
    Connection connection = get_connection();
    Statement statement(connection,
                        "SELECT c.id, c.end_date, p.code, p.address, t.full_name, t.company_name "
                        "FROM contracts c "
                        "JOIN properties p ON p.id = c.property_id "
                        "JOIN tenants t ON t.id = c.tenant_id");
    QVector<std::pair<QDate, ExpiringContract>> found;
    while (statement.step()) {
        const QString end_text = statement.text(1);
        const auto end = read_end_date(end_text);
        if (!end || *end < first || *end > last)
            continue;
        ExpiringContract entry;
        entry.id = statement.integer(0);
        entry.end_date = end_text;
        entry.property = statement.text(2) + " · " + statement.text(3);
        entry.tenant = statement.text(4).isEmpty() ? statement.text(5) : statement.text(4);
        entry.days_left = int(first.daysTo(*end));
        // The parsed date travels beside the entry because the stored text would not sort by time:
        // 02/12/2026 comes before 15/03/2026 as text.
        found.push_back({*end, entry});
    }
    // A stable sort keeps contracts that end on the same day in the order the query gave them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QVector<ExpiringContract> result;
    for (const auto& item : found)
        result.push_back(item.second);
    return result;
}

int expiry_look_ahead(const QString& setting) {
    const auto days = parse_whole_number(setting);
    if (!days)
        return 30;
    // A readable number out of range moves to the nearest limit and not to 30: 0 gives 1 and 900
    // gives 365.
    return std::clamp(*days, 1, 365);
}

// The tests run from cheapest to dearest: the switch, then the stored day, then the contracts
// query. A missing switch counts as on.
std::optional<ExpiryNotice> run_daily_expiry_check() {
    const auto settings = get_all_settings();
    if (settings.value("expiry_notifications_enabled", "1") != "1")
        return std::nullopt;
    const QString today_key = today().toString("yyyy-MM-dd");
    if (settings.value("last_expiry_notification_date") == today_key)
        return std::nullopt;
    const int days = expiry_look_ahead(settings.value("expiry_notification_days", "30"));
    const QVector<ExpiringContract> contracts = get_expiring_contracts(days);
    // A quiet check leaves the day open: a lease entered later that day that expires within
    // the window is still announced.
    if (contracts.isEmpty())
        return std::nullopt;
    // The day is stored before the caller shows anything, so later calls today return nothing
    // whether or not the notice reached the screen.
    set_setting("last_expiry_notification_date", today_key);

    const bool english = get_language() == "en";
    ExpiryNotice notice;
    notice.title = english ? "Contract expirations" : "Λήξεις συμφωνητικών";
    QStringList lines;
    for (int i = 0; i < contracts.size() && i < 12; ++i) {
        const ExpiringContract& c = contracts[i];
        // The second branch can be dereferenced because get_expiring_contracts() only returns
        // texts that read_end_date() could read.
        const QString end = parse_date(c.end_date) ? date_text(*parse_date(c.end_date))
                                                   : date_text(*read_end_date(c.end_date));
        const bool one_day = c.days_left == 1;
        lines << QStringLiteral("• %1 — %2 — %3 (%4 %5)")
                     .arg(c.property, c.tenant, end)
                     .arg(c.days_left)
                     .arg(english ? (one_day ? "day" : "days") : (one_day ? "ημέρα" : "ημέρες"));
    }
    // With 15 contracts the body has 12 lines and then +3.
    if (contracts.size() > 12)
        lines << QStringLiteral("+%1").arg(contracts.size() - 12);
    notice.body = lines.join('\n');
    const bool one = contracts.size() == 1;
    const QString toast = english ? (one ? QStringLiteral("%1 contract expires within %2")
                                         : QStringLiteral("%1 contracts expire within %2"))
                                  : (one ? QStringLiteral("%1 συμφωνητικό λήγει μέσα σε %2")
                                         : QStringLiteral("%1 συμφωνητικά λήγουν μέσα σε %2"));
    const QString window = english ? (days == 1 ? QStringLiteral("%1 day.")
                                                : QStringLiteral("%1 days."))
                                   : (days == 1 ? QStringLiteral("%1 ημέρα.")
                                                : QStringLiteral("%1 ημέρες."));
    // The count covers the contracts left out of the body too: 15 contracts and a window of 30
    // give "15 contracts expire within 30 days."
    notice.toast_body = toast.arg(contracts.size()).arg(window.arg(days));
    return notice;
}

// The template has two text nodes, item 0 for the title and item 1 for the body. The statements
// are joined into one line because they travel as a single -Command argument.
QString toast_command(const QString& title, const QString& body) {
    const QStringList statements = {
        "[Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, "
        "ContentType = WindowsRuntime] > $null",
        "$template = [Windows.UI.Notifications.ToastNotificationManager]::"
        "GetTemplateContent([Windows.UI.Notifications.ToastTemplateType]::ToastText02)",
        "$texts = $template.GetElementsByTagName('text')",
        "$texts.Item(0).AppendChild($template.CreateTextNode(" + base64_expression(title) +
            ")) > $null",
        "$texts.Item(1).AppendChild($template.CreateTextNode(" + base64_expression(body) +
            ")) > $null",
        "$toast = [Windows.UI.Notifications.ToastNotification]::new($template)",
        "[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier('CasovelOne')"
        ".Show($toast)",
    };
    return statements.join("; ");
}

bool windows_toast(const QString& title, const QString& body) {
#ifdef Q_OS_WIN
    QProcess process;
    process.setProgram("powershell");
    process.setArguments({"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                          toast_command(title, body)});
    // No console window for the notification host.
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= 0x08000000; });
    // True means that PowerShell started, not that the notification appeared. The detached process
    // outlives the local QProcess object.
    return process.startDetached();
#else
    Q_UNUSED(title);
    Q_UNUSED(body);
    return false;
#endif
}

} // namespace core
