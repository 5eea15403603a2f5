/*
 * Runs a batch on a controller thread that start launches and that in turn starts the workers. The
 * controller queues the ids, obtains the gates, opens the record and publishes the gates before
 * the first worker runs; it then waits on m_taken to refresh the progress bar, and joins the
 * workers before taking all this down. m_batchMutex guards the queue, its count and the failure
 * fields, m_textLock the progress texts. The two locks are never held together, so their order
 * cannot cause a deadlock.
 */
#include "BatchReanalysis.h"

#include "GuiServices.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "SessListDb.h"
#include "SportProjMgr.h"
#include "StorePath.h"
#include "StoreWriteFault.h"
#include "TrackAssignment.h"
#include "WriteFailure.h"

#include "Platform/FormatW.h"

#include <chrono>
#include <vector>

namespace
{
// "The other sessions of this track were not analysed again: the session list could not be written ..."
constexpr int kStrBatchNotRecorded = 2861;
// "%d sessions of this track could not be analysed again (%s) ..."
constexpr int kStrBatchSessionsFailed = 2879;
} // namespace

CBatchReanalysis::CBatchReanalysis(sessionReanalysis_V& analyser, CBatchBeaconSet& batchBeacons,
                                   CTrackAssignment& assignment, CFrameDisableCount& disable)
    : m_analyser(analyser), m_batchBeacons(batchBeacons), m_assignment(assignment), m_disable(disable)
{}

// The controller and its workers use this object's members, so they must have ended before those
// are destroyed.
CBatchReanalysis::~CBatchReanalysis()
{
    wait();
}

// hardware_concurrency may give 0 when the number is unknown, which becomes one worker. A setting
// of 100 is cut to 64, and a negative one is treated like 0.
int CBatchReanalysis::workerCount() const
{
    int n = m_nWorkerSetting;
    if (n <= 0)
        n = static_cast<int>(std::thread::hardware_concurrency());
    if (n < 1)
        n = 1;
    return n > kMaxWorkers ? kMaxWorkers : n;
}

bool CBatchReanalysis::start(const SessList_S* current)
{
    // Testing and setting the flag in one step lets only one of two simultaneous callers go on.
    if (m_bControllerBusy.exchange(true))
        return false;
    // A controller that has finished stays joinable until joined, and assigning a new thread over
    // a joinable one would terminate the program.
    if (m_controller.joinable())
        m_controller.join();
    const bool hasCurrent = current != nullptr;
    // The thread works on its own copy, since the caller's session may change or go away while the
    // batch runs.
    const SessList_S copy = hasCurrent ? *current : SessList_S();
    m_controller = std::thread([this, copy, hasCurrent]() {
        runGuarded("CBatchReanalysis::thread_re_calculate_sessions",
                   [&] { thread_re_calculate_sessions(hasCurrent ? &copy : nullptr); });
        m_bControllerBusy = false;
    });
    return true;
}

void CBatchReanalysis::wait()
{
    if (m_controller.joinable())
        m_controller.join();
}

// An id leaves the list when a worker takes it, so the answer is already false while that session
// is being analysed.
bool CBatchReanalysis::isSessionQueued(int sessId)
{
    if (sessId <= 0)
        return false;
    std::lock_guard<std::mutex> lock(m_batchMutex);
    for (int id : m_batchSessIds)
        if (id == sessId)
            return true;
    return false;
}

CString CBatchReanalysis::getProgressText() const
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_strBatchProgress;
}

// Counts as done whatever is no longer queued, so a session counts once a worker has taken it.
// With 5 rows, one of them the current session, 4 are queued and the first call gives 1 / 5 and 20
// percent; after two more are taken it gives 3 / 5 and 60 percent. total must not be 0, which the
// early return on empty rows ensures.
void CBatchReanalysis::publishProgress(int total)
{
    int left = 0;
    {
        std::lock_guard<std::mutex> lock(m_batchMutex);
        left = m_nBatchSessCount;
    }
    const int done = total - left;
    const int percent = static_cast<int>(static_cast<float>(done) / static_cast<float>(total) * 100.0f);
    CString text;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_strBatchProgress.Format(L"%s (%d / %d)", m_strBaseText, done, total);
        text = m_strBatchProgress;
    }
    m_nJobProgress = percent;
    CSportProjMgr::getInstance()->setProgress(percent > 100 ? 100 : percent, text);
}

void CBatchReanalysis::thread_re_calculate_sessions(const SessList_S* current)
{
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions || !current)
    {
        m_nJobProgress = -1;
        return;
    }
    {
        CString base;
        loadLangString(990, base);
        std::lock_guard<std::mutex> lock(m_textLock);
        m_strBaseText = base;
    }
    m_nJobProgress = 0;

    std::vector<SessList_S> rows;
    {
        CSessListDb::COpenScope scope(*sessions);
        // A session without a map id is matched by sName instead. The count sizes the buffer that
        // the query then fills.
        const int n = current->mapId > 0 ? sessions->countSessionsOfMap(current->mapId)
                                         : sessions->countSessionsOfUnmappedTrack(current->sName);
        if (n > 0)
        {
            rows.resize(static_cast<size_t>(n));
            if (current->mapId > 0)
                sessions->querySessionsOfMap(current->mapId, rows.data(), n);
            else
                sessions->querySessionsOfUnmappedTrack(rows.data(), n, current->sName);
        }
    }
    if (rows.empty())
        return;
    const int total = static_cast<int>(rows.size());

    CSportProjMgr* bar = CSportProjMgr::getInstance();
    {
        std::lock_guard<std::mutex> lock(m_batchMutex);
        m_batchSessIds.clear();
        m_nBatchSessCount = 0;
    }
    CString text;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_strBatchProgress.Format(L"%s (0 / %d)", m_strBaseText, total);
        text = m_strBatchProgress;
    }
    // From here on, each return has to release this hold and hide the bar, as the two early exits
    // below do.
    m_disable.hold();
    bar->showProgressBar();
    bar->setProgress(0, text);

    {
        std::lock_guard<std::mutex> lock(m_batchMutex);
        for (const SessList_S& s : rows)
            if (s.id != current->id && s.id > 0)
            {
                m_batchSessIds.push_back(s.id);
                ++m_nBatchSessCount;
            }
    }

    // The assignment's own copy: the current set may change on the GUI thread meanwhile.
    LocalTrack_S track;
    const BeaconSet_S gates = m_assignment.assignTrackToSession(current, &track, false);
    // Without gates the batch ends before anything is recorded. The queue is emptied so that
    // isSessionQueued does not go on reporting sessions nobody will take.
    if (gates.beacons.empty())
    {
        {
            std::lock_guard<std::mutex> lock(m_batchMutex);
            m_batchSessIds.clear();
            m_nBatchSessCount = 0;
        }
        bar->hideProgressBar();
        m_disable.release();
        return;
    }

    // Under the record before the first analysis: a stop anywhere in the batch leaves the sessions
    // not yet analysed recorded, and the next start analyses them against the track as it is.
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> lock(m_batchMutex);
        ids.assign(m_batchSessIds.begin(), m_batchSessIds.end());
    }
    m_pRecord = std::make_unique<CReanalysisRecord>(*sessions);
    if (!m_pRecord->begin(ids))
    {
        // An analysis replaces its session's analysis file: one that cannot be recorded first
        // could leave it half written for good. Nothing is analysed, and the user hears why.
        m_pRecord.reset();
        {
            std::lock_guard<std::mutex> lock(m_batchMutex);
            m_batchSessIds.clear();
            m_nBatchSessCount = 0;
        }
        m_nJobProgress = -1;
        bar->hideProgressBar();
        m_disable.release();
        guiServices().messageBox(sessionListWriteFailureText(kStrBatchNotRecorded, sessions->lastWriteErrno()),
                                 kGuiMessageError);
        return;
    }

    {
        std::lock_guard<std::mutex> lock(m_batchMutex);
        m_nFailed = 0;
        m_nFailCause = 0;
    }
    // The sessions left for their damaged files are said once, when the batch has ended.
    CRefusalsSaidOnce refusals(m_analyser);
    // The gates are published before the first worker starts and withdrawn only after the last one
    // is joined, since the analyses depend on them in between.
    m_batchBeacons.set(std::make_shared<const std::vector<Beacon_S>>(gates.beacons));
    m_bRunning = true;
    publishProgress(total);
    int shown = 0;
    {
        std::lock_guard<std::mutex> lock(m_batchMutex);
        shown = m_nBatchSessCount;
    }

    const int workers = workerCount();
    std::vector<std::thread> threads;
    std::atomic<int> running{workers};
    threads.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i)
        threads.emplace_back([this, &running]() {
            runGuarded("CBatchReanalysis::thread_re_calculate_worker",
                       [this] { thread_re_calculate_worker(); });
            {
                // The count drops under the mutex the controller waits with. Otherwise the change
                // could fall between its test and its sleep, and the notification would be missed
                // until the timeout.
                std::lock_guard<std::mutex> lock(m_batchMutex);
                --running;
            }
            m_taken.notify_all();
        });

    for (;;)
    {
        int left = 0;
        {
            std::unique_lock<std::mutex> lock(m_batchMutex);
            // Sessions taken in quick succession may be shown as one step. A timeout with no
            // change just waits again without touching the bar.
            m_taken.wait_for(lock, std::chrono::milliseconds(500),
                             [&]() { return running == 0 || m_nBatchSessCount != shown; });
            left = m_nBatchSessCount;
            if (running == 0)
                break;
        }
        if (left != shown)
        {
            shown = left;
            publishProgress(total);
        }
    }
    for (std::thread& t : threads)
        t.join();
    // Must follow the joins, because the workers call done through this pointer.
    m_pRecord.reset();

    publishProgress(total);
    m_nJobProgress = 100;
    bar->setProgress(100, getProgressText());
    m_batchBeacons.set(nullptr);
    m_bRunning = false;
    bar->hideProgressBar();
    m_disable.release();
    // One word for all the sessions that failed, not a box for each.
    int failed = 0;
    int cause = 0;
    {
        std::lock_guard<std::mutex> lock(m_batchMutex);
        failed = m_nFailed;
        cause = m_nFailCause;
    }
    if (failed > 0)
    {
        // The first failure's errno goes in as the known cause; if the result is 0, EIO stands in
        // so that the message still gives a reason.
        const int err = folderWriteCause(workspaceSessionsFolder(), cause);
        CString text;
        text.Format(plat::runtimeFormat(langString(kStrBatchSessionsFailed).GetString()), failed,
                    writeFailureReason(err ? err : EIO).GetString());
        guiServices().messageBox(text, kGuiMessageError);
    }
}

void CBatchReanalysis::thread_re_calculate_worker()
{
    for (;;)
    {
        int id = 0;
        {
            std::lock_guard<std::mutex> lock(m_batchMutex);
            // Nothing is queued while workers run, so an empty list ends the worker. The id is
            // removed and the count lowered under one lock, which keeps both in step: a count
            // above 0 guarantees a front element, and no entry goes to two workers. The analysis
            // itself runs outside the lock, so the workers do not hold each other up.
            if (m_nBatchSessCount <= 0)
                return;
            id = m_batchSessIds.front();
            m_batchSessIds.pop_front();
            --m_nBatchSessCount;
        }
        m_taken.notify_all();
        // A session whose analysis could not be written stays recorded: the next start
        // analyses it again.
        const int failure = m_analyser.reanalyseInBatch(id);
        if (failure == 0)
        {
            m_pRecord->done(id);
            continue;
        }
        // A refused session is neither marked done in the record nor added to the failures the
        // controller reports at the end.
        if (failure == sessionReanalysis_V::kBatchRefused)
            continue;
        std::lock_guard<std::mutex> lock(m_batchMutex);
        if (m_nFailed++ == 0)
            m_nFailCause = failure;
    }
}
