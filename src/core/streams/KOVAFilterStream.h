// KOVAFilterStream.h: what the reader and writer filter streams share: an owned engine filter
// opened on another script stream (the peer), which is held while attached and closes this one
// before its own stream goes away.
#pragma once
#include <core/lua/KOVABinding.h>
#include <core/streams/KOVAStream.h>

/// FILTER: USFilterReader (the peer is read from) or USFilterWriter (the peer is written to).
/// A template, not a class of its own: it has no type record and no Lua class, and its
/// subclasses extend KOVAStream in their type records as before.
template <typename FILTER>
class KOVAFilterStream : public KOVAStream {
	KOVAStream* mPeer = nullptr;  ///< held while attached
	FILTER* mFilter = nullptr;    ///< owned

protected:
	/// The open* bindings of TYPE: closes self, then attaches the filter make(state) returns
	/// (made after the peer is known) to the stream at 2. Pushes Attach's result; nothing when
	/// argument 2 is not a stream.
	template <typename TYPE, typename MAKE>
	static int OpenBinding(lua_State* L, MAKE make) {
		KOVA_LUA_SETUP(TYPE, "U")
		self->Close();
		KOVAStream* peer = state.GetLuaObject<KOVAStream>(2, true);
		if (!peer) return 0;
		state.PushBool(self->Attach(peer, make(state)));
		return 1;
	}

public:
	~KOVAFilterStream() override { KOVAFilterStream::Close(); }

	/// Destroys the filter (a writer's last output goes into the peer, which is still held),
	/// then lets go of the peer.
	void Close() override {
		KOVAStream::Close();
		delete mFilter;
		mFilter = nullptr;
		if (KOVAStream* peer = mPeer) {
			mPeer = nullptr;
			peer->RemoveDependent(this);
			ReleaseHeldObject(peer);
		}
	}

	/// Takes the filter (owned from now on) and opens it on the peer's engine stream. False
	/// when the peer has nothing open or the filter refuses; nothing is attached then.
	bool Attach(KOVAStream* peer, FILTER* filter) {
		Close();
		mFilter = filter;
		USStreamBase* inner = peer ? peer->GetUSStream() : nullptr;
		if (!inner || !filter) return false;
		RetainHeldObject(peer);
		mPeer = peer;
		if (!filter->Open(inner)) {
			mPeer = nullptr;
			ReleaseHeldObject(peer);
			return false;
		}
		// From now on the peer closes this stream (a writer flushes) before its own stream goes.
		peer->AddDependent(this);
		mStream = filter;
		return true;
	}
};
