// KOVAInstalledBackend.h: the one way a platform service finds its backend: the backend the
// host installed, or the service's own null backend when none is.
#pragma once

/// Base of a service interface Service (CRTP). Service declares, and defines beside its null
/// class, `static Service& NullBackend();`, which gives the behaviour without a backend.
///
/// Threads and contexts: the installed backend is process-wide, shared by every engine
/// context. The host installs it on the main thread before it creates a context and removes
/// it (Install(nullptr)) after the last context is gone; services call Get on the main thread
/// only, so the pointer needs no lock.
template <typename Service>
class KOVAInstalledBackend {
public:
	/// The installed backend, or the null one.
	static Service& Get() { return sInstalled ? *sInstalled : Service::NullBackend(); }
	/// Installs a backend (not owned: it must outlive its installation; null restores the
	/// null backend).
	static void Install(Service* backend) { sInstalled = backend; }

private:
	static inline Service* sInstalled = nullptr;
};
