#pragma once

#include "run/RunView.h"

namespace fp::sites {

class HostsStore;

// The window of a single addition: its two text boxes besides the adding controls.
class SingleSiteView : public run::AddingView {
public:
    virtual QString url() const = 0;
    virtual void setUrl(const QString& url) = 0;
    virtual QString comment() const = 0;
    virtual void setComment(const QString& comment) = 0;
};

// Adds the one site typed into the window: reduces the address to its host, resolves it,
// appends its SiteEntry and says what happened. Does nothing while the window is busy.
class SingleSiteAddition {
public:
    SingleSiteAddition(HostsStore& store, SingleSiteView& view);

    void run();

private:
    void addTyped();
    void release();

    HostsStore& m_store;
    SingleSiteView& m_view;
};

} // namespace fp::sites
