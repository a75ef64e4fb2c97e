#include "update/Download.h"

#include "platform/Files.h"

namespace fp::update {

namespace files = platform::files;

PendingDownload::PendingDownload(platform::ITransfer& transfer, const QString& url,
                                 const QString& target, const platform::TransferLimits& limits)
    : m_target(target), m_temporary(temporaryPathFor(target)) {
    try {
        // Made with the first bytes: a reply refused at once leaves no trace on the disk.
        files::FileHandle file;
        transfer.getStreamed(url, limits, [&](const char* data, std::size_t size) {
            if (!file.isOpen())
                file = files::FileHandle::create(m_temporary);
            file.write(QByteArray::fromRawData(data, static_cast<qsizetype>(size)));
            m_size += static_cast<qint64>(size);
        });
        if (!file.isOpen())
            file = files::FileHandle::create(m_temporary);
        // Flushed before it may be renamed over the target: after a crash the target holds
        // either the old file or the whole new one.
        file.finish();
    } catch (...) {
        files::removeIfExists(m_temporary);
        throw;
    }
}

PendingDownload::~PendingDownload() {
    if (m_committed)
        return;
    try {
        files::removeIfExists(m_temporary);
    } catch (...) {
        // A leftover is removed by the next start's clean-up.
    }
}

void PendingDownload::commit() {
    files::rename(m_temporary, m_target);
    m_committed = true;
}

QString PendingDownload::temporaryPathFor(const QString& target) {
    return target + QStringLiteral(".part");
}

} // namespace fp::update
