// KOVAStoreListeners.h: what the four store account bindings share: their listener slots
// (one per event id of the binding's store) and the sending of their messages to the
// installed store message receiver. Nothing raises the listeners on this host; they are
// kept for a host built for that store.
#pragma once
#include <platform/services/KOVAStoreMessageReceiver.h>
#include <platform/values/KOVAListenerSlot.h>
#include <vector>

struct lua_State;

class KOVAStoreListeners {
	std::vector<KOVAListenerSlot> mSlots;

public:
	explicit KOVAStoreListeners(size_t count) : mSlots(count) {}
	size_t Count() const { return mSlots.size(); }
	KOVAListenerSlot& Slot(size_t event) { return mSlots[event]; }

	/// setListener's work: event id at 1 (default 0), function at 2; ids out of range are
	/// ignored, nil clears.
	void SetFromLua(lua_State* L);

	/// Sends a message; one the receiver does not answer is dropped.
	static void Send(const char* className, const char* message,
	                 const std::vector<KOVAStoreMessageReceiver::Arg>& args = {});
};
