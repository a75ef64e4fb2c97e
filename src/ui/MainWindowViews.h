#pragma once

// The main window as its runs see it: one adapter per run's view, each over the window's
// controls, its one busy state, its dialogs and whether it is still open. Only frmMain.cpp
// includes this: the adapters are the window's nested classes.

#include "import/ImportView.h"
#include "preset/PresetRun.h"
#include "sites/SingleSiteAddition.h"
#include "sites/SiteListEditor.h"
#include "ui/frmMain.h"
#include "ui/frmNews.h"
#include "ui/frmSEDone.h"
#include "ui_frmMain.h"
#include "update/IUpdateView.h"

#include <QCoreApplication>
#include <QTimer>

namespace fp::ui {

// The Bookmarks tab as the import run sees it. The progress caption goes through the window's
// busy state, which the run holds, so the caption's "%" lasts exactly as long as the run
// counts.
class frmMain::ImportWindow final : public bookmarks::IImportView {
public:
    explicit ImportWindow(frmMain& window) : m_window(window) {}

    run::BusyState& busy() override { return m_window.m_busy; }
    void progress(const QString& status) override { ui().lblAdding->setCaption(status); }
    void tell(const run::Message& message) override { m_window.tell(message); }
    run::Answer ask(const QString& question) override { return m_window.ask(question); }
    bool isOpen() const override { return !m_window.m_unloaded; }
    void showTotalBookmarks(std::int32_t total) override {
        ui().lblTotalBMs->setCaption(QString::number(total) + QStringLiteral(" Total Bookmarks"));
    }
    void setProgressMax(std::int32_t maximum) override {
        ui().ProgressBar1->setMin(0);
        ui().ProgressBar1->setMax(maximum);
        ui().ProgressBar1->setMin(0);
    }
    void showProgress(std::int32_t value, const QString& caption) override {
        ui().ProgressBar1->setValue(value);
        if (m_window.m_busy.isBusy())
            m_window.m_busy.setProgressCaption(caption);
    }
    void processEvents() override { QCoreApplication::processEvents(); }
    bookmarks::Browser chosenBrowser() const override {
        if (ui().optIE->isChecked())
            return bookmarks::Browser::InternetExplorer;
        if (ui().optNetscape->isChecked())
            return bookmarks::Browser::Netscape;
        return bookmarks::Browser::Opera;
    }
    void showAbortCaption(bool abort) override {
        ui().cmdBookmarksGO->setCaption(abort ? QStringLiteral("Abort") : QStringLiteral("GO"));
    }
    void showRunning(bool running) override {
        ui().lblWorking2->setVisible(running);
        ui().Line5->setVisible(!running);
        ui().lblAdding->setVisible(running);
        if (!running)
            ui().ProgressBar1->setValue(0);
    }
    void enableOtherTabs(bool enabled) override {
        for (QWidget* frame : {ui().fraOptions_0, ui().fraOptions_2, ui().fraOptions_5})
            frame->setEnabled(enabled);
    }
    void enableSupported(bool enabled) override { ui().cmdSupported->setEnabled(enabled); }
    void setCaption(const QString& caption) override { m_window.setWindowTitle(caption); }
    void showTotalSites() override { m_window.showTotalSites(m_window.m_store.TotalSites()); }

private:
    ::Ui::frmMain& ui() const { return *m_window.m_ui; }

    frmMain& m_window;
};

// The window as the runs see it: messages through its dialogs, its one busy state, and
// whether it is still open.
template <class View> class frmMain::RunWindow : public View {
public:
    explicit RunWindow(frmMain& window) : m_window(window) {}

    run::BusyState& busy() override { return m_window.m_busy; }
    void progress(const QString& status) override { m_window.m_ui->lblSE->setText(status); }
    void tell(const run::Message& message) override { m_window.tell(message); }
    run::Answer ask(const QString& question) override { return m_window.ask(question); }
    bool isOpen() const override { return !m_window.m_unloaded; }

protected:
    ::Ui::frmMain& ui() const { return *m_window.m_ui; }

    frmMain& m_window;
};

// The two adding runs share the "Working ..." label and the two adding buttons.
template <class View> class frmMain::AddingWindow : public RunWindow<View> {
public:
    using RunWindow<View>::RunWindow;

    void showWorking(bool shown) override { this->ui().lblWorking->setVisible(shown); }
    void enableAdding(bool enabled) override {
        this->ui().cmdSingleOK->setEnabled(enabled);
        this->ui().cmdSE->setEnabled(enabled);
    }
};

class frmMain::SingleSiteWindow final : public AddingWindow<sites::SingleSiteView> {
public:
    using AddingWindow::AddingWindow;

    QString url() const override { return ui().txtURL->text(); }
    void setUrl(const QString& url) override { ui().txtURL->setText(url); }
    QString comment() const override { return ui().txtComment->text(); }
    void setComment(const QString& comment) override { ui().txtComment->setText(comment); }
};

class frmMain::PresetWindow final : public AddingWindow<preset::PresetView> {
public:
    using AddingWindow::AddingWindow;

    void showExample(bool shown) override { ui().lblExample->setVisible(shown); }
    void loadResults() override { frmSEDone::Load(); }
    // Through Load each time: the user may have closed the dialog during a wait.
    void showResult(const QString& label) override { frmSEDone::Load().showResult(label); }
    void presentResults(const QStringList& labelsOfThisRun) override {
        frmSEDone& done = frmSEDone::Load();
        for (const QString& label : labelsOfThisRun)
            done.showResult(label);
        done.showModeless();
    }
};

class frmMain::SiteListWindow final : public RunWindow<sites::SiteListView> {
public:
    using RunWindow::RunWindow;

    void enableSave() override { m_window.enableSave(); }
};

// The Update tab as the update steps see it: its pictures and buttons, the hourglass and the
// dialogs. Once the window has closed, the dialogs are no longer shown.
class frmMain::UpdateWindow final : public update::IUpdateView {
public:
    explicit UpdateWindow(frmMain& window) : m_window(window) {}

    run::BusyState& busy() override { return m_window.m_busy; }
    // The Update tab has no status line: its stage pictures show how far a step has come.
    void progress(const QString&) override {}
    void showHourglass(bool shown) override { m_window.showUpdateHourglass(shown); }
    void initLights() override { m_window.InitLights(); }
    void showDownloadStage() override {
        ui().imgArrow2->hide();
        ui().imgArrow3->show();
        ui().imgCheck3->hide();
    }
    void setCheckEnabled(bool enabled) override {
        ui().cmdCheckForUpdate->setEnabled(enabled);
        if (enabled)
            offerFocus(ui().cmdCheckForUpdate);
    }
    void setDownloadsEnabled(bool enabled) override {
        ui().cmdGetUpdatePatch->setEnabled(enabled);
        ui().cmdGetUpdateFull->setEnabled(enabled);
        if (enabled)
            offerFocus(ui().cmdGetUpdatePatch);
    }
    void showNews(const QString& caption, const QByteArray& news) override {
        if (!m_window.m_unloaded)
            frmNews::showNews(caption, news, &m_window);
    }
    void tell(const run::Message& message) override {
        if (!m_window.m_unloaded)
            m_window.tell(message);
    }
    run::Answer ask(const QString& question) override {
        return m_window.m_unloaded ? run::Answer::None : m_window.ask(question);
    }
    // The window closes once the handler that asked has returned.
    void closeMainWindow() override { QTimer::singleShot(0, &m_window, &QWidget::close); }
    bool isOpen() const override { return !m_window.m_unloaded; }

private:
    ::Ui::frmMain& ui() const { return *m_window.m_ui; }

    // A disabled button hands the keyboard on to the tab strip: when the next step's button
    // comes on, the keyboard goes to it, unless it rests on another button of the tab.
    void offerFocus(QWidget* next) const {
        QWidget* page = ui().fraOptions->currentWidget();
        if (!page || !page->isAncestorOf(next))
            return;
        QWidget* focus = m_window.focusWidget();
        if (!focus || !focus->isEnabled() || !page->isAncestorOf(focus))
            next->setFocus();
    }

    frmMain& m_window;
};

} // namespace fp::ui
