/*
 * Puts an owner-authentication gate and a disable prompt between the page's picker and the report
 * service, and runs the export behind the same gate. A choice is first assigned as shown while the
 * old committed value is kept; it is then committed, held for the prompt when it is 0, or rolled
 * back when authentication fails. The duration itself lives in the service, whose signals are
 * passed on here, so labels, index and export state are computed on each read. Callbacks and
 * coroutines may outlive this object, so they hold a QPointer and test it before touching members
 * after a wait.
 */
#include "OrvaneIntelligenceReportViewModel.h"

#include "Authentication/DeviceOwnerAuthenticationWindow.h"

#include "Platform/IntelligenceReportStore.h"

#include <qcoro/qcorofuture.h>

#include <cmath>

const QString OrvaneIntelligenceReportViewModel::kExportFilename = QStringLiteral("Orvane_Intelligence_Report.json");

namespace {

//% "%1 day"
const char* const kDay = QT_TRID_NOOP("DURATION_DAY");
//% "%1 days"
const char* const kDays = QT_TRID_NOOP("DURATION_DAYS");
//% "%1 hour"
const char* const kHour = QT_TRID_NOOP("DURATION_HOUR");
//% "%1 hours"
const char* const kHours = QT_TRID_NOOP("DURATION_HOURS");
//% "%1 minute"
const char* const kMinute = QT_TRID_NOOP("DURATION_MINUTE");
//% "%1 minutes"
const char* const kMinutes = QT_TRID_NOOP("DURATION_MINUTES");

// "1 day", "2 hours": the full unit name in the count's form.
QString unitText(qint64 count, const char* singularId, const char* pluralId)
{
    // Only a count of exactly 1 takes the singular id; callers skip zero counts, so "0 hours" is
    // not produced.
    return qtTrId(count == 1 ? singularId : pluralId).arg(count);
}

} // namespace

OrvaneIntelligenceReportViewModel::OrvaneIntelligenceReportViewModel(FileExporterPresenter* presenter, QObject* parent)
    : QObject(parent), m_authentication(new DeviceOwnerAuthenticationWindow(this))
{
    //% "Authenticate to change or export your Intelligence Report."
    m_authentication->setReason(qtTrId("ORVANE_INTELLIGENCE_REPORT_AUTH_PROMPT"));
    connect(m_authentication, &DeviceOwnerAuthenticationWindow::stateChanged, this,
            &OrvaneIntelligenceReportViewModel::authenticatedChanged);

    // The button's action captures this guard instead of a raw this, so an action run after the
    // page has gone yields an empty result.
    QPointer<OrvaneIntelligenceReportViewModel> self(this);
    m_exportButton = new JSONDataExportButton(
        qtTrId("ORVANE_INTELLIGENCE_REPORT_EXPORT_BUTTON"), kExportFilename,
        [self]() -> QCoro::Task<JSONDataExportButton::ActionResult> {
            if (!self)
                co_return JSONDataExportButton::ActionResult{};
            QCoro::Task<JSONDataExportButton::ActionResult> exporting = self->exportReport();
            co_return co_await std::move(exporting);
        },
        {}, presenter, this);
}

OrvaneIntelligenceReportViewModel::~OrvaneIntelligenceReportViewModel() = default;

void OrvaneIntelligenceReportViewModel::setModel(OrvaneIntelligenceReportService* model)
{
    if (model == m_model)
        return;
    // Without this the previous service would keep triggering this page's signals after the
    // switch.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        // The export depends on the committed duration being non-zero, so a duration change can
        // also flip exportEnabled.
        connect(m_model, &OrvaneIntelligenceReportService::durationChanged, this, [this] {
            emit durationChanged();
            emit exportEnabledChanged();
        });
        connect(m_model, &OrvaneIntelligenceReportService::isAllowedChanged, this, [this] {
            emit isAllowedChanged();
            emit exportEnabledChanged();
        });
    }
    // Every property read through the model may differ now, including when the new model is null,
    // so all are announced without comparing.
    emit modelChanged();
    emit durationChanged();
    emit isAllowedChanged();
    emit exportEnabledChanged();
}

bool OrvaneIntelligenceReportViewModel::authenticated() const
{
    return m_authentication->authenticated();
}

void OrvaneIntelligenceReportViewModel::setPrompt(bool prompt)
{
    if (prompt == m_prompt)
        return;
    m_prompt = prompt;
    emit promptChanged();
}

QString OrvaneIntelligenceReportViewModel::durationLabel(double seconds)
{
    if (seconds == 0)
        return qtTrId("OFF");
    // Rounds to whole minutes: 900 s gives 15, 29 s gives 0 and is printed as the plain number
    // below. The upper bound keeps the cast to qint64 in range, and the isfinite test catches NaN,
    // which would pass the comparisons.
    const double minutesTotal = std::round(seconds / 60);
    if (!std::isfinite(seconds) || seconds < 0 || minutesTotal < 1 || minutesTotal > 1e12)
        return QString::number(seconds, 'g', 17);
    qint64 minutes = qint64(minutesTotal);
    // Splits the minutes from the largest unit down: 93780 s is 1563 minutes, so 1 day leaves 123,
    // 2 hours leave 3, and the text is "1 day, 2 hours, 3 minutes". At least one part is non-zero
    // because the total is at least 1.
    const qint64 days = minutes / (24 * 60);
    minutes -= days * 24 * 60;
    const qint64 hours = minutes / 60;
    minutes -= hours * 60;
    QStringList parts;
    if (days)
        parts << unitText(days, kDay, kDays);
    if (hours)
        parts << unitText(hours, kHour, kHours);
    if (minutes)
        parts << unitText(minutes, kMinute, kMinutes);
    //: Separates the units of a duration, as in "1 day, 2 hours"
    //% ", "
    return parts.join(qtTrId("DURATION_UNIT_SEPARATOR"));
}

QStringList OrvaneIntelligenceReportViewModel::durationLabels() const
{
    QStringList labels;
    if (!m_model)
        return labels;
    // Keeps the order of durationOptions(), because select() takes a label's position as an index
    // into that list.
    for (double value : m_model->durationOptions())
        labels << durationLabel(value);
    return labels;
}

int OrvaneIntelligenceReportViewModel::selectedIndex() const
{
    return m_model ? int(m_model->durationOptions().indexOf(m_model->duration().userPresentedValue)) : -1;
}

QString OrvaneIntelligenceReportViewModel::promptMessage() const
{
    // The committed value is named, not the shown one, which is already 0 while the prompt for
    // turning off is open.
    const double committed = m_model ? m_model->duration().committedValue : 0;
    //% "Your Intelligence Report keeps %1 of activity. Turning it off deletes the report kept so far."
    return qtTrId("ORVANE_INTELLIGENCE_REPORT_DISABLE_PROMPT_DETAILS %@").arg(durationLabel(committed));
}

bool OrvaneIntelligenceReportViewModel::isAllowed() const
{
    // With no model the report counts as allowed, whereas exportEnabled() is false in that case.
    return !m_model || m_model->isAllowed();
}

bool OrvaneIntelligenceReportViewModel::exportEnabled() const
{
    // Tests the committed value, so a choice of off that still waits for its confirmation leaves
    // the export enabled.
    return m_model && m_model->isAllowed() && m_model->duration().committedValue != 0;
}

void OrvaneIntelligenceReportViewModel::assign(double userPresented, double committed)
{
    if (m_model)
        m_model->setDuration({userPresented, committed});
}

void OrvaneIntelligenceReportViewModel::select(int index)
{
    if (!m_model)
        return;
    const QList<double> options = m_model->durationOptions();
    // An index outside the list, such as -1 for no selection, is ignored.
    if (index >= 0 && index < options.size())
        selectDuration(options.at(index));
}

void OrvaneIntelligenceReportViewModel::selectDuration(double value)
{
    if (!m_model || !m_model->isAllowed())
        return;
    if (value == m_model->duration().userPresentedValue)
        return;
    // What is in force: the value shown, unless an earlier choice still waits for its answer.
    const double previous = m_model->duration().committedValue;
    // The picker shows the choice; nothing is written yet.
    assign(value, previous);
    if (authenticated()) {
        // Off needs a second answer: with 604800 committed the state stays (0, 604800) until
        // confirmPrompt() makes it (0, 0) or cancelPrompt() makes it (604800, 604800). Other
        // values are committed at once.
        if (value == 0)
            setPrompt(true);
        else
            assign(value, value);
        return;
    }
    QPointer<OrvaneIntelligenceReportViewModel> self(this);
    m_authentication->authenticate(
        [self, value] {
            if (!self)
                return;
            // Opens the authenticated window, so that further changes within it take the branch
            // above without asking.
            self->m_authentication->markAuthenticated();
            if (value == 0)
                self->setPrompt(true);
            else
                self->assign(value, value);
        },
        [self, previous] {
            // Authentication did not succeed, so the picker returns to the value that was in force
            // when the choice was made.
            if (self)
                self->assign(previous, previous);
        });
}

void OrvaneIntelligenceReportViewModel::cancelPrompt()
{
    setPrompt(false);
    if (!m_model)
        return;
    // Dropping the shown value in favour of the committed one undoes the pending choice.
    const double committed = m_model->duration().committedValue;
    assign(committed, committed);
}

void OrvaneIntelligenceReportViewModel::confirmPrompt()
{
    setPrompt(false);
    if (!m_model)
        return;
    // The shown value is the pending choice, 0 when selectDuration() opened the prompt; giving it
    // as both values commits it.
    const double shown = m_model->duration().userPresentedValue;
    assign(shown, shown);
}

void OrvaneIntelligenceReportViewModel::appear()
{
    if (m_model)
        m_model->readAllowed();
}

QCoro::Task<JSONDataExportButton::ActionResult> OrvaneIntelligenceReportViewModel::exportReport()
{
    QPointer<OrvaneIntelligenceReportViewModel> self(this);
    if (!authenticated()) {
        // Named before they are awaited: no temporary with a destructor lives across a suspension.
        QFuture<std::optional<Platform::Error>> asking = m_authentication->authenticate();
        const std::optional<Platform::Error> refused = co_await asking;
        // The page may have been closed while the owner was being asked.
        if (!self)
            co_return JSONDataExportButton::ActionResult{};
        if (refused)
            co_return JSONDataExportButton::ActionResult{std::nullopt, refused->description()};
        m_authentication->markAuthenticated();
    }
    // Tested only after the wait, since the service may have gone in the meantime and the QPointer
    // is then null.
    if (!m_model)
        co_return JSONDataExportButton::ActionResult{};
    // The local shared pointer keeps the store alive during the export even if the service is
    // destroyed. No member is used after this point, so the page needs no further check.
    const std::shared_ptr<Platform::IntelligenceReportStore> store = m_model->report();
    QFuture<Platform::IntelligenceReportStore::ExportResult> exporting = store->exportReport();
    Platform::IntelligenceReportStore::ExportResult result = co_await exporting;
    if (result.error)
        co_return JSONDataExportButton::ActionResult{std::nullopt, result.error->description()};
    co_return JSONDataExportButton::ActionResult{std::move(result.data), std::nullopt};
}
