/*
 * Adds the typed site as one run of steps inside a Procedure, whose failure handler is release.
 * Each step marks its number with proc.at, so that a reported failure names the step it stopped
 * at. After the pause, the lookup and the store's write, the code asks whether the window is still
 * open before it touches it again. Closing the window can happen during any of these, and the
 * steps after it must then do nothing.
 */
#include "sites/SingleSiteAddition.h"

#include "errors/Procedure.h"
#include "run/Pause.h"
#include "sites/HostsStore.h"
#include "sites/ICMP.h"
#include "sites/NameLookUp.h"
#include "sites/SingleSite.h"

namespace fp::sites {

namespace {

using run::Message;
using Alignment = Message::Alignment;

} // namespace

SingleSiteAddition::SingleSiteAddition(HostsStore& store, SingleSiteView& view)
    : m_store(store), m_view(view) {}

void SingleSiteAddition::run() {
    // When the hold is not entered, the window is already busy with an addition and nothing is
    // done.
    const run::BusyState::Hold busy(m_view.busy());
    if (!busy.entered())
        return;
    addTyped();
    if (m_view.isOpen())
        m_view.showWorking(false);
}

// After a failure the buttons come back, so that the user can try again.
void SingleSiteAddition::release() {
    if (!m_view.isOpen())
        return;
    m_view.showWorking(false);
    m_view.enableAdding(true);
}

void SingleSiteAddition::addTyped() {
    Procedure proc(QStringLiteral("frmMain cmdSingleOK_Click"));
    proc.run(
        [&] {
            proc.at(110);
            m_view.showWorking(true);
            // During the pause the window can be closed, which ends the addition here.
            run::Pause(1000);
            if (!m_view.isOpen())
                return;
            proc.at(120);
            const QString url = m_view.url();
            if (url.isEmpty() || url == urlPrompt()) {
                m_view.tell(Message::done(QStringLiteral("You must Enter An URL First."),
                                          Alignment::Centred));
                return;
            }
            proc.at(130);
            m_view.setUrl(reduceTypedAddress(url));
            proc.at(140);
            m_view.enableAdding(false);
            proc.at(150);
            const QString name = lookupName(m_view.url());
            ICMP icmp;
            const LookUp found = lookUp(icmp, name);
            proc.at(160);
            if (m_view.comment().isEmpty())
                m_view.setComment(QStringLiteral("Un-named"));
            proc.at(170);
            // With no address, adding comes back and the boxes are emptied once the message has
            // been shown. When the lookup got no answer at all, they are emptied before the
            // message as well.
            if (!found.address) {
                if (!found.answered) {
                    m_view.setUrl({});
                    m_view.setComment({});
                }
                m_view.tell(Message::done(QStringLiteral("IP Address: ") + ICMP::notFoundText()));
                if (!m_view.isOpen())
                    return;
                m_view.enableAdding(true);
                m_view.setUrl({});
                m_view.setComment({});
                return;
            }
            proc.at(180);
            QString host = name;
            const bool added = m_store.Add_To_List(*found.address, host, m_view.comment());
            if (!m_view.isOpen())
                return; // the entry is written; nobody is left to tell
            proc.at(190);
            // A write that failed or was refused was told by Add_To_List itself; the typed
            // site stays in its boxes, so that the user can try again.
            if (!added) {
                m_view.enableAdding(true);
                return;
            }
            m_view.setUrl({});
            m_view.setComment({});
            m_view.tell(Message::done(QStringLiteral("Website Has Been Added!"),
                                      found.answered ? Alignment::AsDesigned : Alignment::Centred));
            proc.at(200);
            if (m_view.isOpen())
                m_view.enableAdding(true);
        },
        [&] { release(); });
}

} // namespace fp::sites
