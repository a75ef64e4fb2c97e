#pragma once

#include <QString>

#include <cstdint>

namespace fp::bookmarks {

// What the main window shows of an import run. The run calls these on the window's thread;
// processEvents and the waits of the hosts store are where an Abort press can arrive.
class IImportView {
public:
    virtual ~IImportView() = default;

    // lblAdding's caption: "Adding: " and the host, or "Adding Startpage: " and the page.
    virtual void showAdding(const QString& text) = 0;
    // lblTotalBMs: the number followed by " Total Bookmarks".
    virtual void showTotalBookmarks(std::int32_t total) = 0;
    // ProgressBar1's Max (its Min is 0).
    virtual void setProgressMax(std::int32_t maximum) = 0;
    // After each bookmark: ProgressBar1's Value and the window caption carrying the "%".
    virtual void showProgress(std::int32_t value, const QString& caption) = 0;
    // Lets the window process its pending events; called once per folder searched.
    virtual void processEvents() = 0;
};

// A view that shows nothing: for runs without a window (benchmarks, tools).
class NullImportView final : public IImportView {
public:
    void showAdding(const QString&) override {}
    void showTotalBookmarks(std::int32_t) override {}
    void setProgressMax(std::int32_t) override {}
    void showProgress(std::int32_t, const QString&) override {}
    void processEvents() override {}
};

} // namespace fp::bookmarks
