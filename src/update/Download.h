#pragma once

#include "platform/Transfer.h"

#include <QString>

namespace fp::update {

// A download on its way to its file. The body is streamed into a temporary file beside the
// target; commit() renames it over the target, so a download that fails or stops half-way
// never replaces or truncates a file already there. Without commit() the temporary file is
// removed again.
class PendingDownload {
public:
    // Performs the transfer within its limits; a failure throws, leaving nothing behind.
    PendingDownload(platform::ITransfer& transfer, const QString& url, const QString& target,
                    const platform::TransferLimits& limits);
    ~PendingDownload();
    PendingDownload(const PendingDownload&) = delete;
    PendingDownload& operator=(const PendingDownload&) = delete;

    void commit();
    qint64 size() const { return m_size; }

    // The temporary file of a target: its name with ".part" added.
    static QString temporaryPathFor(const QString& target);

private:
    QString m_target;
    QString m_temporary;
    qint64 m_size = 0;
    bool m_committed = false;
};

} // namespace fp::update
