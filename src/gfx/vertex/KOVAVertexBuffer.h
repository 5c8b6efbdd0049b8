// KOVAVertexBuffer.h: vertex bytes written by a script, with the vertex format that reads
// them and the bounds of their coordinates. The mesh deck draws it straight from its bytes.
#pragma once
#include <core/containers/USLeanArray.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/math/USBox.h>
#include <core/streams/USBlockStream.h>
#include <cstdint>
#include <vector>

class KOVAVertexFormat;

class KOVAVertexBuffer : public virtual KOVALuaObject {
public:
	/// What draws from a vertex buffer and keeps something computed from its bounds (a mesh
	/// deck) hears of each new bounds through this.
	class Watcher {
	public:
		/// Bless gave the buffer new bounds.
		virtual void OnVertexBufferBlessed(KOVAVertexBuffer& buffer) = 0;

	protected:
		~Watcher() = default;
	};

	/// The largest reserve: beyond it a reserve is refused (and logged) instead of trying
	/// to allocate what a mistyped count asks for.
	static constexpr uint32_t MAX_RESERVE = 256u << 20;

private:
	KOVAVertexFormat* mFormat = nullptr;  ///< held
	USLeanArray<uint8_t> mBuffer;
	USBlockStream mStream;
	USBox mBounds;
	/// Told of every Bless; not held: each watcher is here exactly while it holds this buffer
	/// (it adds and removes itself).
	std::vector<Watcher*> mWatchers;

	/// Frees the bytes (the device forgets them first when they are bound).
	void FreeBytes();

	static int _bless(lua_State* L);
	static int _release(lua_State* L);
	static int _reserve(lua_State* L);
	static int _reserveVerts(lua_State* L);
	static int _reset(lua_State* L);
	static int _setFormat(lua_State* L);
	static int _writeColor32(lua_State* L);
	static int _writeFloat(lua_State* L);
	static int _writeInt16(lua_State* L);
	static int _writeInt32(lua_State* L);
	static int _writeInt8(lua_State* L);

	// The compiled calls' entries (KOVALuaCompiledCalls): self's block and the numbers as the
	// Lua side settled them; 0 when done, 1 to leave the call to the C API version (also when
	// the room reserved cannot take every value).
	static int CompiledWriteFloats(void* block, int count, double a, double b, double c, double d);
	static int CompiledWriteColor32(void* block, double r, double g, double b, double a);

public:
	KOVA_DECL_LUA_FACTORY(KOVAVertexBuffer)

	KOVAVertexBuffer();
	/// Frees the bytes and drops the format.
	~KOVAVertexBuffer() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Binds the format's attribute arrays over the bytes on the device; false without a
	/// format or without bytes.
	bool ApplyToDevice();
	/// Bytes written / stride; 0 without a format.
	uint32_t GetVertexCount();
	/// A format is set and at least one byte was written.
	bool HasVertices();
	/// Empties the bytes and allocates count (none for 0; refused above MAX_RESERVE); the
	/// writer starts at the first byte.
	bool Reserve(uint32_t count);
	/// Empties the bytes, points the writer at nothing, drops the format.
	void Release();
	/// The writer starts again at the first byte; the bytes keep their values.
	void Reset();
	/// Bounds = the zero box, then the coordinates of the bytes written (with a format);
	/// then every watcher is told.
	void Bless();
	void AddWatcher(Watcher* watcher);
	void RemoveWatcher(Watcher* watcher);
	/// Holds format (null drops it).
	void SetFormat(KOVAVertexFormat* format);
	KOVAVertexFormat* GetFormat() const { return mFormat; }
	const USBox& GetBounds() const { return mBounds; }
	USStreamBase& GetStream() { return mStream; }
	const uint8_t* GetBytes() const { return mBuffer.Data(); }
	uint32_t GetCapacity() const { return mBuffer.Size(); }
};
