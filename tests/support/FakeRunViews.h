#pragma once

#include "preset/PresetRun.h"
#include "sites/SingleSiteAddition.h"
#include "sites/SiteListEditor.h"

#include <QStringList>

#include <functional>

namespace fp::test {

// A window as a run sees it, without widgets: it records what the run told, asked and showed,
// answers questions with `answer`, and runs `duringAsk` while a question is open, as a user
// could act while a dialog waits. Views of one window share its busy state: point
// `windowBusy` at one state.
template <class View> class FakeView : public View {
public:
    run::BusyState& busy() override { return *windowBusy; }
    void progress(const QString& status) override { statusLines.append(status); }
    void tell(const run::Message& message) override {
        told.append(message.text);
        alignments.append(message.alignment);
    }
    run::Answer ask(const QString& question) override {
        asked.append(question);
        if (duringAsk)
            duringAsk();
        return answer;
    }
    bool isOpen() const override { return open; }

    run::BusyState busyState;
    run::BusyState* windowBusy = &busyState;
    QStringList statusLines;
    QStringList told;
    QList<run::Message::Alignment> alignments;
    QStringList asked;
    run::Answer answer = run::Answer::Yes;
    std::function<void()> duringAsk;
    bool open = true;
};

class FakeSingleSiteView final : public FakeView<sites::SingleSiteView> {
public:
    void showWorking(bool shown) override { working = shown; }
    void enableAdding(bool enabled) override { addingEnabled = enabled; }
    QString url() const override { return typedUrl; }
    void setUrl(const QString& url) override { typedUrl = url; }
    QString comment() const override { return typedComment; }
    void setComment(const QString& comment) override { typedComment = comment; }

    bool working = false;
    bool addingEnabled = true;
    QString typedUrl;
    QString typedComment;
};

class FakePresetView final : public FakeView<preset::PresetView> {
public:
    void showWorking(bool shown) override { working = shown; }
    void enableAdding(bool enabled) override { addingEnabled = enabled; }
    void showExample(bool shown) override { exampleShown = shown; }
    void loadResults() override { ++loads; }
    void showResult(const QString& label) override { results.append(label); }
    void presentResults(const QStringList& labelsOfThisRun) override {
        presented.append(labelsOfThisRun);
    }

    bool working = false;
    bool addingEnabled = true;
    bool exampleShown = true;
    int loads = 0;
    QStringList results;
    QList<QStringList> presented;
};

class FakeSiteListView final : public FakeView<sites::SiteListView> {
public:
    void enableSave() override { saveEnabled = true; }
    bool saveEnabled = false;
};

} // namespace fp::test
