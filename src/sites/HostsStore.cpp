/*
 * Keeps the main window's site counts and runs the hosts-file procedures. Add_To_List, Fill_List
 * and Save_Urls run inside a Procedure whose run reports a failure. Fill_List and Save_Urls hand
 * the model its rows and the file's fingerprint. fileChangedSince and the next save then compare
 * the file against that source.
 */
#include "sites/HostsStore.h"

#include "errors/Procedure.h"
#include "run/Pause.h"
#include "sites/HostsFile.h"
#include "sites/SingleSite.h"

#include <QFileInfo>

#include <limits>

namespace fp::sites {

HostsStore::HostsStore(QObject* parent) : QObject(parent) {}

void HostsStore::setTotalSites(std::int32_t sites) {
    // Each set emits totalSitesChanged, even when the count is unchanged.
    m_totalSites = sites;
    emit totalSitesChanged(sites);
}

QString HostsStore::totalSitesCaption(std::int32_t sites) {
    return QString::number(sites) + QStringLiteral(" Total Sites");
}

bool HostsStore::Add_To_List(const QString& address, QString& host, const QString& comment) {
    Procedure proc(QStringLiteral("frmMain Add_To_List"));
    return proc.run([&] {
        proc.at(110);
        // The caller's variable is rewritten before the append, so the file and the caller hold
        // the same name.
        host = pinnedHostName(host);
        proc.at(120);
        HostsFile::append(address, host, comment);
        proc.at(130);
        // Checked after the append: at the largest count the entry is written, the Overflow error
        // is thrown and the count stays.
        if (m_totalSites == std::numeric_limits<std::int32_t>::max())
            throw err::error(err::Overflow);
        setTotalSites(m_totalSites + 1);
        proc.at(140);
        run::Pause(1000);
    });
}

bool HostsStore::Fill_List(SiteListModel& list) {
    Procedure proc(QStringLiteral("frmMain Fill_List"));
    return proc.run([&] {
        proc.at(110);
        HostsFile::createIfMissing();
        proc.at(120);
        FileRows read = HostsFile::read();
        list.appendFileRows(std::move(read.rows), std::move(read.fingerprint));
    });
}

bool HostsStore::fileChangedSince(SiteListModel& list) const {
    const QFileInfo file(HostsFile::path());
    // A missing file counts as changed.
    if (!file.exists())
        return true;
    // Something that is no file at all is no newer content: the write fails and says so.
    if (!file.isFile())
        return false;
    return !HostsFile::holds(list.source());
}

HostsStore::SaveOutcome HostsStore::Save_Urls(SiteListModel& list) {
    Procedure proc(QStringLiteral("frmMain Save_Urls"));
    SaveOutcome outcome = SaveOutcome::Failed;
    // The outcome starts as Failed, so any failure that Procedure reports leaves it Failed.
    // FileChanged is caught inside and so is not reported as a failure.
    proc.run([&] {
        proc.at(110);
        try {
            FileRows written = HostsFile::save(list.rows(), list.source());
            // The list now shows what the file holds, as written.
            list.showWritten(std::move(written.rows), std::move(written.fingerprint));
            outcome = SaveOutcome::Saved;
        } catch (const HostsFile::FileChanged&) {
            outcome = SaveOutcome::FileChanged;
        }
    });
    return outcome;
}

void HostsStore::createHostsFileIfMissing() {
    HostsFile::createIfMissing();
}

void HostsStore::countSitesAtStartUp() {
    setTotalSites(HostsFile::countSites());
}

} // namespace fp::sites

#include "moc_HostsStore.cpp"
