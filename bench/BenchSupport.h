#pragma once

// What the benchmarks of the hosts file share: a sandbox with a generated hosts file, the
// process's memory as the kernel counts it, and the floors that a figure is measured against:
// the least that reading or replacing the same bytes can cost.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fp::bench {

// A FLEETPATH_ROOT with its folders and, once `write` is called, a hosts file.
class Sandbox {
public:
    Sandbox() {
        for (const char* folder : {"windows", "program", "home", "registry"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
        qputenv("FLEETPATH_ROOT", m_dir.path().toUtf8());
    }
    QString path() const { return m_dir.path(); }
    QString hosts() const { return m_dir.path() + QStringLiteral("/windows/Hosts"); }
    void write(const QByteArray& content) const {
        QFile::remove(hosts());
        QFile file(hosts());
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

private:
    QTemporaryDir m_dir;
};

// A line of /proc/self/status in megabytes: "VmRSS" (resident now), "VmHWM" (the peak).
inline double statusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ':';
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0;
}

// Starts a new peak: VmHWM is the resident size from here on.
inline void resetPeakMemory() {
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// The read floor: one read() of the whole file into a fresh buffer and memchr counting LFs.
inline long readFloor(const QString& path) {
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(fd, &info);
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(info.st_size) + 1));
    const ssize_t got = ::read(fd, buffer, static_cast<size_t>(info.st_size) + 1);
    ::close(fd);
    long lines = 0;
    const char* end = buffer + (got > 0 ? got : 0);
    for (const char* at = buffer;
         (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at))));
         ++at)
        ++lines;
    std::free(buffer);
    return lines;
}

// The write floor: fwrite, fsync and rename of the same bytes over the file.
inline void writeFloor(const QString& path, const QByteArray& bytes) {
    const QByteArray target = path.toUtf8();
    const QByteArray temporary = target + ".floor";
    FILE* file = std::fopen(temporary.constData(), "w");
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file);
    std::fflush(file);
    ::fsync(::fileno(file));
    std::fclose(file);
    std::rename(temporary.constData(), target.constData());
}

// Flushes a folder, so that a rename in it lasts.
inline void flushFolder(const QString& path) {
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
}

} // namespace fp::bench
