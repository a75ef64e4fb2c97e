#pragma once

namespace fp::platform {

// The system backend's own instance of a platform interface, defined by the backend.
template <class Interface> Interface& backendInstance();

// Where the rest of the program finds a platform service: the backend's instance, unless
// another one was installed (the widget services at start-up, fakes in tests).
template <class Interface> class Service {
public:
    static Interface& get() { return s_installed ? *s_installed : backendInstance<Interface>(); }

    // Installs an implementation; nullptr goes back to the backend's own.
    static void install(Interface* implementation) { s_installed = implementation; }
    static Interface* installed() { return s_installed; }

private:
    static inline Interface* s_installed = nullptr;
};

// Installs an implementation for the life of a scope, then puts the previous one back.
template <class Interface> class ScopedService {
public:
    explicit ScopedService(Interface& implementation)
        : m_previous(Service<Interface>::installed()) {
        Service<Interface>::install(&implementation);
    }
    ~ScopedService() { Service<Interface>::install(m_previous); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    Interface* m_previous;
};

} // namespace fp::platform
