#pragma once

#include <QObject>
#include <QString>

namespace fp::run {

// The one busy state of a window: held by a run (a single addition, the preset, a rewrite of
// the site list) from its start to its end, so that nothing else starts from its half-finished
// state while its waits let the user click. A run that reports its progress in the window's
// caption (the bookmark import) sets a progress caption; the window derives its caption from
// it, and the tab strip refuses to change tabs while that caption holds "%".
class BusyState final : public QObject {
    Q_OBJECT
public:
    explicit BusyState(QObject* parent = nullptr);

    bool isBusy() const { return m_busy; }
    QString progressCaption() const { return m_progressCaption; }
    // Empty: the window shows its standard caption.
    void setProgressCaption(const QString& caption);

    // Holds the state for its lifetime; entered() is false when the window was busy already,
    // and then the run must not start.
    class Hold {
    public:
        explicit Hold(BusyState& state);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        bool entered() const { return m_entered; }

    private:
        BusyState& m_state;
        bool m_entered;
    };

signals:
    void changed();

private:
    void setBusy(bool busy);

    bool m_busy = false;
    QString m_progressCaption;
};

} // namespace fp::run
