/*
 * A test double of update::IUpdateView. Each call appends one short word to `calls` in the order
 * made, so tests can compare whole sequences. tell and ask also keep their texts, showNews keeps
 * its caption and bytes, ask answers from `answerYes` and isOpen reports `open`.
 */
#pragma once

#include "update/IUpdateView.h"

#include <QStringList>

namespace fp::test {

// Records what the update steps do to the window, as one line per call.
class FakeUpdateView final : public update::IUpdateView {
public:
    run::BusyState& busy() override { return busyState; }
    void progress(const QString&) override { log("progress"); }
    void showHourglass(bool shown) override { log(shown ? "busy" : "idle"); }
    void initLights() override { log("initLights"); }
    void showDownloadStage() override { log("downloadStage"); }
    void setCheckEnabled(bool enabled) override { log(enabled ? "check on" : "check off"); }
    void setDownloadsEnabled(bool enabled) override {
        log(enabled ? "downloads on" : "downloads off");
    }
    void showNews(const QString& caption, const QByteArray& news) override {
        log("news");
        newsCaption = caption;
        newsText = news;
    }
    void tell(const run::Message& message) override {
        // Any dialog kind other than Info is logged as "done".
        log(message.dialog == run::Message::Dialog::Info ? "info" : "done");
        told.append(message.text);
    }
    run::Answer ask(const QString& question) override {
        log("ask");
        asked.append(question);
        // The answer is fixed beforehand by the test; by default it is No.
        return answerYes ? run::Answer::Yes : run::Answer::No;
    }
    void closeMainWindow() override { log("close"); }
    bool isOpen() const override { return open; }

    run::BusyState busyState;
    QStringList calls;
    QStringList told;
    QStringList asked;
    QString newsCaption;
    QByteArray newsText;
    bool answerYes = false;
    bool open = true;

private:
    // The logged words are ASCII literals, so Latin-1 conversion keeps them exact.
    void log(const char* call) { calls.append(QString::fromLatin1(call)); }
};

} // namespace fp::test
