#pragma once

#include "import/ImportProgress.h"
#include "run/RunView.h"

#include <QString>

#include <cstdint>

namespace fp::bookmarks {

// What the main window shows of an import run. The run calls these on the window's thread;
// processEvents, the waits of the hosts store and the waits for a browser's files being read
// on a worker are where an Abort press can arrive. Its
// status line (progress) is lblAdding: "Preparing ...", "Adding: " and the host, or
// "Adding Startpage: " and the page.
class IImportView : public run::RunView {
public:
    // lblTotalBMs: the number followed by " Total Bookmarks".
    virtual void showTotalBookmarks(std::int32_t total) = 0;
    // ProgressBar1's Max (its Min is 0).
    virtual void setProgressMax(std::int32_t maximum) = 0;
    // After each bookmark: ProgressBar1's Value and the window caption carrying the "%".
    virtual void showProgress(std::int32_t value, const QString& caption) = 0;
    // Lets the window process its pending events; called once per folder searched.
    virtual void processEvents() = 0;

    // The browser of the first selected option button: optIE, optNetscape, optOpera.
    virtual Browser chosenBrowser() const = 0;
    // cmdBookmarksGO's caption: "Abort" while true, "GO" after.
    virtual void showAbortCaption(bool abort) = 0;
    // Running: lblWorking2 and lblAdding shown in place of the dashed line Line5. Idle: the
    // reverse, and ProgressBar1 empty.
    virtual void showRunning(bool running) = 0;
    // The frames of the "Single URL", "Edit URLS" and "Update" tabs.
    virtual void enableOtherTabs(bool enabled) = 0;
    // The "Supported Domains" button.
    virtual void enableSupported(bool enabled) = 0;
    // The window's caption as a run leaves it.
    virtual void setCaption(const QString& caption) = 0;
    // lblTotalSites and lblTotalSites2: TotalSites followed by " Total Sites".
    virtual void showTotalSites() = 0;
};

// A view that shows nothing and asks nobody: for runs without a window (benchmarks, tools).
class NullImportView final : public IImportView {
public:
    run::BusyState& busy() override { return m_busy; }
    void progress(const QString&) override {}
    void tell(const run::Message&) override {}
    run::Answer ask(const QString&) override { return run::Answer::None; }
    bool isOpen() const override { return true; }
    void showTotalBookmarks(std::int32_t) override {}
    void setProgressMax(std::int32_t) override {}
    void showProgress(std::int32_t, const QString&) override {}
    void processEvents() override {}
    Browser chosenBrowser() const override { return Browser::InternetExplorer; }
    void showAbortCaption(bool) override {}
    void showRunning(bool) override {}
    void enableOtherTabs(bool) override {}
    void enableSupported(bool) override {}
    void setCaption(const QString&) override {}
    void showTotalSites() override {}

private:
    run::BusyState m_busy;
};

} // namespace fp::bookmarks
