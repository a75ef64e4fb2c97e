#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// The privileged helper's side of the requests of sites/HostsRequest.h, in the manner of a
// system daemon's method handlers: each request is read, validated whole, carried out on the
// system's hosts file (or the other list beside it) and logged, then answered. The content of
// a save is validated and written as it streams in, so a request of any allowed size costs a
// bounded amount of memory; it takes the hosts file's place only once all of it has arrived
// and passed, which includes keeping the machine's own lines (see MachineLines.h). What a
// request brings into the log is escaped and bounded (platform/LogText.h).
namespace fp::hostshelper {

// The bytes the caller sends.
class Input {
public:
    virtual ~Input() = default;
    // Up to `capacity` bytes; 0 once the caller has closed its end.
    virtual qsizetype read(char* buffer, qsizetype capacity) = 0;

protected:
    Input() = default;
    Input(const Input&) = default;
    Input& operator=(const Input&) = default;
};

// Where the outcome of each request goes: the reply line to the caller, a notice of what
// changed to the system's log.
struct Outlet {
    std::function<void(const QByteArray& line)> reply;
    std::function<void(const QString& notice)> log;
};

// Serves requests until the caller closes its end, and returns the exit status: 0 at the end
// of the input (a request cut short by it is not carried out at all), 1 after a malformed
// header, since the input can no longer be trusted to be in step. `user` names the caller in
// the log.
int serve(Input& input, const Outlet& outlet, const QString& user);

// Checks an Append's entry: one entry as the program writes it, so that the helper writes
// nothing else: UTF-8 text of address, TAB, host, TAB and comment, where the address is a
// dotted IPv4 address (sites/SiteLine.h), the host a name of letters, digits, "-", "." and "_",
// and the comment holds no control character but TAB. A failure is error 5.
void validateEntry(QByteArrayView entry);

} // namespace fp::hostshelper
