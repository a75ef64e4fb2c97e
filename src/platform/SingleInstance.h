#pragma once

#include <memory>

class QLockFile;

namespace fp::platform {

// The test for a previous instance: a lock held for the life of the process, one per user
// (and per FLEETPATH_ROOT). A lock left by a process that died does not count.
class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when no other instance runs; this one then holds the lock.
    bool acquire();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace fp::platform
